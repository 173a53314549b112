// The link key files and the TCP link with TLS and a pre-shared key.
#include "link/link_key.h"
#include "link/link_tls.h"
#include "link/winsock.h"
#include "winsock_rig.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QSslPreSharedKeyAuthenticator>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <sys/stat.h>

using lnk::Winsock;
using linktest::ReceiveAtLeast;

namespace {

// A key of kKeyBytes copies of one byte value.
QByteArray KeyOf(char c) { return QByteArray(lnk::kKeyBytes, c); }
// A key of `n` different byte values, the lowest ones, repeated.
QByteArray Varied(int n) {
    QByteArray k(lnk::kKeyBytes, 0);
    // With n = 16 the bytes cycle through 16 consecutive values starting at 0x30; LoadKeyFile
    // accepts that key and refuses Varied(15) as weak.
    for (int i = 0; i < k.size(); ++i)
        k[i] = char(0x30 + i % n);
    return k;
}

// A listening Winsock with a key that accepts every request.
struct Listener {
    Winsock w;
    // The spies record every ConnectionRequest and Refused, so a test can count them or wait for
    // the next one.
    QSignalSpy requests{&w, &Winsock::ConnectionRequest};
    QSignalSpy refused{&w, &Winsock::Refused};
    explicit Listener(const QByteArray& key) {
        w.setKey(key);
        // Each request closes whatever connection is open and accepts the new id, so a later peer
        // with the key replaces an earlier one.
        QObject::connect(&w, &Winsock::ConnectionRequest, &w, [this](int id) {
            if (w.State() != Winsock::kClosed)
                w.Close();
            w.Accept(id);
        });
        // Listening starts in the constructor, and tests read the chosen port from localPort().
        w.Listen();
    }
};

// Passes the bytes of one connection through and keeps what went by.
struct Relay {
    QTcpServer in;
    QTcpSocket out;
    QTcpSocket* peer = nullptr;
    QByteArray seen;
    explicit Relay(quint16 target) {
        // Port 0 lets the system pick a free port, which the test reads from serverPort().
        in.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&in, &QTcpServer::newConnection, [this, target] {
            // Only one connection is relayed: a second one would replace peer.
            peer = in.nextPendingConnection();
            out.connectToHost(QHostAddress::LocalHost, target);
            QObject::connect(peer, &QTcpSocket::readyRead, [this] { Pass(*peer, out); });
            QObject::connect(&out, &QTcpSocket::readyRead, [this] { Pass(out, *peer); });
        });
    }
    // Every byte in either direction is appended to seen, so a test can check that no plain text
    // or key crossed the wire.
    void Pass(QTcpSocket& from, QTcpSocket& to) {
        const QByteArray b = from.readAll();
        seen += b;
        to.write(b);
    }
};

QString WriteFile(const QTemporaryDir& dir, const char* name, const QByteArray& text, int mode) {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    f.close();
    ::chmod(QFile::encodeName(path).constData(), mode_t(mode));
    return path;
}

} // namespace

TEST(LinkKey, MadePrivateReadBackAndNeverOverwritten) {
    QTemporaryDir dir;
    const QString path = dir.filePath("link.key");
    QString error;
    ASSERT_TRUE(lnk::MakeKeyFile(path, &error)) << error.toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // MakeKeyFile leaves the owner alone able to read and write.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    f.close();
    // Splitting text that ends in a newline leaves an empty last piece, so three pieces mean
    // exactly one comment line and one key line.
    ASSERT_EQ(lines.size(), 3); // comment, key, nothing after the last newline
    EXPECT_EQ(lines[0], "# BrindleV1 link key");
    // Sixty-four hex digits hold the key that LoadKeyFile returns, as the next check compares.
    EXPECT_EQ(lines[1].size(), 64);
    const auto key = lnk::LoadKeyFile(path, &error);
    ASSERT_TRUE(key) << error.toStdString();
    EXPECT_EQ(key->toHex(), lines[1]);

    // A second file holds another key; an existing file is left as it was.
    ASSERT_TRUE(lnk::MakeKeyFile(dir.filePath("other.key"), nullptr));
    EXPECT_NE(*lnk::LoadKeyFile(dir.filePath("other.key"), nullptr), *key);
    // An existing key file is refused by name and keeps its key.
    EXPECT_FALSE(lnk::MakeKeyFile(path, &error));
    EXPECT_TRUE(error.contains(path)) << error.toStdString();
    EXPECT_EQ(*lnk::LoadKeyFile(path, nullptr), *key);
}

TEST(LinkKey, OpenMalformedMissingOrOddFilesAreRefusedByName) {
    QTemporaryDir dir;
    const QByteArray good = QByteArray(lnk::kKeyFileComment) + "\n" + Varied(16).toHex() + "\r\n";
    QString error;
    // Comment lines, blank lines, upper case and a CRLF are fine.
    const QString ok = WriteFile(dir, "ok.key", "\n" + good.toUpper().replace("# BRINDLEV1", "# x"), 0600);
    EXPECT_EQ(lnk::LoadKeyFile(ok, &error), Varied(16)) << error.toStdString();

    // A key of zeros, of one value, or of fewer than 16 values is no secret.
    for (const QByteArray& weak : {KeyOf(0), KeyOf('\x5a'), Varied(15)}) {
        const QString p = WriteFile(dir, "weak.key", QByteArray(lnk::kKeyFileComment) + "\n" +
                                                        weak.toHex() + "\n", 0600);
        error.clear();
        EXPECT_FALSE(lnk::LoadKeyFile(p, &error)) << weak.toHex().toStdString();
        EXPECT_TRUE(error.contains(p) && error.contains("weak key") && error.contains("--make-key"))
            << error.toStdString();
    }

    // Any read or write bit for group or others makes the file refused, with a hint to chmod 600.
    for (int mode : {0644, 0640, 0604, 0620}) {
        const QString p = WriteFile(dir, "open.key", good, mode);
        error.clear();
        EXPECT_FALSE(lnk::LoadKeyFile(p, &error)) << mode;
        EXPECT_TRUE(error.contains(p) && error.contains("chmod 600")) << error.toStdString();
    }
    // The cases are: empty, comment only, 62 hex digits, one byte too many, a non-hex letter, two
    // key lines, and 5000 bytes with no line break.
    const QByteArray malformed[] = {
        "", "# BrindleV1 link key\n",
        "# BrindleV1 link key\n" + KeyOf(1).toHex().left(62) + "\n",
        "# BrindleV1 link key\n" + KeyOf(1).toHex() + "00\n",
        "# BrindleV1 link key\n" + KeyOf(1).toHex().replace('0', 'g') + "\n",
        good + KeyOf(2).toHex() + "\n", // two keys
        QByteArray(5000, 'a')};
    for (const QByteArray& text : malformed) {
        const QString p = WriteFile(dir, "bad.key", text, 0600);
        error.clear();
        EXPECT_FALSE(lnk::LoadKeyFile(p, &error)) << text.left(80).toStdString();
        EXPECT_TRUE(error.contains(p) && error.contains("--make-key")) << error.toStdString();
    }
    error.clear();
    EXPECT_FALSE(lnk::LoadKeyFile(dir.filePath("missing.key"), &error));
    EXPECT_TRUE(error.contains(dir.filePath("missing.key"))) << error.toStdString();
    error.clear();
    // A directory is refused as not a regular file.
    EXPECT_FALSE(lnk::LoadKeyFile(dir.path(), &error));
    EXPECT_TRUE(error.contains("not a regular file")) << error.toStdString();
}

TEST(LinkTls, WithTheKeyTextsArriveByteExactBothWaysAndEncrypted) {
    ASSERT_TRUE(lnk::TlsAvailable());
    Listener display(KeyOf('k'));
    ASSERT_TRUE(display.w.listening());
    // The relay sits between the two ends, so the bytes on the wire can be inspected.
    Relay wire(display.w.localPort());
    Winsock server;
    server.setKey(KeyOf('k'));
    // Setting a key makes the Winsock use TLS with that pre-shared key.
    EXPECT_TRUE(server.secured());
    QSignalSpy up(&server, &Winsock::Connected);
    server.setRemoteHost("127.0.0.1");
    server.setRemotePort(wire.in.serverPort());
    server.Connect();
    ASSERT_TRUE(up.wait(5000));
    EXPECT_EQ(server.State(), Winsock::kConnected);
    ASSERT_TRUE(QTest::qWaitFor([&] { return display.w.State() == Winsock::kConnected; }, 5000));
    // The handshake came through the relay, and the listener saw exactly one request for it.
    EXPECT_EQ(display.requests.count(), 1);
    EXPECT_EQ(display.w.peerAddress(), "127.0.0.1");
    EXPECT_EQ(server.peerAddress(), "127.0.0.1");

    QByteArray reports;
    for (int i = 0; i < 300; ++i)
        reports += "1001  0  " + QByteArray::number(i) + "  4900000  0 -12345  7  3  24  40  255  255  255  255  255 #";
    // Arbitrary bytes at the end show that the link passes binary data, not only text.
    reports += QByteArray("\x00\x01\xfe\xff#", 5); // any byte passes unchanged
    server.SendData(reports);
    // ReceiveAtLeast collects until the count is reached, and the whole stream must come back byte
    // for byte in order.
    EXPECT_EQ(ReceiveAtLeast(display.w, int(reports.size())), reports);
    display.w.SendData("0005  0 #99#");
    EXPECT_EQ(ReceiveAtLeast(server, 12), "0005  0 #99#");
    // Bytes did cross the relay, yet neither message text nor the key appears among them.
    EXPECT_FALSE(wire.seen.isEmpty());
    EXPECT_FALSE(wire.seen.contains("1001  0")) << "texts went over the wire in plain";
    EXPECT_FALSE(wire.seen.contains("0005  0"));
    EXPECT_FALSE(wire.seen.contains(KeyOf('k')));
    EXPECT_EQ(display.refused.count(), 0);
}

TEST(LinkTls, PeersWithoutTheKeyAreRefusedAndTheListenerGoesOn) {
    Listener display(KeyOf('k'));
    // A short handshake timeout keeps the silent-peer cases quick.
    display.w.setHandshakeTimeout(400);
    const quint16 port = display.w.localPort();
    auto expectRefused = [&](const char* who) {
        // A Refused that is already queued is used before waiting, because the listener may report
        // before the connecting side returns.
        ASSERT_TRUE(display.refused.count() > 0 || display.refused.wait(5000)) << who;
        // Each expected refusal is taken from the spy, so later checks see only new ones.
        EXPECT_EQ(display.refused.takeFirst().at(0).toString(), "127.0.0.1") << who;
        EXPECT_EQ(display.requests.count(), 0) << who;
        EXPECT_EQ(display.w.State(), Winsock::kClosed) << who;
        // A refused peer never opens a connection, emits a request or leaves data on the listener.
        EXPECT_TRUE(display.w.GetData().isEmpty()) << who;
    };

    // Another key: both sides refuse, the connecting side is closed again
    // without Connected or an error.
    Winsock wrong;
    wrong.setKey(KeyOf('w'));
    QSignalSpy wrongUp(&wrong, &Winsock::Connected), wrongErr(&wrong, &Winsock::Error),
        wrongRefused(&wrong, &Winsock::Refused), wrongClosed(&wrong, &Winsock::Closed);
    wrong.setRemoteHost("127.0.0.1");
    wrong.setRemotePort(port);
    wrong.Connect();
    // The side with the wrong key reports Refused with the address and a reason, not Error.
    ASSERT_TRUE(wrongRefused.wait(5000));
    EXPECT_EQ(wrongRefused.at(0).at(0).toString(), "127.0.0.1");
    EXPECT_TRUE(wrongRefused.at(0).at(1).toString().startsWith(
        "the display refused our key, or is not accepting connections"))
        << wrongRefused.at(0).at(1).toString().toStdString();
    EXPECT_EQ(wrong.State(), Winsock::kClosed);
    // Data sent after the refusal goes nowhere, and the listener's data stays empty.
    wrong.SendData("0006  #"); // dropped
    expectRefused("wrong key");
    EXPECT_EQ(wrongUp.count() + wrongErr.count() + wrongClosed.count(), 0);

    // No key: the plain link's texts are not a handshake.
    Winsock plain;
    QSignalSpy plainUp(&plain, &Winsock::Connected);
    plain.setRemoteHost("127.0.0.1");
    plain.setRemotePort(port);
    plain.Connect();
    // The plain Winsock has no key, so the TCP connection itself succeeds, and its report text is
    // then refused because it is no TLS handshake.
    ASSERT_TRUE(plainUp.wait(5000)); // TCP itself connects
    plain.SendData("1001  0  0  4900000  0  0  0  3  24  40  255  255  255  255  255 #");
    expectRefused("plain text");

    // A peer that says nothing is dropped after the handshake timeout.
    QTcpSocket silent;
    silent.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(silent.waitForConnected(5000));
    expectRefused("silent");
    // The listener closes the silent socket once the handshake timeout is up.
    EXPECT_TRUE(silent.state() == QAbstractSocket::UnconnectedState || silent.waitForDisconnected(5000));

    // Silent peers from one address hold two places at most: each newcomer
    // pushes out that address's oldest, and the refusals are told counted,
    // not one line each. The right key still gets in at once, in the middle
    // of them, and the last two silent ones go when their second is up.
    display.refused.clear();
    std::vector<std::unique_ptr<QTcpSocket>> flood;
    // All these silent sockets come from 127.0.0.1.
    for (int i = 0; i < lnk::kMaxHandshakes; ++i) {
        flood.push_back(std::make_unique<QTcpSocket>());
        flood.back()->connectToHost(QHostAddress::LocalHost, port);
        ASSERT_TRUE(flood.back()->waitForConnected(5000));
    }
    Winsock good;
    good.setKey(KeyOf('k'));
    QSignalSpy goodUp(&good, &Winsock::Connected), goodRefused(&good, &Winsock::Refused);
    good.setRemoteHost("127.0.0.1");
    good.setRemotePort(port);
    good.Connect();
    // The refusal count is printed if the right key fails to connect.
    ASSERT_TRUE(goodUp.wait(5000)) << goodRefused.count();
    good.SendData("0006  #");
    EXPECT_EQ(ReceiveAtLeast(display.w, 7), "0006  #");
    EXPECT_EQ(display.requests.count(), 1);
    // Eight silent ones refused, reported in fewer lines, the last count
    // being all of them from that address in the last minute (the three
    // refused above included).
    const int before = 3;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // The third argument of Refused is the running count for the address, so the last one
        // equal to 3 + kMaxHandshakes means every flood socket has been refused.
        return !display.refused.isEmpty() &&
               display.refused.last().at(2).toInt() == before + lnk::kMaxHandshakes;
    }, 5000));
    // Fewer signals than refusals: repeated refusals are reported as counts, not one signal each.
    EXPECT_LT(display.refused.count(), lnk::kMaxHandshakes);
    for (const auto& r : std::as_const(display.refused))
        EXPECT_EQ(r.at(0).toString(), "127.0.0.1");
    EXPECT_TRUE(display.refused.last().at(1).toString().contains("no TLS handshake began"))
        << display.refused.last().at(1).toString().toStdString();
    // Counts are written with a thousands separator: 2177 becomes 2,177.
    EXPECT_EQ(lnk::RefusalSummary("127.0.0.1", 2177),
              "refused 2,177 connections from 127.0.0.1 in the last minute");
}

TEST(LinkTls, AListenerFullOfSilentPeersDropsTheOldestForTheKey) {
    // Two silent peers from each of four addresses fill the eight places;
    // the peer with the key, from a fifth, takes the oldest one's.
    Listener display(KeyOf('k'));
    std::vector<std::unique_ptr<QTcpSocket>> silent;
    for (int i = 0; i < lnk::kMaxHandshakes; ++i) {
        silent.push_back(std::make_unique<QTcpSocket>());
        ASSERT_TRUE(silent.back()->bind(QHostAddress(QString("127.0.0.%1").arg(2 + i / 2))));
        silent.back()->connectToHost(QHostAddress::LocalHost, display.w.localPort());
        ASSERT_TRUE(silent.back()->waitForConnected(5000));
    }
    Winsock good;
    good.setKey(KeyOf('k'));
    QSignalSpy goodUp(&good, &Winsock::Connected);
    good.setRemoteHost("127.0.0.1");
    good.setRemotePort(display.w.localPort());
    good.Connect();
    ASSERT_TRUE(goodUp.wait(5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return display.requests.count() == 1; }, 5000));
    ASSERT_FALSE(display.refused.isEmpty());
    // The first refusal is the oldest silent peer, the first one bound to 127.0.0.2.
    EXPECT_EQ(display.refused.at(0).at(0).toString(), "127.0.0.2");
    EXPECT_TRUE(display.refused.at(0).at(1).toString().contains("dropped for a newer connection (8"))
        << display.refused.at(0).at(1).toString().toStdString();
}

TEST(LinkTls, AnotherIdentityIsRefusedEvenWithTheKey) {
    Listener display(KeyOf('k'));
    QSslSocket intruder;
    // The link's own TLS configuration with the right key; only the identity, Intruder, differs.
    intruder.setSslConfiguration(lnk::LinkTlsConfiguration());
    QObject::connect(&intruder, &QSslSocket::preSharedKeyAuthenticationRequired,
                     [](QSslPreSharedKeyAuthenticator* a) {
                         a->setIdentity("Intruder");
                         a->setPreSharedKey(KeyOf('k'));
                     });
    intruder.connectToHostEncrypted("127.0.0.1", display.w.localPort());
    ASSERT_TRUE(display.refused.wait(5000));
    EXPECT_TRUE(display.refused.at(0).at(1).toString().contains("another key identity"))
        << display.refused.at(0).at(1).toString().toStdString();
    // The handshake never completes, so the intruder's socket stays unencrypted and the listener
    // emits no request.
    EXPECT_FALSE(intruder.isEncrypted());
    EXPECT_EQ(display.requests.count(), 0);
}

TEST(LinkTls, AConnectingSideWithAKeyRefusesAListenerThatStaysSilent) {
    // The server accepts TCP but never answers the TLS handshake.
    QTcpServer plain; // accepts, never answers the handshake
    ASSERT_TRUE(plain.listen(QHostAddress::LocalHost, 0));
    Winsock server;
    server.setKey(KeyOf('k'));
    // After 400 ms without a handshake the keyed side gives up.
    server.setHandshakeTimeout(400);
    QSignalSpy up(&server, &Winsock::Connected), errors(&server, &Winsock::Error),
        refused(&server, &Winsock::Refused);
    server.setRemoteHost("127.0.0.1");
    server.setRemotePort(plain.serverPort());
    server.Connect();
    ASSERT_TRUE(refused.wait(5000));
    EXPECT_TRUE(refused.at(0).at(1).toString().contains("no TLS handshake"));
    EXPECT_EQ(server.State(), Winsock::kClosed);
    // The timeout is reported only as Refused, with neither Connected nor Error.
    EXPECT_EQ(up.count() + errors.count(), 0);
}
