// After a range change nothing measured before is shown, read or saved as
// current: the main window (offscreen) against the real server on the
// simulated analyser, in virtual time, measuring the 10.7 MHz band-pass.
// S21 is measured over the first range; then the user turns to S12 (the
// configuration has no test-set switch: reconnect, Config Done) and types
// another range. The S21 trace, its marker and its file columns must go;
// S12 must be drawn, read and saved as the simulated device really is, on
// the points the server really swept, and from one complete sweep only.
#include "display/app/master_session.h"
#include "display/app/master_window.h"
#include "display/calib/calib_table.h"
#include "display/graph/marker_text.h"
#include "display/graph/widgets/qrg_graf.h"
#include "display/graph/widgets/smith_graf.h"
#include "display/measure/sweep_generation.h"
#include "display/sfile/touchstone_writer.h"
#include "sim/devices.h"
#include "tests/display/app/wait_until.h"
#include "tests/display/app/work_dir_rig.h"
#include "tests/qt_app.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <sstream>

namespace {

constexpr int kS21 = 1, kS12 = 2;
constexpr double kF0 = 107000000;  // 10.7 MHz, inside both ranges
constexpr int32_t kStartB = 50000000, kEndB = 160000000;

int Count(const QImage& img, QRgb colour) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += (img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF) ? 1 : 0;
    return n;
}

double Db(Cplx z) { return 20 * std::log10(std::abs(z)); }

Cplx Truth(double tenthsHz) {
    return sim::BandPass10m7(tenthsHz / 10.0).s12;
}

struct Program {
    QTemporaryDir dir;
    std::unique_ptr<MeasureState> s = std::make_unique<MeasureState>();
    std::unique_ptr<CalibTable> cal = std::make_unique<CalibTable>();
    std::unique_ptr<MasterSession> m;
    std::unique_ptr<Master> w;
    Program() {
        App();
        EXPECT_TRUE(PrepareWorkDir(dir, "Protocol=TCPIP\nTCPIPPort=0\n"));
        m = std::make_unique<MasterSession>(*s, *cal);
        StartOptions o;
        o.workDir = dir.path();
        o.serverPath = BRINDLEV1_PATH;
        o.serverWindow = false;
        o.serverOptions << "--virtual-time" << "--dut" << "bpf10m7";
        m->setOptions(o);
        w = std::make_unique<Master>(*m);
        w->setModalMessages(false);
        w->show();
    }
    /// Context of the test's own connections: they end before the test's
    /// variables go, while the shutdown still delivers records.
    QObject test;
    ~Program() {
        QObject::disconnect(m.get(), nullptr, &test, nullptr);
        m->Shutdown();
    }
    template <class T>
    T* Find(const char* name) {
        T* x = w->findChild<T*>(name);
        EXPECT_NE(x, nullptr) << name;
        return x;
    }
    void Type(const char* field, const char* text) {
        auto* e = Find<QLineEdit>(field);
        e->setText(text);
        QTest::keyClick(e, Qt::Key_Return);
    }
};

/// The file's lines, each ended by CR LF (a line without one is a line of its own).
std::vector<std::string> Lines(const std::string& path) {
    QFile f(QString::fromStdString(path));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path;
    std::vector<std::string> lines;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (!line.isEmpty())
            lines.push_back(line.endsWith('\r') ? line.chopped(1).toStdString() : line.toStdString() + "<no CR>");
    return lines;
}

TEST(OldValuesSystem, AfterARangeChangeNoOldValueIsDrawnReadOrSaved) {
    Program p;
    ASSERT_TRUE(p.m->Startup()) << p.m->lastError().toStdString();
    p.w->AfterStartup();
    p.Find<QAction>("MnuSmith")->trigger();  // Display -> Smith chart
    QApplication::processEvents();
    MeasureState& s = *p.s;
    QrgGraf* graf = p.w->qrgGraf();
    SmithGraf* smith = p.w->smithGraf();
    ASSERT_TRUE(graf && smith);
    const QRgb c21 = graf->plot().settings().rows[0].colour[kS21];
    const QRgb c12 = graf->plot().settings().rows[0].colour[kS12];
    MarkerTable& markers = graf->plot().markers();

    // S21 over the first range, one whole sweep, with a marker on it.
    ASSERT_TRUE(WaitUntil([&] { return CompleteCurrent(s, kS21); }, 60000)) << "no S21 sweep";
    const int m21 = markers.PlaceAt(kMarkMagS21, kF0, s.Smessure, false);
    const int m12 = markers.PlaceAt(kMarkMagS12, kF0, s.Smessure, false);
    graf->Refscreen();
    smith->Refscreen();
    ASSERT_GT(Count(graf->plot().image(), c21), 200) << "the S21 trace is drawn, and seen";
    ASSERT_GT(Count(smith->plot().image(), c21), 20) << "on the Smith chart too";
    ASSERT_TRUE(graf->plot().markerPos(m21));
    ASSERT_TRUE(ReadAt(s, s.Livestable, kF0, kS21).found);

    // S12: the user reconnects the analyser, presses Config Done, and types
    // a new range.
    p.Find<QPushButton>("VnaMessure")->click();
    p.Find<QPushButton>("ConfigDone")->click();
    ASSERT_EQ(s.Smessure, kS12);
    std::set<int32_t> reported;  // the frequencies the server reports for the new range
    bool newSweep = false;
    QObject::connect(p.m.get(), &MasterSession::RecordArriving, &p.test, [&](const VnaDataRec& r) {
        if (r.table != 0)
            return;
        if (r.idx == 0 && r.Qrg == kStartB - (kEndB - kStartB) / s.VnaScanSize)
            newSweep = true;  // the reference row of the new sweep
        else if (newSweep && r.idx >= 2)
            reported.insert(r.Qrg);
    });
    p.Type("QStart", "5M");
    p.Type("QEnd", "16M");
    ASSERT_TRUE(WaitUntil([&] { return s.Grid.start == kStartB && s.Grid.end == kEndB; }, 10000))
        << "the new range was not sent";
    QApplication::processEvents();
    EXPECT_EQ(Count(graf->plot().image(), c21), 0) << "old S21 drawn on the new axis";
    EXPECT_EQ(Count(smith->plot().image(), c21), 0) << "old S21 on the Smith chart";
    EXPECT_FALSE(graf->plot().markerPos(m21)) << "the S21 marker shows an old value";
    for (QLabel* row : smith->findChildren<QLabel*>(QRegularExpression("^InfoLintxt_")))
        EXPECT_FALSE(row->isVisible() && row->text().startsWith("S21")) << "S21 in the legend";
    EXPECT_FALSE(ReadAt(s, s.Livestable, kF0, kS21).found);

    ASSERT_TRUE(WaitUntil([&] { return CompleteCurrent(s, kS12); }, 60000)) << "no S12 sweep";
    graf->Refscreen();  // as the Refresh buttons do
    smith->Refscreen();
    EXPECT_EQ(Count(graf->plot().image(), c21), 0);
    EXPECT_GT(Count(graf->plot().image(), c12), 200) << "S12 is drawn";
    EXPECT_EQ(Count(smith->plot().image(), c21), 0);
    EXPECT_FALSE(graf->plot().markerPos(m21));
    EXPECT_TRUE(graf->plot().markerPos(m12));
    for (const MarkerRow& row : MarkerRows(s, markers)) {
        if (row.k == kS21) {
            EXPECT_TRUE(row.cells.size() <= 3 || row.cells[3] == "old")
                << row.cells.join(" ").toStdString();
        }
    }
    const MarkerReading r12 = ReadAt(s, s.Livestable, kF0, kS12);
    ASSERT_TRUE(r12.found);
    EXPECT_NEAR(r12.db, Db(Truth(kF0)), 0.5) << "the S12 marker reads the device";

    // Save while a sweep is under way in which the simulator's fixture has
    // become a thru: the file holds the last complete sweep, all band-pass.
    const std::string path = p.dir.filePath("saved.S2P").toStdString();
    bool saved = false;
    std::string error;
    QObject::connect(p.m.get(), &MasterSession::RecordIn, &p.test, [&](const VnaDataRec& r) {
        if (saved || r.table != 0 || r.idx < 2 || r.Phase == 0 || Db(Truth(r.Qrg)) > -20)
            return;
        const MarkerReading live = ReadAt(s, s.Livestable, r.Qrg, kS12);
        if (live.found && live.db > -3) {  // a thru where the filter blocks
            saved = true;
            EXPECT_TRUE(SaveLiveTouchstone(path, "Measurement", s, error)) << error;
        }
    });
    p.m->VnaMount("THRU");
    ASSERT_TRUE(WaitUntil([&] { return saved; }, 60000)) << "the thru never showed";

    const std::vector<std::string> lines = Lines(path);
    ASSERT_EQ(lines.size(), 5u + 101u);
    EXPECT_EQ(lines[0], "! Tavrel 13 S Parameter messurement result");
    EXPECT_EQ(lines[1], "! Measurement");
    EXPECT_EQ(lines[2], "! Measured on these points (each its last complete sweep): S12");
    EXPECT_EQ(lines[3],
              "! Not measured on these points, written as magnitude 0 and angle 0: S11 S21 S22");
    EXPECT_EQ(lines[4], "# MHz S MA R 50");
    ASSERT_EQ(reported.size(), 101u);
    std::set<int32_t> written;
    int compared = 0;
    for (size_t i = 5; i < lines.size(); ++i) {
        std::istringstream in(lines[i]);
        double mhz = 0;
        std::array<double, 8> v{};
        in >> mhz;
        for (double& x : v)
            in >> x;
        ASSERT_TRUE(in && in.eof()) << lines[i];
        const int32_t f = static_cast<int32_t>(std::lround(mhz * 1e7));
        written.insert(f);
        for (int k : {0, 1, 3})
            EXPECT_TRUE(v[2 * k] == 0 && v[2 * k + 1] == 0) << lines[i];
        const Cplx got = std::polar(v[2 * kS12], v[2 * kS12 + 1] * M_PI / 180);
        const Cplx t = Truth(f);
        if (Db(t) > -40) {
            ++compared;
            EXPECT_NEAR(Db(got), Db(t), 0.5) << lines[i];
            EXPECT_LT(std::abs(std::arg(got / t)) * 180 / M_PI, 5.0) << lines[i];
        } else {
            EXPECT_LT(Db(got), -20) << "a value of the unfinished sweep: " << lines[i];
        }
    }
    EXPECT_EQ(written, reported) << "the file's points are the points the server swept";
    EXPECT_GT(compared, 10);
}

} // namespace
