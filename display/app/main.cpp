// tavrel13: the display program of the VNA suite. With --batch it runs the
// start-up and a measurement without windows and writes a Touchstone file.

#include "display/app/batch_calibrate.h"
#include "display/app/batch_run.h"
#include "display/app/calibration.h"
#include "display/app/calibration_windows.h"
#include "display/app/diagnostic_dump.h"
#include "display/app/master_session.h"
#include "display/app/master_window.h"
#include "display/app/work_dir.h"
#include "display/calib/calib_dump.h"
#include "display/calib/calib_table.h"
#include "display/graph/lasting_settings.h"
#include "display/measure/measure_state.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>
#include <memory>

namespace {

// Everything the command line gave; when error is set, main reports it and uses none of the rest.
struct Parsed {
    bool batch = false;
    bool makeCal = false;
    bool dump = false;
    BatchOptions batchOptions;
    CalibrateOptions calOptions;
    StartOptions start;
    bool ownWorkDir = false; ///< --work-dir given: start.workDir is to be made ready
    QString error;
};

// Declares every option with its default, parses, and fills the batch, calibration and start
// options. Checks keep going after a failure and a later one usually replaces an earlier message,
// so the reported error is the last one set. --help and --version print and end the process here
// with status 0.
Parsed Parse(const QStringList& arguments) {
    QCommandLineParser p;
    p.setApplicationDescription(
        "tavrel13, the display program of the VNA suite.\n"
        "Without --batch it opens the main window, starts the server brindlev1 and shows\n"
        "the measurement live. With --batch it measures without windows and writes a\n"
        "Touchstone file (progress on the error stream; exit status 0 on success, 2 bad\n"
        "option or unusable key file, 3 server not found or ended, 4 link not up in time,\n"
        "5 no complete sweep, 6 file not written). With --remote-server it starts no server\n"
        "but waits for one started on another machine with brindlev1 --display.\n"
        "The configuration tavrel.Cfg and the calibration Master.cd are read from the\n"
        "current directory, or from the folder of --work-dir.");
    p.addHelpOption();
    p.addVersionOption();
    const QCommandLineOption batch("batch", "Measure without windows and write a file.");
    const QCommandLineOption start("start", "Start frequency (1M, 500K).", "F", "1M");
    const QCommandLineOption end("end", "End frequency (60M).", "F", "60M");
    const QCommandLineOption points("points", "Frequency steps: 50, 100, 200 or 400.", "N", "100");
    const QCommandLineOption speed("speed", "Converter speed 0..3.", "S", "0");
    const QCommandLineOption time("time", "Settling time: 1, 2, 4, 8, 10, 15, 20.", "T", "20");
    const QCommandLineOption measure("measure", "S11, S21, S12, S22 or all.", "S", "S21");
    const QCommandLineOption cal("cal", "Calibration file instead of the default one.", "FILE");
    const QCommandLineOption sweeps("sweeps", "Complete sweeps to take; the last is written.",
                                    "N", "1");
    const QCommandLineOption out("out", "Touchstone file to write.", "FILE", "measurement.s2p");
    const QCommandLineOption plot("plot", "With --batch: also draw the frequency graph of the "
                                          "measurement into FILE (.png, .svg or .pdf).",
                                  "FILE");
    const QCommandLineOption smith("smith", "With --batch: also draw the Smith chart of the "
                                            "measurement into FILE (.png, .svg or .pdf): reflection "
                                            "on the Smith grid, transmission on polar rings.",
                                   "FILE");
    const QCommandLineOption plotSize("plot-size", "Size of the --plot and --smith pictures in pixels.", "WxH",
                                      "1200x800");
    const QCommandLineOption linkTimeout(
        "link-timeout", "Seconds to wait for the link (default 15; 60 for a remote server).",
        "S");
    const QCommandLineOption remoteServer(
        "remote-server",
        "The server runs on another machine (brindlev1 --display THIS-HOST[:PORT] --key FILE): "
        "start none here, listen on every interface for it with the link key, and wait for it "
        "(also RemoteServer=YES in tavrel.Cfg).");
    const QCommandLineOption key("key",
                                 "The link key file (made by brindlev1 --make-key FILE; only "
                                 "you may read it); wins over KeyFile= in tavrel.Cfg. Needed "
                                 "whenever other machines may connect.",
                                 "FILE");
    const QCommandLineOption replaceServer(
        "replace-server",
        "A second server that connects while one is connected replaces it (both are told). "
        "Without it the first stays and the second is refused.");
    const QCommandLineOption sweepTimeout("sweep-timeout",
                                          "Deadline of each sweep in seconds: a server that "
                                          "stops answering is given up after it, however many "
                                          "--sweeps (default: from the speed, time and points).",
                                          "S", "0");
    const QCommandLineOption server("server", "The server program (default: brindlev1 beside "
                                              "this program, then in the current directory).",
                                    "PATH");
    const QCommandLineOption driver("driver", "Server port driver: sim, ppdev[:DEVICE], direct "
                                              "(default: from tavrel.Cfg).",
                                    "D");
    const QCommandLineOption dut("dut", "Simulated device: a name or a Touchstone file.", "DUT");
    const QCommandLineOption virtualTime("virtual-time", "Simulated analyser in virtual time.");
    const QCommandLineOption seed("seed", "Noise seed of the simulated analyser.", "N");
    const QCommandLineOption noise("noise", "Noise of the simulated analyser: on or off.",
                                   "on|off");
    const QCommandLineOption trace("trace",
                                   "Write the server's port trace to FILE, a new file (an "
                                   "existing one is not overwritten); a trace that cannot be "
                                   "written ends the batch with exit status 6.",
                                   "FILE");
    const QCommandLineOption simFault(
        "sim-fault",
        "A fault of the simulated analyser, passed to the server: dead (the converter never "
        "becomes ready), unplugged (every status read gives 0xFF) or stuck-busy (the ready "
        "line stays busy).",
        "FAULT");
    const QCommandLineOption makeCal("make-cal",
                                     "With --batch: calibrate the simulated analyser and write "
                                     "the calibration data file FILE instead of measuring (a "
                                     "FILE it replaces is kept as FILE.bak).",
                                     "FILE");
    const QCommandLineOption control("cc", "With --make-cal: the calibration control file.",
                                     "FILE", "MastCalib.CC");
    const QCommandLineOption calSpeeds("cal-speeds", "With --make-cal: the speeds to calibrate.",
                                       "LIST", "0,1,2,3");
    const QCommandLineOption dump("dump", "With --batch: write the diagnostic dump \"Tavrel13 "
                                          "Dumpfile.txt\" into the current directory at the end.");
    const QCommandLineOption calTitle("cal-title", "With --make-cal: the calibration's title.",
                                      "TEXT", "Simulated analyser");
    const QCommandLineOption workDir(
        "work-dir",
        "Work in DIR, or, when DIR is left out, in " + DefaultWorkDir() +
            ": created on first use with the shipped configuration and calibration; files "
            "there are never overwritten; relative file names are taken in DIR. Without the "
            "option the program works in the current directory.",
        "DIR");
    p.addOptions({workDir, batch, start, end, points, speed, time, measure, cal, sweeps, out, plot,
                  smith, plotSize, linkTimeout, remoteServer, key, replaceServer, sweepTimeout, server, driver,
                  dut, virtualTime,
                  seed, noise, trace, simFault, makeCal, control, calSpeeds, calTitle, dump});

    Parsed r;
    // Unknown options or missing values end parsing at once; nothing else is filled.
    if (!p.parse(arguments)) {
        r.error = p.errorText();
        return r;
    }
    if (p.isSet("help")) {
        std::fputs(qPrintable(p.helpText()), stdout);
        std::exit(0);
    }
    if (p.isSet("version")) {
        std::printf("tavrel13 %s\n", qPrintable(QCoreApplication::applicationVersion()));
        std::exit(0);
    }
    // The program takes no positional arguments, so any leftover word is an error.
    if (!p.positionalArguments().isEmpty()) {
        r.error = "unexpected argument " + p.positionalArguments().first();
        return r;
    }
    r.batch = p.isSet(batch);
    auto number = [&](const QCommandLineOption& o, double& v) {
        bool ok = false;
        v = p.value(o).toDouble(&ok);
        if (!ok)
            r.error = "--" + o.names().first() + " needs a number, not " + p.value(o);
    };
    double d = 0;
    BatchOptions& b = r.batchOptions;
    b.start = p.value(start);
    b.end = p.value(end);
    // The comma operator runs the conversion first and then stores the truncated value: "--points
    // 100.7" gives 100, "--points abc" gives 0 with an error.
    number(points, d), b.points = static_cast<int>(d);
    number(speed, d), b.speed = static_cast<int>(d);
    number(time, d), b.time = static_cast<int>(d);
    number(sweeps, d), b.sweeps = static_cast<int>(d);
    // Only a given --link-timeout is read; otherwise the value BatchOptions starts with stays.
    if (p.isSet(linkTimeout)) {
        number(linkTimeout, b.linkTimeout);
        if (r.error.isEmpty() && b.linkTimeout <= 0)
            r.error = "--link-timeout needs a number of seconds above 0";
    }
    // Always read, since its default "0" is a valid number; the help text gives 0 as the sign for
    // a deadline worked out from speed, time and points.
    number(sweepTimeout, b.sweepTimeout);
    b.measure = p.value(measure);
    b.out = p.value(out);
    b.plot = p.value(plot);
    b.smith = p.value(smith);
    b.plotSize = p.value(plotSize);

    StartOptions& s = r.start;
    r.ownWorkDir = p.isSet(workDir);
    // No option: the current directory. --work-dir with no folder, which WithOptionalWorkDir turns
    // into an empty value: DefaultWorkDir(). A folder: made absolute against the current
    // directory, before main changes into it.
    s.workDir = !r.ownWorkDir               ? QDir::currentPath()
                : p.value(workDir).isEmpty() ? DefaultWorkDir()
                                             : QDir(p.value(workDir)).absolutePath();
    s.programDir = QCoreApplication::applicationDirPath();
    s.serverPath = p.value(server);
    s.calFile = p.value(cal);
    s.remoteServer = p.isSet(remoteServer);
    s.keyFile = p.value(key);
    s.replaceServer = p.isSet(replaceServer);
    // Driver and simulator options are passed on to the server under the same names, in this fixed
    // order.
    if (p.isSet(driver))
        s.serverOptions << "--driver" << p.value(driver);
    if (p.isSet(dut))
        s.serverOptions << "--dut" << p.value(dut);
    if (p.isSet(virtualTime))
        s.serverOptions << "--virtual-time";
    if (p.isSet(seed))
        s.serverOptions << "--seed" << p.value(seed);
    if (p.isSet(noise))
        s.serverOptions << "--noise" << p.value(noise);
    if (p.isSet(trace))
        s.serverOptions << "--trace" << p.value(trace);
    if (p.isSet(simFault)) {
        const QString fault = p.value(simFault);
        // An unknown fault is recorded as an error but still appended; main stops on the error
        // before any server starts.
        if (fault != "dead" && fault != "unplugged" && fault != "stuck-busy")
            r.error = "--sim-fault takes dead, unplugged or stuck-busy, not " + fault;
        s.serverOptions << "--sim-fault" << fault;
    }
    s.serverWindow = !r.batch;
    // Assigned only after all server options are in, so the batch run gets them; c.start_ below is
    // set from the same finished s.
    b.start_ = s;

    r.makeCal = p.isSet(makeCal);
    r.dump = p.isSet(dump);
    // Both checks may set the error; with --dump and --make-cal but no --batch the --make-cal
    // message is the one reported.
    if (r.dump && !r.batch)
        r.error = "--dump goes with --batch (the window has its Dump button)";
    if (r.makeCal && !r.batch)
        r.error = "--make-cal goes with --batch";
    CalibrateOptions& c = r.calOptions;
    c.out = p.value(makeCal);
    c.controlFile = p.value(control);
    c.title = p.value(calTitle);
    c.linkTimeout = b.linkTimeout;
    c.stepTimeout = b.sweepTimeout;
    // The list replaces whatever speeds CalibrateOptions starts with: "0, 2" gives {0, 2}, "1,,3"
    // gives {1, 3} as empty parts are skipped, and "4" stops with an error.
    c.speeds.clear();
    for (const QString& part : p.value(calSpeeds).split(',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int v = part.trimmed().toInt(&ok);
        if (!ok || v < 0 || v > 3) {
            r.error = "--cal-speeds takes speeds 0..3 separated by commas";
            break;
        }
        c.speeds.push_back(static_cast<int16_t>(v));
    }
    c.start_ = s;
    return r;
}

// "--work-dir" takes its folder only when one follows: "--work-dir --batch"
// is the option without a folder (the program takes no other arguments).
QStringList WithOptionalWorkDir(QStringList arguments) {
    // Starts at 1 to pass over the program name. "tavrel13 --work-dir --batch" turns the second
    // word into "--work-dir=", which the parser reads as the option with an empty value;
    // "--work-dir D --batch" is left as it is. The option is declared with a value, so without
    // this it would take "--batch" as its folder.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        if ((a == "--work-dir" || a == "-work-dir") &&
            (i + 1 == arguments.size() || arguments.at(i + 1).startsWith('-')))
            arguments[i] = "--work-dir=";
    }
    return arguments;
}

// Reads the raw arguments before any application exists, since the kind of application depends on
// them; help and version count as batch so they work without a display.
bool WantsBatch(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--batch" || a == "-batch" || a == "--help" || a == "-h" || a == "--version" ||
            a == "-v")
            return true;
    }
    return false;
}

/// A batch that draws a picture (--plot, --smith) needs fonts: a GUI application on
/// the offscreen platform, so it still runs without a display.
bool WantsPicture(int argc, char** argv) {
    // A prefix test, so "--plot=FILE", "--plot-size" and "--smith=FILE" count as well.
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]).startsWith("--plot") || QByteArray(argv[i]).startsWith("--smith"))
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv) {
    // The batch mode and the help need no display.
    std::unique_ptr<QCoreApplication> app;
    if (WantsBatch(argc, argv) && WantsPicture(argc, argv)) {
        // The platform has to be chosen before the QGuiApplication is made, since Qt picks it
        // while constructing the application.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else if (WantsBatch(argc, argv)) {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    else {
        // Only the window mode makes a QApplication, which widgets require.
        app = std::make_unique<QApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName("tavrel13");
    QCoreApplication::setApplicationVersion(VNA_VERSION);

    QTextStream err(stderr);
    // Parsing comes after the version is set, because --version prints it from the application.
    const Parsed parsed = Parse(WithOptionalWorkDir(QCoreApplication::arguments()));
    if (!parsed.error.isEmpty()) {
        err << "tavrel13: " << parsed.error << " (see --help)\n";
        // A bad option ends the program with kBatchUsage in the window mode too.
        return kBatchUsage;
    }
    // Only an explicit --work-dir prepares a folder; otherwise the current directory is used as it
    // is.
    if (parsed.ownWorkDir) {
        const QString dir = parsed.start.workDir;
        const QString data = ShippedDataDir(QCoreApplication::applicationDirPath());
        QStringList copied;
        // PrepareWorkDir lists in copied the files it put there; a non-empty result is the problem
        // text.
        QString problem = PrepareWorkDir(dir, data, &copied);
        // Changing into the folder makes the relative names tavrel.Cfg and Master.cd, and relative
        // file options, resolve there.
        if (problem.isEmpty() && !QDir::setCurrent(dir))
            problem = "cannot change into the working directory " + dir;
        if (!problem.isEmpty()) {
            err << "tavrel13: " << problem << "\n";
            return kBatchUsage;
        }
        // The user is told what was copied, or warned when there were no shipped files and the
        // folder has no configuration yet.
        if (!copied.isEmpty())
            err << "tavrel13: " << dir << " made ready with " << copied.join(", ") << " from "
                << data << "\n";
        else if (data.isEmpty() && !QFileInfo::exists(QDir(dir).filePath("tavrel.Cfg")))
            err << "tavrel13: no shipped defaults found to put into " << dir << "\n";
        // Flushed so these lines come before any later output of the run.
        err.flush();
    }

    // The program's state: one object, handed to everything by reference.
    auto state = std::make_unique<MeasureState>();
    // state and cal are declared before session, which is built on references to them, so they are
    // destroyed after it.
    auto cal = std::make_unique<CalibTable>();
    MasterSession session(*state, *cal);
    Calibration calibration(session);  // the session's calibration window

    if (parsed.batch) {
        // BatchView, built on the error stream, takes the main window's place in the session for
        // the batch run.
        BatchView view(err);
        session.setMainWindow(&view);
        int rc;
        if (parsed.makeCal) {
            BatchCalibrate calibrate(session, calibration, parsed.calOptions, err);
            rc = calibrate.Run();
        } else {
            BatchRun run(session, parsed.batchOptions, err);
            rc = run.Run();
        }
        // The dump is written after the run whatever its result; a failed dump turns a success
        // into kBatchWrite but leaves an earlier failure code in place.
        if (parsed.dump) {
            const QString e =
                WriteDiagnosticDump(session, calibration.procedure(), parsed.start.workDir);
            if (!e.isEmpty()) {
                err << "tavrel13: the diagnostic dump was not written: " << e << "\n";
                if (rc == kBatchOk)
                    rc = kBatchWrite;
            } else {
                err << "tavrel13: diagnostic dump written to " << kDumpFileName << "\n";
            }
        }
        // The session is shut down and detached from the view before the view is destroyed at the
        // end of this block.
        session.Shutdown();
        session.setMainWindow(nullptr);
        return rc;
    }

    // The options reach the session before Startup uses them.
    session.setOptions(parsed.start);
    Master master(session);  // registers itself and its child windows
    CalibrationWindows calibWindows(master, session, calibration);
    master.show();
    // A failed start-up is shown through master.Status and the window keeps running.
    if (!session.Startup()) {
        master.Status(session.lastError());
    }
    // The AfterStartup calls run whether start-up worked or not, and the saved settings are
    // restored after them.
    master.AfterStartup();
    calibWindows.AfterStartup();
    master.RestoreSettings(LastingSettingsFile());
    const int rc = app->exec();
    // Shutdown runs once the event loop returns, before master and the other locals are destroyed.
    session.Shutdown();
    return rc;
}
