// What the batch mode writes and how long it waits, with the real programs:
// a deadline for each sweep, a port trace that is always a new file, a full
// disk that ends the batch with exit 6 and the system's reason, and the
// calibration --make-cal replaces kept beside it.
#include "tests/batch_rig.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/types.h>

namespace {

QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

void Put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A small file system of its own at `path`, filled to the last byte. Mounting
// needs root (as in CI); elsewhere `why` says what stood in the way.
struct FullDisk {
    QString path, why;
    bool mounted = false;
    explicit FullDisk(const QString& at) : path(at) {
        QDir().mkpath(at);
        QProcess m;
        m.setProcessChannelMode(QProcess::MergedChannels);
        m.start("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", at});
        mounted = m.waitForFinished(10000) && m.exitStatus() == QProcess::NormalExit &&
                  m.exitCode() == 0;
        if (!mounted) {
            why = "cannot mount a small tmpfs (needs root): " + QString(m.readAll()).trimmed() +
                  m.errorString();
            return;
        }
        QFile filler(at + "/filler");
        filler.open(QIODevice::WriteOnly);
        const QByteArray block(1024, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    ~FullDisk() {
        if (mounted)
            QProcess::execute("umount", {"-l", path});
    }
};

// The first child process of `parent` (the server the display started).
pid_t ChildOf(pid_t parent) {
    QFile f(QString("/proc/%1/task/%1/children").arg(parent));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    return pid_t(QString(f.readAll()).section(' ', 0, 0).toInt());
}

} // namespace

TEST(BatchFiles, SweepTimeoutIsTheDeadlineOfEachSweep) {
    // A server that hangs after its second sweep (stopped by a signal): the
    // batch asked for 1000 sweeps gives up one sweep's deadline later, not
    // after 1000 of them.
    BatchRig b;
    b.Ship();
    QProcess display;
    display.setProcessEnvironment(b.Env());
    display.setWorkingDirectory(b.dir.path());
    display.setReadChannel(QProcess::StandardError);
    display.start(TAVREL13_PATH, {"--batch", "--server", BRINDLEV1_PATH, "--virtual-time",
                                  "--points", "50", "--sweeps", "1000", "--sweep-timeout", "2"});
    ASSERT_TRUE(display.waitForStarted(10000));
    QString errors;
    while (!errors.contains("S21 sweep 2/1000") && display.waitForReadyRead(30000))
        errors += display.readAllStandardError();
    ASSERT_TRUE(errors.contains("S21 sweep 2/1000")) << errors.toStdString();
    const pid_t server = ChildOf(pid_t(display.processId()));
    ASSERT_GT(server, 0);
    ASSERT_EQ(::kill(server, SIGSTOP), 0);
    const bool ended = display.waitForFinished(60000);
    ::kill(server, SIGCONT);
    if (!ended) {
        display.kill();
        display.waitForFinished();
    }
    ASSERT_TRUE(ended) << "still waiting for the hung server";
    errors += display.readAllStandardError();
    EXPECT_EQ(display.exitCode(), 5) << errors.toStdString();
    EXPECT_TRUE(errors.contains("no complete sweep of S21 arrived in time")) << errors.toStdString();
}

TEST(BatchFiles, ThePortTraceIsANewFileAndAFullDiskEndsTheBatch) {
    BatchRig b;
    b.Ship();
    const QStringList sweep{"--virtual-time", "--points", "50"};
    // An existing file, and a link to one, are left alone: the server does
    // not start.
    Put(b.dir.filePath("old.trace"), "keep me\n");
    Put(b.dir.filePath("victim"), "keep me too\n");
    ASSERT_TRUE(QFile::link(b.dir.filePath("victim"), b.dir.filePath("link.trace")));
    for (const char* name : {"old.trace", "link.trace"}) {
        b.Run(sweep + QStringList{"--trace", name});
        EXPECT_EQ(b.exitCode, 3) << b.errors.toStdString();
        EXPECT_TRUE(b.errors.contains(QString("Cannot open %1: File exists").arg(name)))
            << b.errors.toStdString();
    }
    EXPECT_EQ(Bytes(b.dir.filePath("old.trace")), "keep me\n");
    EXPECT_EQ(Bytes(b.dir.filePath("victim")), "keep me too\n");
    EXPECT_TRUE(QFileInfo(b.dir.filePath("link.trace")).isSymLink());
    // A new name is written, line by line.
    b.Run(sweep + QStringList{"--trace", "new.trace"});
    ASSERT_EQ(b.exitCode, 0) << b.errors.toStdString();
    EXPECT_TRUE(Bytes(b.dir.filePath("new.trace")).startsWith("0 W "));

    FullDisk full(b.dir.filePath("full"));
    if (!full.mounted)
        GTEST_SKIP() << full.why.toStdString();
    // The trace fills the disk: the batch ends with 6 and the system's reason.
    b.Run(sweep + QStringList{"--trace", "full/t.trace", "--out", "m.s2p"});
    EXPECT_EQ(b.exitCode, 6) << b.errors.toStdString();
    EXPECT_TRUE(b.errors.contains("Cannot write the port trace full/t.trace: No space left on device"))
        << b.errors.toStdString();
    // So does the Touchstone file, and nothing half-written stays there.
    b.Run(sweep + QStringList{"--out", "full/m.s2p"});
    EXPECT_EQ(b.exitCode, 6) << b.errors.toStdString();
    EXPECT_TRUE(b.errors.contains("No space left on device")) << b.errors.toStdString();
    EXPECT_FALSE(b.errors.contains("Unknown error")) << b.errors.toStdString();
    EXPECT_FALSE(QFile::exists(b.dir.filePath("full/m.s2p")));
    b.Run(sweep + QStringList{"--plot", "full/m.png"});
    EXPECT_EQ(b.exitCode, 6) << b.errors.toStdString();
    EXPECT_TRUE(b.errors.contains("Cannot write full/m.png: No space left on device"))
        << b.errors.toStdString();
    EXPECT_FALSE(QFile::exists(b.dir.filePath("full/m.png")));
}

TEST(BatchFiles, MakeCalKeepsTheCalibrationItReplaces) {
    BatchRig b;
    b.Ship();
    Put(b.dir.filePath("Small.CC"), "T small\nW=1\n+400000\n+400000\n+100000000\n+300000000\n");
    const QByteArray old = Bytes(b.dir.filePath("Master.cd"));
    const QStringList args{"--virtual-time", "--make-cal", "Master.cd", "--cc", "Small.CC",
                           "--cal-speeds", "0"};
    b.Run(args);
    ASSERT_EQ(b.exitCode, 0) << b.errors.toStdString();
    EXPECT_TRUE(b.errors.contains("the calibration replaced in Master.cd is kept as Master.cd.bak"))
        << b.errors.toStdString();
    EXPECT_EQ(Bytes(b.dir.filePath("Master.cd.bak")), old);
    const QByteArray made = Bytes(b.dir.filePath("Master.cd"));
    EXPECT_NE(made, old);
    // Again: the copy is the one just replaced, not the first.
    b.Run(args);
    ASSERT_EQ(b.exitCode, 0) << b.errors.toStdString();
    EXPECT_EQ(Bytes(b.dir.filePath("Master.cd.bak")), made);
}
