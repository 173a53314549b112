// Calibrating the simulated analyser end to end: in the calibration window
// (the main window offscreen, the real brindlev1 in virtual time, buttons
// pressed by the test) and with tavrel13 --batch --make-cal, with the
// switch at two speeds; measurements made with the saved calibration in a
// new run match the simulated devices' exact S-parameters. With
// VNA_SHOT_DIR set (and a display) the window is photographed at a prompt
// and during a step.
#include "display/app/calibration.h"
#include "tests/batch_rig.h"
#include "tests/qt_app.h"
#include "display/app/calibration_windows.h"
#include "display/app/master_session.h"
#include "display/app/master_window.h"
#include "display/calib/calib_win.h"
#include "display/sfile/touchstone_reader.h"
#include "sim/devices.h"
#include "tests/display/calib/sim_compare.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Runs the event loop (at full speed, as the program's own loop does) until
// `done` holds or the time is up.
bool WaitUntil(const std::function<bool()>& done, int ms) {
    // Checked once before any loop is built, so a condition that already holds returns at once
    // without spinning an event loop.
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll, limit;
    // The poll timer checks every 5 ms from inside the loop, and the loop quits only once done
    // holds, so the code under test runs its own timers and slots between checks.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    // The single-shot limit ends the loop after ms milliseconds whether or not the condition held;
    // the final done() call then reports it, so a timeout returns false.
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start(5);
    limit.setSingleShot(true);
    limit.start(ms);
    loop.exec();
    return done();
}

void Shot(const QString& name) {
    // Screenshots are optional: when VNA_SHOT_DIR is unset or empty the function returns and the
    // test runs unchanged.
    const QByteArray dir = qgetenv("VNA_SHOT_DIR");
    if (dir.isEmpty())
        return;
    // Pending events such as paints are handled first, so the shot shows the window as it is now.
    QCoreApplication::processEvents();
    // Runs the external import tool to grab the whole root window into the shot directory; its
    // exit status is ignored, so a failed grab does not fail the test.
    QProcess::execute("import", {"-window", "root", QDir(dir).filePath(name)});
}

// A batch rig that runs in virtual time with a 300 s timeout and carries its own control file
// instead of the shipped one.
struct Bench : BatchRig {
    Bench() {
        fixedArgs = {"--virtual-time"};
        timeoutMs = 300000;
        Ship({"tavrel.Cfg"});
        // Not the shipped control file: 60 frequencies of our own after the
        // reference entry, with their own settling time.
        QFile cc(dir.filePath("Bench.CC"));
        // The file uses CRLF line ends: a T title line, W=10, the +400000 reference entry, then 60
        // frequencies from LogCalQrg; the batch test expects 1 + 60 = 61 entries and settling time
        // 10 from it.
        EXPECT_TRUE(cc.open(QIODevice::WriteOnly));
        cc.write("TBench calibration, 60 points\r\nW=10\r\n+400000\r\n");
        for (int n = 0; n < 60; ++n)
            cc.write("+" + QByteArray::number(LogCalQrg(n, 60)) + "\r\n");
    }
    /// Measures `device` with `calFile` at `speed` and compares S-parameter
    /// s (0 S11, 1 S21) with the exact values.
    void MeasureAndCompare(const QString& calFile, const char* device, int s, int speed) {
        // The output is named after device and speed, e.g. att10_0.s2p, so the two measurements in
        // one test write separate files.
        const QString out = QString("%1_%2.s2p").arg(device).arg(speed);
        // From 1M to 60M with 50 points the written file must hold 51 rows, which the header check
        // below requires.
        Run({"--cal", calFile, "--dut", device, "--measure", s == 0 ? "S11" : "S21", "--speed",
             QString::number(speed), "--start", "1M", "--end", "60M", "--points", "50", "--out",
             out});
        ASSERT_EQ(exitCode, 0) << errors.toStdString();
        auto table = std::make_unique<SdataTable>();
        SdataHeadRec head;
        const TouchstoneStatus st = ReadTouchstone(dir.filePath(out).toStdString(), *table, head);
        ASSERT_TRUE(st.ok) << st.message;
        ASSERT_EQ(head.Length, 51);
        std::string err;
        const auto dut = sim::MakeDevice(device, err);
        ASSERT_TRUE(dut) << err;
        WorstError w;
        for (int i = 0; i < head.Length; ++i) {
            const SdataPoint& p = (*table)[static_cast<size_t>(i)];
            // The stored Qrg is divided by 10 to give the frequency that the simulated device's S
            // takes, so each reading is compared at its own point.
            const sim::SMatrix truth = dut->S(p.Qrg / 10.0);
            // s picks both the measured column of p.S and the matching element of the exact
            // matrix; WorstError keeps the largest deviation together with its frequency.
            w.Add(p.S[static_cast<size_t>(s)].RI, s == 0 ? truth.s11 : truth.s21, p.Qrg);
        }
        w.Print(QString("%1 S%2 speed %3").arg(device).arg(s == 0 ? 11 : 21).arg(speed)
                    .toStdString());
        // Every one of the 51 points must count as strong, and the worst errors there must stay
        // under 0.05 dB and 0.5 degree.
        EXPECT_EQ(w.strongCount, 51);
        EXPECT_LT(w.strongDb, 0.05) << device << " speed " << speed;
        EXPECT_LT(w.strongDeg, 0.5) << device << " speed " << speed;
    }
};

} // namespace

// Builds bench.cd in batch mode from Bench.CC at speeds 0 and 2 with a dump, then measures with it
// in new runs.
TEST(CalibSystem, BatchCalibrationWithAnotherControlFileMeasuresTrue) {
    Bench b;
    b.Run({"--make-cal", "bench.cd", "--cc", "Bench.CC", "--cal-speeds", "0,2", "--dump"});
    ASSERT_EQ(b.exitCode, 0) << b.errors.toStdString();
    // The summary on stderr confirms that Bench.CC, not the shipped file, was read: 61 entries,
    // settling time 10, 17 steps.
    EXPECT_TRUE(b.errors.contains("61 calibration entries from Bench.CC, settling time 10, 17 "
                                  "steps"))
        << b.errors.toStdString();
    QFile dump(b.dir.filePath("Tavrel13 Dumpfile.txt"));
    ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
    const QByteArray text = dump.readAll();
    // The dump must show the plan at speed 2, the last of the two speeds, and calibration switched
    // off when it was written.
    EXPECT_TRUE(text.contains("Sort W. Switch SWAP Speed= 2")) << "the plan last used";
    EXPECT_TRUE(text.contains("\r\nCalibrationOn=False\r\n"));
    ASSERT_TRUE(QFile::exists(b.dir.filePath("bench.cd")));
    // att10 checks S21 at speed 0 and cable checks S11 at speed 2, so each calibrated speed is
    // used once.
    b.MeasureAndCompare("bench.cd", "att10", 1, 0);
    b.MeasureAndCompare("bench.cd", "cable", 0, 2);
}


// Runs the same calibration through the window, with the real server in virtual time, saves it and
// measures with it in new batch runs.
TEST(CalibSystem, WindowCalibrationSavedAndUsedInANewRun) {
    App();
    Bench b;
    QFile::copy(VNA_SOURCE_DIR "/data/MastCalib.CC", b.dir.filePath("MastCalib.CC"));
    qputenv("XDG_RUNTIME_DIR", b.Env().value("XDG_RUNTIME_DIR").toLocal8Bit());
    // State and table are declared before the session and the objects that use them, so they are
    // destroyed after them.
    auto state = std::make_unique<MeasureState>();
    auto cal = std::make_unique<CalibTable>();
    MasterSession session(*state, *cal);
    Calibration calibration(session);
    StartOptions o;
    o.workDir = b.dir.path();
    o.serverPath = BRINDLEV1_PATH;
    o.serverOptions = {"--virtual-time"};
    o.serverWindow = false;
    session.setOptions(o);
    Master master(session);
    master.setModalMessages(false);
    CalibrationWindows windows(master, session, calibration);
    master.resize(1000, 700);
    master.show();
    // Startup must succeed before the master's and the windows' AfterStartup; the link comes up
    // later, hence the 20 s wait.
    ASSERT_TRUE(session.Startup()) << session.lastError().toStdString();
    master.AfterStartup();
    windows.AfterStartup();
    ASSERT_TRUE(WaitUntil([&] { return session.linkUp(); }, 20000)) << "the link did not come up";

    // The dump of the state after start-up, written whole each time.
    auto* dump = master.findChild<QPushButton*>("DUMDUM");
    ASSERT_TRUE(dump && dump->isEnabled());
    const QString dumpFile = b.dir.filePath("Tavrel13 Dumpfile.txt");
    dump->click();
    QFile f(dumpFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray first = f.readAll();
    f.close();
    for (const char* line : {"\r\nVnaScanSize=100\r\n", "\r\nFilterTime=20\r\n",
                             "\r\nSmessure=1\r\n", "\r\nScaleInitDone=True\r\n",
                             "\r\n*** Sdata ****\r\n", "\r\nLast Used Calibration Plan\r\n"})
        EXPECT_TRUE(first.contains(line)) << line;
    // Every newline in the dump belongs to a CRLF pair.
    EXPECT_EQ(first.count('\n'), first.count("\r\n"));
    // A second click rewrites the file instead of appending, so the "Revision " header appears
    // once.
    dump->click();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().count("Revision "), 1);
    f.close();

    CalibWin* w = windows.calibWin();
    auto* menu = master.findChild<QAction*>("MenuCal");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isEnabled());
    // The menu action mirrors visibility: one trigger hides the window and unchecks it, the next
    // shows and checks it.
    EXPECT_TRUE(menu->isChecked());  // shown at start-up
    menu->trigger();
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(menu->isChecked());
    menu->trigger();
    ASSERT_TRUE(w->isVisible());
    EXPECT_TRUE(menu->isChecked());
    // Where the screenshots see it whole.
    QWidget* sub = w->parentWidget();
    QWidget* area = sub->parentWidget();
    sub->setGeometry(area->width() - 380, 0, 380, std::min(area->height(), 520));
    sub->raise();

    auto box = [&](const char* name) { return w->findChild<QCheckBox*>(name); };
    EXPECT_TRUE(box("AutoMount")->isChecked());  // the configuration's driver is SIM
    box("S_Swi_Cal")->setChecked(true);
    box("RefCal")->setChecked(true);
    for (int i = 0; i < 4; ++i)
        box(qPrintable(QString("Sped_%1").arg(i)))->setChecked(i == 0 || i == 2);
    auto* done = w->findChild<QPushButton*>("CalibDone");
    auto* message = w->findChild<QLabel*>("CalibMessage");
    auto* progress = w->findChild<QProgressBar*>("CalProgress");
    QElapsedTimer dbg;
    dbg.start();
    int rows = 0;
    // Tracing only with VNA_DEBUG_LINK set: each command except those starting 0004 is printed
    // with elapsed ms and the rows seen so far.
    if (qEnvironmentVariableIsSet("VNA_DEBUG_LINK")) {
        QObject::connect(&session, &MasterSession::CommandText, [&](const QByteArray& t) {
            if (!t.startsWith("0004"))
                std::printf("%7lld cmd %s (rows %d)\n", dbg.elapsed(), t.constData(), rows);
        });
        QObject::connect(&session, &MasterSession::RecordArriving,
                         [&](const VnaDataRec&) { ++rows; });
        QObject::connect(&session, &MasterSession::ScanEnded, [&] {
            std::printf("%7lld end of scan (rows %d)\n", dbg.elapsed(), rows);
        });
    }
    w->findChild<QPushButton*>("RedoGlobal")->click();

    QStringList prompts;
    bool shotStep = false;
    QElapsedTimer clock;
    clock.start();
    const QString ended = "Calibration ended - save or close window";
    while (message->text() != ended) {
        // Wakes for a prompt (Done shown), the end message, or, before the step shot is taken, a
        // bar past 8; 60 s without any of these fails with the current message.
        ASSERT_TRUE(WaitUntil([&] { return done->isVisible() || message->text() == ended ||
                                           (!shotStep && progress->value() > 8); },
                              60000))
            << "stuck at " << message->text().toStdString();
        // The mid-step photograph is taken once; continue waits again without clicking.
        if (!shotStep && progress->value() > 8 && !done->isVisible()) {
            Shot("calib_step.png");
            shotStep = true;
            continue;
        }
        if (done->isVisible()) {
            prompts << message->text();
            std::printf("prompt \"%s\" after %.1f s\n", qPrintable(message->text()),
                        clock.elapsed() / 1000.0);
            if (prompts.size() == 2)
                Shot("calib_prompt.png");
            // Waits 300 ms while the event loop keeps running, then answers the prompt.
            WaitUntil([] { return false; }, 300);  // a user takes a moment
            done->click();
        }
    }
    std::printf("plan ended after %.1f s\n", clock.elapsed() / 1000.0);
    // Exactly four prompts, in this order, for the plan with switch and reflection calibration
    // ticked.
    EXPECT_EQ(prompts, (QStringList{"Mount Thru Cable", "Leave Detector open",
                                    "Leave Ports Open", "Short Ports"}));
    EXPECT_TRUE(calibration.procedure().planEnded());
    EXPECT_EQ(state->SwitchOption, " Switch ");
    // The last step's bar ends full; the calibration made is the one in use.
    EXPECT_EQ(progress->value(), progress->maximum());
    EXPECT_TRUE(state->CalMastData);

    // The file chooser is replaced so no dialog opens; it requires save mode and returns
    // window.cd.
    w->setFileChooser([&](const QString&, const QString&, bool save, const QString&) {
        EXPECT_TRUE(save);
        return b.dir.filePath("window.cd");
    });
    w->findChild<QPushButton*>("CalSav")->click();
    ASSERT_TRUE(QFile::exists(b.dir.filePath("window.cd")));
    EXPECT_EQ(w->findChild<QLabel*>("CalMastFile")->text(), "window.cd");
    EXPECT_EQ(master.findChild<QLabel*>("StatusText")->text(), "Calibration window.cd saved");
    // The session is shut down before the batch runs, which measure in processes of their own.
    session.Shutdown();

    // A new run measures with it.
    b.MeasureAndCompare("window.cd", "att10", 1, 0);
    b.MeasureAndCompare("window.cd", "cable", 0, 2);
}
