// The session against the real server on the simulated analyser (virtual
// time), over both links: what the live list holds once the user's first
// sweep has come in; and without the S-parameter switch, reflection read
// through the hand cabling the analyser is told about.
#include "display/app/calibration.h"
#include "display/app/master_session.h"
#include "display/calib/calib_table.h"
#include "display/graph/skala.h"
#include "display/measure/point_list.h"
#include "sim/devices.h"
#include "tests/display/app/wait_until.h"
#include "tests/display/app/work_dir_rig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

int argc = 1;
char arg0[] = "session_system_test";
char* argv[] = {arg0, nullptr};

struct Quiet : MainWindowView {
    void Message(const QString&) override {}
    void SetCaption(const QString&) override {}
    void Status(const QString&) override {}
    void VnaMessureCaption(const QString&) override {}
    void ConfigDoneRed(bool) override {}
};

// The application; channels and presence of this test's own; the shipped
// calibration and the configuration `cfg` in the working directory.
void WorkDir(const QTemporaryDir& dir, const char* cfg) {
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
    ASSERT_TRUE(PrepareWorkDir(dir, cfg));
}

class SessionSystem : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        WorkDir(dir, GetParam() ? "Protocol=DDE\n" : "Protocol=TCPIP\nTCPIPPort=0\n");
    }
    QTemporaryDir dir;
};

} // namespace

TEST_P(SessionSystem, AfterTheFirstUserSweepEveryLivePointIsOneOfTheUsersPoints) {
    auto s = std::make_unique<MeasureState>();
    auto cal = std::make_unique<CalibTable>();
    MasterSession m(*s, *cal);
    Quiet quiet;
    m.setMainWindow(&quiet);
    StartOptions o;
    o.workDir = dir.path();
    o.serverPath = BRINDLEV1_PATH;
    o.serverWindow = false;
    o.serverOptions << "--virtual-time";
    m.setOptions(o);
    ASSERT_TRUE(m.Startup()) << m.lastError().toStdString();
    const int32_t start = m.Scales(4).min(), end = m.Scales(4).max();
    const int32_t step = (end - start) / s->VnaScanSize;

    // The user's first sweep: from its first measured row (the start
    // frequency, the user's switch word, speed and time) to its end.
    bool begun = false, done = false;
    QObject::connect(&m, &MasterSession::RecordArriving, [&](const VnaDataRec& r) {
        if (r.table == 0 && r.idx == 2 && r.Phase == 0 && r.Qrg == start &&
            r.B[0] == s->ControlBytes[0] && r.Speed == s->SpeedSelected &&
            r.Time == s->FilterTime)
            begun = true;
    });
    QObject::connect(&m, &MasterSession::ScanEnded, [&] { done = done || begun; });
    ASSERT_TRUE(WaitUntil([&] { return done; }, 60000)) << "no complete user sweep";

    int points = 0;
    for (int16_t p = NextLive(*s, kLowerEnd); p != kUpperEnd; p = NextLive(*s, p)) {
        const int32_t f = s->QrgPoints[p].Qrg;
        EXPECT_TRUE(f >= start && f <= end && (f - start) % step == 0)
            << "live point at " << f << " is not in the sweep " << start << ".." << end;
        ++points;
    }
    EXPECT_EQ(points, s->VnaScanSize + 1);
    m.Shutdown();
}

INSTANTIATE_TEST_SUITE_P(Links, SessionSystem, ::testing::Values(true, false),
                         [](const auto& p) { return p.param ? "LocalLink" : "Tcp"; });

// Without the S-parameter switch (SPAR=N) the user reconnects the instrument
// by hand for each S-parameter and for the scan calibration's standards. The
// session tells the simulated analyser what the user was asked to connect,
// so S11 and S22 of the band-pass filter read true, with the shipped
// calibration and after a scan calibration.
namespace {

class Cabling : public ::testing::Test {
protected:
    static constexpr int32_t kStart = 90000000, kStep = 350000;  // 9 .. 12.5 MHz

    void SetUp() override {
        WorkDir(dir, "Protocol=DDE\n*SPAR=N\nDriver=SIM\nSimDut=bpf10m7\n");
        m = std::make_unique<MasterSession>(*s, *cal);
        m->setMainWindow(&quiet);
        StartOptions o;
        o.workDir = dir.path();
        o.serverPath = BRINDLEV1_PATH;
        o.serverWindow = false;
        o.serverOptions << "--virtual-time";
        m->setOptions(o);
        ASSERT_TRUE(m->Startup()) << m->lastError().toStdString();
        ASSERT_TRUE(WaitUntil([&] { return m->linkUp(); }, 30000)) << "the link did not come up";
        // A narrow sweep over the filter's pass band, where S11 swings most.
        m->Scales(4).setMin(kStart);
        m->Scales(4).setMax(kStart + 100 * kStep);
        m->vnaSetUpScan(0, 100, kStart, kStart + 100 * kStep, s->SpeedSelected,
                        s->FilterTime, 24, s->ControlBytes[0], 0, 0, 0, 0);
        m->vnaNewScan(0);
        InitLiv(*s);
    }
    void TearDown() override {
        if (m)
            m->Shutdown();
    }
    // Waits for one whole sweep that begins after now (a sweep sent again,
    // which starts over at row 0, does not count as a whole one).
    void Sweep() {
        bool begun = false, done = false;
        int rows = 0;
        auto c1 = QObject::connect(m.get(), &MasterSession::RecordArriving,
                                   [&](const VnaDataRec& r) {
                                       if (r.table != 0)
                                           return;
                                       if (r.idx == 0 && r.Phase == 0) {
                                           done = done || (begun && rows >= 200);
                                           begun = true;
                                           rows = 0;
                                       }
                                       ++rows;
                                   });
        ASSERT_TRUE(WaitUntil([&] { return done; }, 120000)) << "no complete sweep";
        QObject::disconnect(c1);
    }
    // The largest vector error of S-parameter k over the points of the sweep.
    double WorstError(int k) const {
        std::string err;
        const auto dut = sim::MakeDevice("bpf10m7", err);
        double worst = 0;
        int points = 0;
        for (int16_t p = NextLive(*s, kLowerEnd); p != kUpperEnd; p = NextLive(*s, p)) {
            const QrgPoint& q = s->QrgPoints[p];
            if (!q.MessRealPresent || !q.MessImagPresent || q.Qrg < kStart ||
                (q.Qrg - kStart) % kStep != 0)
                continue;
            const sim::SMatrix t = dut->S(q.Qrg / 10.0);
            const Cplx exact = k == 0 ? t.s11 : t.s22;
            worst = std::max(worst, std::abs(s->Sdata[0][p].S[static_cast<size_t>(k)].RI - exact));
            ++points;
        }
        EXPECT_GT(points, 90);
        std::printf("S%s: largest vector error %.4f over %d points\n", k == 0 ? "11" : "22",
                    worst, points);
        return worst;
    }
    // VnaMessure pressed until `k` is measured, then Config Done.
    void Measure(int k) {
        while (s->Smessure != k)
            m->VnaMessure_Click();
        m->ConfigDone_Click();
    }

    QTemporaryDir dir;
    std::unique_ptr<MeasureState> s = std::make_unique<MeasureState>();
    std::unique_ptr<CalibTable> cal = std::make_unique<CalibTable>();
    Quiet quiet;
    std::unique_ptr<MasterSession> m;
};

} // namespace

TEST_F(Cabling, ReflectionReadsTrueWithTheShippedCalibrationAndAfterAScanCalibration) {
    ASSERT_TRUE(s->CalMastData);
    EXPECT_EQ(s->SwitchOption, " Switch ");  // the shipped file carries both sets
    for (int k : {0, 3}) {
        Measure(k);
        Sweep();
        const double worst = WorstError(k);
        EXPECT_LT(worst, 0.02) << "S" << (k == 0 ? "11" : "22") << " with Master.cd";
    }

    // The scan calibration: the user mounts each standard where asked.
    Calibration calibration(*m);
    calibration.procedure().setAutoMount(true);
    Measure(0);
    ScanCalibration& sc = calibration.scan();
    sc.ScanCalib_Click();
    ASSERT_TRUE(WaitUntil(
        [&] {
            if (s->ScanCalState == 2)
                sc.ScanCalRdy_Click();
            return s->ScanCalState == 0;
        },
        600000))
        << "the scan calibration did not end";
    EXPECT_TRUE(s->scancalOK) << "refused: the standards read alike";
    Sweep();
    EXPECT_LT(WorstError(0), 0.02) << "S11 after the scan calibration";
}
