/*
 * Tests the calibration procedure against a link and a view that only record what they are told.
 * Each test writes a control file into a temporary directory, builds a plan with RedoGlobal, then
 * moves through it with CalibDone and with scans fed through DataRecordIn. It then checks the
 * link's log, the view's fields and the calibration table. Events hands the records that come in
 * back to the fixture's procedure, and ScanStep makes each row's value from plug, speed and point,
 * so every slot's expected content can be worked out.
 */
#include "display/calib/calib_procedure.h"

#include "display/calib/calib_state.h"
#include "display/calib/data_intake.h"
#include "display/calib/plan_driver.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <vector>

namespace {

// Each call becomes one line of text, so tests can compare exact lines or count lines that start
// with a prefix.
struct Link : CalibLink {
    std::vector<std::string> log;
    // Only the table, index, frequency and time go into the log; the other arguments are dropped
    // and cannot be checked through it.
    void vnaSetUpEntry(int16_t ta, int16_t Idx, int32_t F, int16_t, int16_t VnaT, int16_t,
                       int16_t, int16_t, int16_t, int16_t, int16_t, int16_t) override {
        log.push_back("setup " + std::to_string(ta) + " " + std::to_string(Idx) + " " +
                      std::to_string(F) + " " + std::to_string(VnaT));
    }
    void vnaMarkEnd(int16_t a, int16_t b) override {
        log.push_back("end " + std::to_string(a) + " " + std::to_string(b));
    }
    // Logged as "edit table idx field value", e.g. "edit 1 0 VNATime 15", which is the form the
    // switch-plan test counts.
    void VnaEditEntry(int16_t ta, int16_t Idx, std::string_view Fiel, int32_t valu) override {
        log.push_back("edit " + std::to_string(ta) + " " + std::to_string(Idx) + " " +
                      std::string(Fiel) + " " + std::to_string(valu));
    }
    void vnaNewScan(int16_t ta) override { log.push_back("new " + std::to_string(ta)); }
    void VnaStopscan() override { log.push_back("stop"); }
    void VnaMount(std::string_view f) override { log.push_back("mount " + std::string(f)); }

    // rfind(prefix, 0) == 0 is a starts-with test, so "setup 1 " counts every setup of table 1 and
    // nothing else.
    size_t Count(const std::string& prefix) const {
        size_t n = 0;
        for (const auto& l : log)
            n += l.rfind(prefix, 0) == 0;
        return n;
    }
    // Back-to-back repeats of one standard are folded into one entry, so a standard mounted for
    // several steps in a row appears once; a standard that comes back later is listed again.
    std::vector<std::string> Mounts() const {
        std::vector<std::string> m;
        for (const auto& l : log)
            if (l.rfind("mount ", 0) == 0 && (m.empty() || m.back() != l.substr(6)))
                m.push_back(l.substr(6));
        return m;
    }
};

// Only the last message, title, done flag, speed mark and progress are kept; refusals pile up so a
// test can check that exactly one was given.
struct View : CalibView {
    std::string message, contTitle;
    bool done = false;
    int marked = -1, progress = 0;
    std::vector<std::string> refused;
    void CalibMessage(const std::string& t) override { message = t; }
    void ShowCalibDone(bool s) override { done = s; }
    void MarkSpeed(int s) override { marked = s; }
    void CalProgress(int v) override { progress = v; }
    void MastConttitle(const std::string& t) override { contTitle = t; }
    void Refused(const std::string& m) override { refused.push_back(m); }
};

// The data path hands table-1 records to the procedure while a step runs.
struct Events : CalibEvents {
    // SetUp sets this to the fixture's procedure; CalibrationNextIn forwards through it, so it
    // must be set before any record is fed.
    CalibProcedure* p = nullptr;
    // The display hooks do nothing; only the calibration path is looked at.
    bool TempCorr() const override { return true; }
    void ShowTempOffset(int32_t) override {}
    void makelive(int16_t) override {}
    void Makesmithlive(int16_t) override {}
    void showri(double, double) override {}
    void CalibrationNextIn(const VnaDataRec& r) override { p->CalibrationNextIn(r); }
    void ScanCalAfterCorrect(const VnaDataRec&) override {}
};

// The control file's four frequencies in the same order; Rec picks kFreq[idx / 2], so rows 0 and 1
// are at 400000 and rows 6 and 7 at 30000000.
const int32_t kFreq[4] = {400000, 10000000, 20000000, 30000000};

class Procedure : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::unique_ptr<MeasureState> s = std::make_unique<MeasureState>();
    std::unique_ptr<CalibTable> cal = std::make_unique<CalibTable>();
    Link link;
    View view;
    Events ev;
    // Declared after s, cal and link, so those members exist when the procedure is built from
    // them.
    CalibProcedure p{*s, *cal, link};

    void SetUp() override {
        ev.p = &p;
        p.setView(&view);
        // A title line, time W=15 and four frequencies, with CRLF endings.
        WriteControl("TTest calibration\r\nW=15\r\n+400000\r\n+10000000\r\n+20000000\r\n"
                     "+30000000\r\n");
    }
    void WriteControl(const std::string& text) {
        const std::string path = dir.filePath("test.CC").toStdString();
        // The temporary stream is closed at the end of the statement, so the whole file is on disk
        // before setControlFile.
        std::ofstream(path, std::ios::binary) << text;
        p.setControlFile(path);
    }
    // One number per reading, e.g. plug 2, speed 0, point 1, imaginary part: 2000 + 0 + 1 + 50 =
    // 2051, the value the alike test expects back.
    static int32_t Value(int plug, int speed, int point, int phase) {
        return 1000 * plug + 100 * speed + point + (phase ? 50 : 0);
    }
    // Even rows are real parts (Phase 0) and odd rows imaginary parts (Phase 8); row 5, for
    // instance, is at kFreq[2] = 20000000 with Phase 8.
    VnaDataRec Rec(int idx, int speed, int B0, int32_t data) const {
        VnaDataRec r;
        r.table = 1;
        r.idx = static_cast<int16_t>(idx);
        r.Qrg = kFreq[idx / 2];
        r.Phase = static_cast<int16_t>(idx % 2 ? 8 : 0);
        r.Data = data;
        r.Speed = static_cast<int16_t>(speed);
        r.bits = 24;
        r.Time = 15;
        r.B[0] = static_cast<int16_t>(B0);
        return r;
    }
    void Feed(const VnaDataRec& r) { DataRecordIn(*s, *cal, ev, r); }
    // One whole scan of table 1 as the server reports it for the running step.
    void ScanStep() {
        const PlanStep& st = p.plan()[s->CurrentStep];
        for (int idx = 0; idx < 8; ++idx) {
            // Rows 0 and 1 give point -1, the first frequency; rows 2 to 7 give points 0 to 2. Row
            // 1 carries 7000 + 10 * plug + speed, e.g. 7010 for plug 1 at speed 0, the reference
            // value the tests look for.
            const int point = idx / 2 - 1;
            int32_t data = idx == 1   ? 7000 + 10 * st.Plug + st.Speed
                           : idx < 2 ? 0
                                     : Value(st.Plug, st.Speed, point, idx % 2);
            // Open, short and load measured where the bridge is not: the
            // detector's offset, whatever is mounted.
            if (alike && idx >= 2 && st.Plug >= kSlotOpeB)
                data = 8000 + point + (idx % 2) * 3;
            Feed(Rec(idx, st.Speed, st.B0(), data));
        }
        // Called after all eight rows, as the end of the server's scan.
        p.CalibrationStepEnded();
    }
    // Runs the plan to its end: Done at each prompt, a scan for each step;
    // each step's progress ends at the full mark.
    void RunPlan() {
        // The guard ends a plan that stops advancing instead of looping for ever.
        for (int guard = 0; !p.planEnded(); ++guard) {
            ASSERT_LT(guard, 80) << "the plan does not advance";
            if (p.waitingForUser()) {
                p.CalibDone();
                continue;
            }
            ScanStep();
            EXPECT_EQ(view.progress, kCalProgressMax);
        }
    }
    bool alike = false;
};

TEST_F(Procedure, SwitchPlanRunsEveryStepIntoItsSlot) {
    PlanChoice c;
    c.S_Swi_Cal = true;
    c.Sped = {true, false, true, false};
    p.setAutoMount(true);
    // Speeds 0 and 2 with the switch, mounted automatically.
    ASSERT_TRUE(p.RedoGlobal(c));
    EXPECT_EQ(view.contTitle, "Test calibration");
    EXPECT_EQ(s->Calibrationpoints, 4);
    EXPECT_EQ(link.Count("setup 1 "), 4u);
    // The fourth setup is table 1, index 3, the last frequency, with the file's time 15: setups
    // count frequencies, not rows.
    EXPECT_EQ(link.log[3], "setup 1 3 30000000 15");
    ASSERT_EQ(p.planSize(), 17);
    int prompts = 0;
    while (!p.planEnded()) {
        ASSERT_LT(prompts + s->CurrentStep, 40) << "the plan does not advance";
        if (p.waitingForUser()) {
            EXPECT_TRUE(view.done);
            EXPECT_EQ(view.message, p.plan()[s->CurrentStep].UserAction);
            ++prompts;
            p.CalibDone();
            continue;
        }
        ASSERT_TRUE(s->CalibrationOn);
        EXPECT_EQ(view.message, p.plan()[s->CurrentStep].Info);
        EXPECT_EQ(p.plan()[s->CurrentStep].time, 15);  // the control file's time
        ScanStep();
    }
    EXPECT_EQ(prompts, 4);
    EXPECT_EQ(s->CurrentStep, 16);
    EXPECT_EQ(view.message, "Calibration ended - save or close window");
    EXPECT_EQ(link.log.back(), "new 0");
    EXPECT_EQ(s->SwitchOption, " Switch ");
    for (int speed : {0, 2}) {
        const SpeedTable& t = cal->speed[speed];
        EXPECT_TRUE(t.Calibrated);
        EXPECT_EQ(t.CalTime, 15);
        EXPECT_EQ(t.CalAux, 24);
        // 7010 + speed is 7000 + 10 * 1 + speed, the row-1 reading of plug 1's scan.
        EXPECT_EQ(t.CalOffsetValue, 7010 + speed);  // detector open ran after the load
        for (int pt = 0; pt < 3; ++pt) {
            // points[pt] holds kFreq[pt + 1]: the first frequency is measured but not filed, as
            // point -1 in ScanStep.
            EXPECT_EQ(t.points[pt].QRG, kFreq[pt + 1]);
            for (int plug = 0; plug < 8; ++plug)
                EXPECT_EQ(t.points[pt].slot[plug],
                          Cplx(Value(plug, speed, pt, 0), Value(plug, speed, pt, 1)))
                    << "speed " << speed << " point " << pt << " plug " << plug;
        }
    }
    EXPECT_FALSE(cal->speed[1].Calibrated);
    EXPECT_EQ(cal->Maxinuse, 2);
    EXPECT_EQ(view.marked, 2);
    // ScanStep sends eight rows per step.
    EXPECT_EQ(p.stepRows(), 8);  // rows 0..7 of the last step's scan
    EXPECT_EQ(p.endedStepRows(), 8);
    EXPECT_EQ(view.progress, kCalProgressMax);  // the step's last rows, then its end
    // Each standard mounted in turn, the load without a prompt, then the device.
    EXPECT_EQ(link.Mounts(),
              (std::vector<std::string>{"THRU", "LOAD", "OPEND", "OPEN", "SHORT", "DUT"}));
    // The switch words: load and open and short NOSWAP 4, SWAP 12.
    EXPECT_EQ(link.Count("edit 1 11 B0 12"), 6u);
    EXPECT_EQ(link.Count("edit 1 0 VNATime 15"), 16u);
    EXPECT_EQ(link.Count("edit 1 12 "), 0u);
    // The dump lists the plan with every step ended.
    EXPECT_NE(p.ListCalibrationPlan().find("Sort W. Switch SWAP Speed= 2"), std::string::npos);
    EXPECT_TRUE(p.plan()[15].SE);
}

TEST_F(Procedure, APlanWhoseStandardsReadAlikeIsRefusedAndTheTableKept) {
    cal->title = "Before";
    // A value put in before the plan, to show that a refused plan leaves the table as it was.
    cal->speed[0].points[1].slot[kSlotOpeB] = Cplx(11, 12);
    alike = true;
    ASSERT_TRUE(p.RedoGlobal(PlanChoice{}));  // reflection at speed 0, no switch
    RunPlan();
    EXPECT_TRUE(p.refused());
    EXPECT_EQ(view.message, kStandardsAlikeText);
    ASSERT_EQ(view.refused.size(), 1u);
    EXPECT_EQ(view.refused[0], kStandardsAlikeText);
    // Not marked calibrated: the table is the one from before the plan.
    EXPECT_FALSE(s->CalMastData);
    EXPECT_EQ(cal->title, "Before");
    EXPECT_EQ(cal->speed[0].points[1].slot[kSlotOpeB], Cplx(11, 12));
    EXPECT_EQ(cal->speed[0].points[1].slot[kSlotThru], Cplx(0, 0));
    EXPECT_FALSE(cal->speed[0].Calibrated);
    EXPECT_EQ(link.log.back(), "new 0");  // the live sweep goes on

    // Measured at the bridge, the same plan is kept and is the calibration in use.
    alike = false;
    ASSERT_TRUE(p.RedoGlobal(PlanChoice{}));
    RunPlan();
    EXPECT_FALSE(p.refused());
    EXPECT_EQ(view.message, "Calibration ended - save or close window");
    EXPECT_TRUE(s->CalMastData);
    // 2001 and 2051 are Value(2, 0, 1, 0) and Value(2, 0, 1, 1): the bridge reading of plug 2 at
    // point 1.
    EXPECT_EQ(cal->speed[0].points[1].slot[kSlotOpeB], Cplx(2001, 2051));
}

TEST_F(Procedure, PromptsWaitAndDoneRunsTheStepAtOnce) {
    PlanChoice c;
    c.Sped = {false, true, false, false};
    ASSERT_TRUE(p.RedoGlobal(c));
    EXPECT_TRUE(p.waitingForUser());
    EXPECT_TRUE(view.done);
    EXPECT_EQ(view.message, "Mount Thru Cable");
    EXPECT_FALSE(s->CalibrationOn);
    EXPECT_EQ(link.log.back(), "stop");  // the analyser rests while the user works
    EXPECT_EQ(link.Count("mount"), 0u);  // automatic mounting is off
    link.log.clear();
    p.CalibDone();
    EXPECT_FALSE(view.done);
    EXPECT_EQ(view.message, "Thru Speed= 1");
    EXPECT_TRUE(s->CalibrationOn);
    EXPECT_EQ(s->CalibrationPlug, 0);
    // The stop, then adcspeed, VNATime and B0 for each row, then the new scan of table 1.
    ASSERT_EQ(link.log.size(), 1u + 12u * 3u + 1u);  // rows 0..2*(4+1)+1, three fields each
    EXPECT_EQ(link.log[0], "stop");
    EXPECT_EQ(link.log[1], "edit 1 0 adcspeed 1");
    EXPECT_EQ(link.log[2], "edit 1 0 VNATime 15");
    EXPECT_EQ(link.log[3], "edit 1 0 B0 0");
    EXPECT_EQ(link.log.back(), "new 1");
    // Done again while the step runs changes nothing.
    p.CalibDone();
    EXPECT_EQ(link.log.back(), "new 1");
}

TEST_F(Procedure, ReferenceReadingOnlyFromDetectorOpenAndLoad) {
    PlanChoice c;
    ASSERT_TRUE(p.RedoGlobal(c));
    cal->speed[0].CalOffsetValue = 123;
    // Only plug 1 (7000 + 10) and plug 4 (7000 + 40) change the offset; after plug 0 it is still
    // the seeded 123, and plugs 2 and 3 leave 7010.
    const int32_t want[5] = {123, 7010, 7010, 7010, 7040};
    for (int step = 0; step < 5; ++step) {
        ASSERT_TRUE(p.waitingForUser());
        p.CalibDone();
        EXPECT_EQ(s->CalibrationPlug, step);
        ScanStep();
        EXPECT_EQ(cal->speed[0].CalOffsetValue, want[step]) << "after plug " << step;
    }
    EXPECT_TRUE(p.planEnded());
}

TEST_F(Procedure, RowsOfAnotherScanAreNotFiled) {
    PlanChoice c;
    ASSERT_TRUE(p.RedoGlobal(c));
    p.CalibDone();
    // Rows of the scan before, still on their way: not this step's.
    Feed(Rec(6, 0, 0, 555));
    p.CalibrationStepEnded();  // that scan's end
    EXPECT_TRUE(s->CalibrationOn);
    EXPECT_EQ(cal->speed[0].points[2].slot[0], Cplx(0, 0));
    // Its own scan begins; a row with another switch word in it is dropped.
    Feed(Rec(0, 0, 0, 0));
    // Switch word 4 is not the step's word 0, so the row is dropped and slot 0 stays empty.
    Feed(Rec(2, 0, 4, 999));
    EXPECT_EQ(cal->speed[0].points[0].slot[0], Cplx(0, 0));
    Feed(Rec(2, 0, 0, 11));
    Feed(Rec(3, 0, 0, 12));
    EXPECT_EQ(cal->speed[0].points[0].slot[0], Cplx(11, 12));
    // Trace(kind, n) entries as the procedure records them; a row that was dropped leaves no exit
    // entry.
    EXPECT_TRUE(p.Trace(2, 0).empty());  // a row of another scan is traced in, not out
    EXPECT_EQ(p.Trace(2, 4),
              "Calibration Trace NextIn exit 0  Plug 0  Maxinuse 0  Saved Real 11  Saved Imag 12");
    EXPECT_EQ(p.Trace(1, 4), "Calibration Trace NextIn entry 0  Speed= 0  Vnaidx= 3  VnaPh= 8"
                             "  VnaDat= 12  VnaQrg= 10000000  VnaTab= 1");
    // Records of table 1 while no step runs are ignored.
    p.Abandon();
    // After Abandon no step runs, so a table-1 row at kFreq[2] does not reach points[1].
    Feed(Rec(4, 0, 0, 77));
    EXPECT_EQ(cal->speed[0].points[1].slot[0], Cplx(0, 0));
}

TEST_F(Procedure, PlanWithoutSpeedsEndsAtOnce) {
    PlanChoice c;
    c.Sped = {false, false, false, false};
    ASSERT_TRUE(p.RedoGlobal(c));
    EXPECT_TRUE(p.planEnded());
    EXPECT_EQ(view.message, "Calibration ended - save or close window");
    EXPECT_EQ(link.log.back(), "new 0");
}

TEST_F(Procedure, ControlFilesThatCannotServeAreRefused) {
    std::string many = "W=10\n";
    // 122 frequencies, a count the procedure refuses; the second text has a title and a time but
    // no frequency.
    for (int i = 0; i < 122; ++i)
        many += "+" + std::to_string(400000 + 1000 * i) + "\n";
    for (const std::string& text : {many, std::string("TNo frequencies\nW=10\n")}) {
        WriteControl(text);
        link.log.clear();
        view.refused.clear();
        EXPECT_FALSE(p.RedoGlobal(PlanChoice{}));
        EXPECT_TRUE(link.log.empty()) << link.log.front();
        ASSERT_EQ(view.refused.size(), 1u);
        EXPECT_NE(view.refused[0].find("test.CC"), std::string::npos) << view.refused[0];
        EXPECT_TRUE(p.planEnded());
    }
    // A control file that does not exist is refused too, and the message names it.
    p.setControlFile(dir.filePath("missing.CC").toStdString());
    EXPECT_FALSE(p.RedoGlobal(PlanChoice{}));
    EXPECT_NE(view.message.find("missing.CC"), std::string::npos);
}

TEST_F(Procedure, RedoAbandonsTheRunningStep) {
    PlanChoice c;
    ASSERT_TRUE(p.RedoGlobal(c));
    p.CalibDone();
    Feed(Rec(0, 0, 0, 0));
    ASSERT_TRUE(s->CalibrationOn);
    link.log.clear();
    ASSERT_TRUE(p.RedoGlobal(c));
    // Redo first stops the scan of the step that was running.
    EXPECT_EQ(link.log.front(), "stop");
    EXPECT_FALSE(s->CalibrationOn);
    EXPECT_TRUE(p.waitingForUser());
    // The old scan's end no longer ends anything.
    p.CalibrationStepEnded();
    EXPECT_EQ(s->CurrentStep, 0);
    EXPECT_FALSE(p.plan()[0].SE);
}

TEST_F(Procedure, DriverRunsThePlanOrTellsWhyNot) {
    PlanChoice c;
    c.Sped = {true, true, false, false};
    std::vector<std::string> prompts, ended;
    // When false, wait feeds no scan, which stands for a server that has fallen silent.
    bool scanning = true;
    PlanDriver d;
    d.confirm = [&](const std::string& pr) {
        prompts.push_back(pr);
        return true;
    };
    // Stands in for waiting on the server: it runs one scan for the step, then asks whether the
    // step is done.
    d.wait = [&](const std::function<bool()>& done, double seconds) {
        EXPECT_EQ(seconds, 2.5);
        if (scanning)
            ScanStep();  // the server answers with the step's scan
        return done();
    };
    d.stepSeconds = [](const PlanStep&) { return 2.5; };
    d.stepEnded = [&](const PlanStep& st) { ended.push_back(st.Info); };
    ASSERT_TRUE(p.RedoGlobal(c));
    const PlanDriveResult r = DrivePlan(p, d);
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_TRUE(p.planEnded());
    // The ten steps are five plugs at each of the two speeds, yet there are only five prompts.
    EXPECT_EQ(prompts.size(), 5u);
    ASSERT_EQ(ended.size(), 10u);
    EXPECT_EQ(ended[1], "Thru Speed= 1");
    EXPECT_TRUE(cal->speed[1].Calibrated);

    // The server falls silent: the step is abandoned and the reason told.
    scanning = false;
    ASSERT_TRUE(p.RedoGlobal(c));
    const PlanDriveResult silent = DrivePlan(p, d);
    EXPECT_FALSE(silent.ok);
    // The failure message names the step that got no scan, the first one at speed 0.
    EXPECT_NE(silent.message.find("Thru Speed= 0"), std::string::npos) << silent.message;
    EXPECT_FALSE(s->CalibrationOn);
    // A prompt declined ends the plan too.
    d.confirm = [](const std::string&) { return false; };
    ASSERT_TRUE(p.RedoGlobal(c));
    EXPECT_FALSE(DrivePlan(p, d).ok);
}

} // namespace
