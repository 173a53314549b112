// Another user of the same machine against the plain links, with the real
// programs: the test runs them as root and a small program (peer_attack)
// as the user nobody, as a stranger logged in beside us would. Each attack
// is refused, and a batch measurement running at the same time ends with
// its file written. Needs root and setpriv; skipped otherwise.
#include "tests/batch_rig.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <functional>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QStringList kAsNobody{"--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"};

QString NobodyUid() {
    const passwd* pw = ::getpwnam("nobody");
    return pw ? QString::number(pw->pw_uid) : QString();
}

// Why processes cannot be run as nobody here; empty when they can.
QString CannotRunAsNobody() {
    if (::geteuid() != 0)
        return "runs only as root (it starts a process as the user nobody)";
    if (NobodyUid().isEmpty())
        return "this machine has no user nobody";
    QProcess p;
    p.start("setpriv", kAsNobody + QStringList{PEER_ATTACK_PATH});
    if (!p.waitForFinished(10000) || p.exitCode() != 2)
        return "setpriv cannot run a program as nobody here: " +
               QString::fromLocal8Bit(p.readAllStandardError());
    return {};
}

#define SKIP_UNLESS_NOBODY_CAN_RUN()                                                          \
    if (const QString why = CannotRunAsNobody(); !why.isEmpty())                              \
    GTEST_SKIP() << why.toStdString()

/// peer_attack run as nobody to its end; the line it printed.
std::string Attack(const QStringList& args) {
    QProcess p;
    p.start("setpriv", kAsNobody + QStringList{PEER_ATTACK_PATH} + args);
    EXPECT_TRUE(p.waitForFinished(20000));
    return p.readAllStandardOutput().trimmed().toStdString();
}

quint16 FreePort() {
    QTcpServer probe;
    EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    return probe.serverPort();
}

mode_t ModeOf(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 07777;
}

/// A batch measurement of the simulated analyser, left running while the
/// test attacks its links.
struct Measurement : BatchRig {
    QProcess p;
    QString err;

    /// `link`: lines for tavrel.Cfg choosing the link.
    explicit Measurement(const QByteArray& link) {
        Ship();
        QFile cfg(dir.filePath("tavrel.Cfg"));
        EXPECT_TRUE(cfg.open(QIODevice::Append));
        cfg.write(link);
    }
    ~Measurement() {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(5000);
        }
    }
    void Start() {
        p.setProcessEnvironment(Env());
        p.setWorkingDirectory(dir.path());
        // In real time with the fastest rows: about 9 s, time for the attacks.
        p.start(TAVREL13_PATH, {"--batch", "--server", BRINDLEV1_PATH, "--noise", "off", "--dut",
                                "bpf10m7", "--measure", "S21", "--points", "50", "--speed", "3",
                                "--time", "1", "--sweeps", "4", "--out", "m.s2p"});
        ASSERT_TRUE(p.waitForStarted(10000));
    }
    QString Errors() {
        err += QString::fromLocal8Bit(p.readAllStandardError());
        return err;
    }
    bool WaitFor(const QString& text, int ms = 30000) {
        return WaitOn(p, [&] { return Errors().contains(text); }, ms);
    }
    /// Ends with status 0 and its file written.
    void ExpectWritten() {
        ASSERT_TRUE(p.waitForFinished(timeoutMs));
        Errors();
        EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
        EXPECT_TRUE(err.contains("wrote 51 points to m.s2p")) << err.toStdString();
        EXPECT_GT(QFileInfo(dir.filePath("m.s2p")).size(), 1000);
    }
};

} // namespace

TEST(OtherUser, AConnectionToThePlainTcpLinkIsRefusedAndTheMeasurementGoesOn) {
    SKIP_UNLESS_NOBODY_CAN_RUN();
    const quint16 port = FreePort();
    Measurement m("Protocol=TCPIP\nTCPIPPort=" + QByteArray::number(port) + "\n");
    m.Start();
    ASSERT_TRUE(m.WaitFor("waiting for the link")) << m.err.toStdString();
    // "99#" would end the measurement, had the display taken the connection
    // (or sent the server's commands to it).
    EXPECT_EQ(Attack({"tcp", QString::number(port), "99#"}), "closed 0");
    ASSERT_TRUE(m.WaitFor("Refused a connection from 127.0.0.1")) << m.err.toStdString();
    EXPECT_TRUE(m.err.contains("belongs to another user (uid " + NobodyUid() + ")"))
        << m.err.toStdString();
    m.ExpectWritten();
}

TEST(OtherUser, TheLocalChannelsArePrivateUnderUmask000AndRefuseAnotherUser) {
    SKIP_UNLESS_NOBODY_CAN_RUN();
    Measurement m("Protocol=DDE\n");
    const mode_t umask = ::umask(0); // the programs inherit it
    m.Start();
    ::umask(umask);
    const QString runtime = m.dir.filePath("runtime");
    const QString vnaio = runtime + "/VNAIO", display = runtime + "/Display";
    ASSERT_TRUE(m.WaitFor("first point stored")) << m.err.toStdString();
    EXPECT_EQ(ModeOf(runtime), 0700u);
    EXPECT_EQ(ModeOf(vnaio) & 0777, 0600u);
    EXPECT_EQ(ModeOf(display) & 0777, 0600u);
    // The directory keeps nobody out (EACCES) ...
    EXPECT_EQ(Attack({"local", vnaio, "99#"}), "connect failed 13");
    // ... and with the directory and a channel opened up by mistake, the
    // channel itself closes on another user's program without reading it.
    for (const QString& d : {m.dir.path(), runtime})
        ASSERT_EQ(::chmod(QFile::encodeName(d).constData(), 0711), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(vnaio).constData(), 0666), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(display).constData(), 0666), 0);
    EXPECT_EQ(Attack({"local", vnaio, "99#"}), "closed 0");
    EXPECT_EQ(Attack({"local", display, "1002 #"}), "closed 0");
    m.ExpectWritten();
}

TEST(OtherUser, AStayingServerReportsNothingToAnotherUsersListener) {
    SKIP_UNLESS_NOBODY_CAN_RUN();
    Measurement m("Protocol=TCPIP\nTCPIPPort=" + QByteArray::number(FreePort()) + "\n");
    const quint16 port = FreePort();
    QProcess listener;
    listener.start("setpriv", kAsNobody + QStringList{PEER_ATTACK_PATH, "listen", QString::number(port)});
    ASSERT_TRUE(listener.waitForReadyRead(10000));
    ASSERT_EQ(listener.readLine().trimmed(), "listening");

    m.Start();
    QProcess server;
    server.setProcessEnvironment(m.Env());
    server.start(BRINDLEV1_PATH, {"--stay", "--no-window", "--virtual-time", "&H378,148.3419," +
                                                                             QString::number(port)});
    QString said;
    ASSERT_TRUE(WaitOn(server,
                       [&] {
                           said += QString::fromLocal8Bit(server.readAllStandardError());
                           return said.contains("belongs to another user (uid " + NobodyUid() + ")");
                       },
                       20000))
        << said.toStdString();
    EXPECT_TRUE(said.contains("trying again every 3 s")) << said.toStdString();
    EXPECT_EQ(server.state(), QProcess::Running);
    m.ExpectWritten();

    listener.closeWriteChannel(); // it tells what it got
    ASSERT_TRUE(listener.waitForFinished(10000));
    const QString got = QString::fromLocal8Bit(listener.readAllStandardOutput()).trimmed();
    EXPECT_TRUE(got.startsWith("connections ") && !got.startsWith("connections 0"))
        << got.toStdString();
    EXPECT_TRUE(got.endsWith(" bytes 0")) << got.toStdString();
    server.terminate();
    EXPECT_TRUE(server.waitForFinished(10000));
}
