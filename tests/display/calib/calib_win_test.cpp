// Wiring of the calibration window: its controls found by name, the plan's
// prompts on them, and the file buttons with their dialogs.
#include "display/calib/calib_win.h"
#include "tests/qt_app.h"

#include "display/calib/calib_file.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

namespace {

// Records each link call as text in log, so tests can check which calls came and in what order;
// VnaEditEntry records nothing.
struct Link : CalibLink {
    QStringList log;
    void vnaSetUpEntry(int16_t, int16_t, int32_t, int16_t, int16_t, int16_t, int16_t, int16_t,
                       int16_t, int16_t, int16_t, int16_t) override {
        log << "setup";
    }
    void vnaMarkEnd(int16_t, int16_t) override { log << "end"; }
    void VnaEditEntry(int16_t, int16_t, std::string_view, int32_t) override {}
    void vnaNewScan(int16_t ta) override { log << QString("new %1").arg(ta); }
    void VnaStopscan() override { log << "stop"; }
    // The name is copied with its explicit size, since a string_view need not end in a null.
    void VnaMount(std::string_view f) override { log << "mount " + QString::fromUtf8(f.data(), int(f.size())); }
    void VnaStopTCP() override { log << "stopTCP"; }
    void VnaStartTCP() override { log << "startTCP"; }
};

struct Rig {
    // The application exists before any widget; the control file (title Window test, W=20, three
    // entries) is written before the window is built from the directory that holds it.
    Rig() {
        App();
        std::ofstream(dir.filePath("MastCalib.CC").toStdString(), std::ios::binary)
            << "TWindow test\r\nW=20\r\n+400000\r\n+1000000\r\n+2000000\r\n";
        w = std::make_unique<CalibWin>(p, dir.path());
    }
    template <class T>
    T* C(const char* name) {
        // A missing control records a non-fatal failure naming it, and the pointer is returned as
        // found.
        T* c = w->findChild<T*>(name);
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // Members are built in order, so dir, state, table and link exist before p refers to them; w
    // is made last in the constructor body.
    QTemporaryDir dir;
    std::unique_ptr<MeasureState> s = std::make_unique<MeasureState>();
    std::unique_ptr<CalibTable> cal = std::make_unique<CalibTable>();
    Link link;
    CalibProcedure p{*s, *cal, link};
    std::unique_ptr<CalibWin> w;
};

TEST(CalibWin, ControlsAndThePlanOnThem) {
    Rig r;
    EXPECT_EQ(r.w->windowTitle(), "Basic Calibration");
    EXPECT_EQ(r.C<QCheckBox>("S_Swi_Cal")->text(), "S-Switch");
    EXPECT_EQ(r.C<QCheckBox>("RefCal")->text(), "Reflection Calibration");
    EXPECT_EQ(r.C<QCheckBox>("TranCal")->text(), "Transfer Calibration");
    const char* speeds[4] = {"133 Ms", "40 Ms", "20 ms", "10 Ms"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(r.C<QCheckBox>(qPrintable(QString("Sped_%1").arg(i)))->text(), speeds[i]);
    EXPECT_EQ(r.C<QPushButton>("RedoGlobal")->text(), "Redo");
    EXPECT_EQ(r.C<QPushButton>("CalibDone")->text(), "Done");
    EXPECT_EQ(r.C<QLabel>("CalMastFile")->text(), "Master.CD");
    EXPECT_EQ(r.C<QLabel>("CalMastCont")->text(), "MastCalib.CC");
    for (const char* name : {"CalLoad", "CalSav", "MastChg"})
        r.C<QPushButton>(name);
    r.C<QProgressBar>("CalProgress");
    r.C<QLabel>("MastCalTitle");
    r.C<QLabel>("MastConttitle");

    // The instrument type ticks the speeds.
    r.w->InitSpeeds(2);
    // InitSpeeds(2) ticks Sped_3; InitSpeeds(0) ticks Sped_0 and leaves Sped_1 clear.
    EXPECT_TRUE(r.C<QCheckBox>("Sped_3")->isChecked());
    r.w->InitSpeeds(0);
    EXPECT_TRUE(r.C<QCheckBox>("Sped_0")->isChecked());
    EXPECT_FALSE(r.C<QCheckBox>("Sped_1")->isChecked());
    // Off the simulated analyser nothing is mounted.
    r.w->setSimulated(false);
    // Off the simulation AutoMount is disabled; back on it, it is ticked.
    EXPECT_FALSE(r.C<QCheckBox>("AutoMount")->isEnabled());
    r.w->setSimulated(true);
    EXPECT_TRUE(r.C<QCheckBox>("AutoMount")->isChecked());
    // S-Switch follows the configuration's switch.
    r.w->setSwitchFitted(true);
    EXPECT_TRUE(r.C<QCheckBox>("S_Swi_Cal")->isChecked());
    EXPECT_TRUE(r.C<QCheckBox>("S_Swi_Cal")->isEnabled());
    r.w->setSwitchFitted(false);
    EXPECT_FALSE(r.C<QCheckBox>("S_Swi_Cal")->isChecked());
    EXPECT_FALSE(r.C<QCheckBox>("S_Swi_Cal")->isEnabled());

    // Shown first, since a child reports isVisible only when its window is visible.
    r.w->show();
    r.C<QPushButton>("RedoGlobal")->click();
    EXPECT_EQ(r.C<QLabel>("CalibMessage")->text(), "Mount Thru Cable");
    EXPECT_EQ(r.C<QLabel>("MastConttitle")->text(), "Window test");
    EXPECT_TRUE(r.C<QPushButton>("CalibDone")->isVisible());
    // Redo mounts THRU through the link and shows the first prompt with Done.
    EXPECT_TRUE(r.link.log.contains("mount THRU"));
    r.C<QPushButton>("CalibDone")->click();
    EXPECT_FALSE(r.C<QPushButton>("CalibDone")->isVisible());
    // Done hides itself, names the step and starts a new scan with 1, the last call logged.
    EXPECT_EQ(r.C<QLabel>("CalibMessage")->text(), "Thru Speed= 0");
    EXPECT_EQ(r.link.log.back(), "new 1");
    // The first point record marks its speed red.
    VnaDataRec rec;
    // Two records of table 1 at speed 0, the second with idx 2, are each logged in the state
    // before the procedure takes them.
    rec.table = 1;
    rec.Speed = 0;
    r.s->LogRecord(rec);
    r.p.CalibrationNextIn(rec);
    rec.idx = 2;
    r.s->LogRecord(rec);
    r.p.CalibrationNextIn(rec);
    EXPECT_TRUE(r.C<QCheckBox>("Sped_0")->styleSheet().contains("red"));
    EXPECT_TRUE(r.C<QCheckBox>("Sped_1")->styleSheet().isEmpty());
    // With three entries and idx 2 the bar reads 2*10/3, which integer division makes 6.
    EXPECT_EQ(r.C<QProgressBar>("CalProgress")->value(), 2 * 10 / 3);
}

TEST(CalibWin, FileButtonsAndTheirDialogs) {
    Rig r;
    QStringList asked;
    QString answer;
    r.w->setFileChooser([&](const QString& title, const QString& filter, bool save,
                            const QString& dir) {
        // Records title, filter, mode and start directory of each request and returns answer; an
        // empty answer stands for a cancelled dialog.
        asked << title + "|" + filter + "|" + (save ? "save" : "open") + "|" + dir;
        return answer;
    });
    QSignalSpy messages(r.w.get(), &CalibWin::Message);
    QSignalSpy status(r.w.get(), &CalibWin::Status);

    // Save, then load it back after the table changed.
    r.cal->title = "Bench";
    // A marker value in one slot tells a loaded table from a cleared one.
    r.cal->speed[1].points[0].slot[2] = Cplx(-5, 6);
    answer = r.dir.filePath("saved.cd");
    r.C<QPushButton>("CalSav")->click();
    EXPECT_EQ(asked.back(), "Save Calibration Data|Calibration Data (*.CD *.cd)|save|" +
                                r.dir.path());
    EXPECT_EQ(r.C<QLabel>("CalMastFile")->text(), "saved.cd");
    // Saving stops the link's TCP and starts it again; these are the first two calls logged.
    EXPECT_EQ(r.link.log.mid(0, 2), (QStringList{"stopTCP", "startTCP"}));
    // Confirmed in the window and, through Status, in the main window's status bar.
    EXPECT_EQ(r.C<QLabel>("CalibMessage")->text(), "Calibration saved.cd saved");
    ASSERT_EQ(status.size(), 1);
    EXPECT_EQ(status[0][0].toString(), "Calibration saved.cd saved");
    // Cleared before loading, so only the file can bring -5,6 back.
    r.cal->speed[1].points[0].slot[2] = Cplx(0, 0);
    r.C<QPushButton>("CalLoad")->click();
    EXPECT_EQ(asked.back(), "Load Calibration Data|Calibration Data (*.CD *.cd)|open|" +
                                r.dir.path());
    EXPECT_EQ(r.cal->speed[1].points[0].slot[2], Cplx(-5, 6));
    EXPECT_EQ(r.C<QLabel>("MastCalTitle")->text(), "Bench");
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(r.C<QLabel>("CalibMessage")->text(), "Calibration saved.cd loaded");
    ASSERT_EQ(status.size(), 2);
    EXPECT_EQ(status[1][0].toString(), "Calibration saved.cd loaded");
    EXPECT_TRUE(r.s->CalMastData);

    // A file that cannot be read: told, and the calibration stays.
    std::ofstream(r.dir.filePath("broken.CD").toStdString()) << "\" / x / 3\"\r\n";
    answer = r.dir.filePath("broken.CD");
    r.C<QPushButton>("CalLoad")->click();
    // One message naming the file; table and file label keep the earlier calibration and no status
    // is sent.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0][0].toString().contains("broken.CD"));
    EXPECT_EQ(r.cal->speed[1].points[0].slot[2], Cplx(-5, 6));
    EXPECT_EQ(r.C<QLabel>("CalMastFile")->text(), "saved.cd");
    EXPECT_EQ(status.size(), 2);  // nothing confirmed

    // Cancelled: nothing changes, the link runs again.
    answer.clear();
    const int before = r.link.log.size();
    r.C<QPushButton>("MastChg")->click();
    EXPECT_EQ(asked.back(), "Change Calibration Control File|Calibration Control (*.CC *.cc)|"
                            "open|" + r.dir.path());
    // Even a cancelled change stops and restarts the link's TCP; the control file label is
    // unchanged.
    EXPECT_EQ(r.link.log.mid(before), (QStringList{"stopTCP", "startTCP"}));
    EXPECT_EQ(r.C<QLabel>("CalMastCont")->text(), "MastCalib.CC");

    // Another control file: its title shows, nothing is programmed until Redo.
    std::ofstream(r.dir.filePath("other.cc").toStdString()) << "TOther\r\n+500000\r\n";
    answer = r.dir.filePath("other.cc");
    r.C<QPushButton>("MastChg")->click();
    EXPECT_EQ(r.C<QLabel>("CalMastCont")->text(), "other.cc");
    EXPECT_EQ(r.C<QLabel>("MastConttitle")->text(), "Other");
    // Changing the control file programs no entries; the procedure's control file is the chosen
    // path.
    EXPECT_FALSE(r.link.log.contains("setup"));
    EXPECT_EQ(r.p.controlFile(), answer.toStdString());
}

} // namespace
