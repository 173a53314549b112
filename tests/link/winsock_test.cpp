/*
 * Exercises lnk::Winsock over loopback TCP, with one Winsock listening and others connecting to
 * the port the system picked. Listener wraps a Winsock that accepts each ConnectionRequest and
 * closes any current link first, so a newer request replaces the older connection. ConnectTo sets
 * the remote host and port, calls Connect and spins the event loop until Connected or a 5 s
 * timeout. The tests check ordered byte delivery, Closed on a peer close or reset, refusal when
 * nothing accepts, and the numeric codes carried by Error and returned by ErrorNumber.
 */
#include "link/winsock.h"
#include "winsock_rig.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/socket.h>

using lnk::Winsock;
using linktest::ReceiveAtLeast;

namespace {

// A listening Winsock that accepts every request, as the display program does.
struct Listener {
    // w serves both as the listening socket and, after Accept, as the connected end.
    Winsock w;
    Listener() {
        // The receiver is w itself, so Qt drops this connection when w is destroyed.
        QObject::connect(&w, &Winsock::ConnectionRequest, &w, [this](int id) {
            // Closing first drops any current link; ANewRequestReplacesTheConnection depends on
            // this order of Close before Accept.
            if (w.State() != Winsock::kClosed)
                w.Close();
            w.Accept(id);
        });
    }
};

bool ConnectTo(Winsock& client, quint16 port) {
    QSignalSpy up(&client, &Winsock::Connected);
    client.setRemoteHost("127.0.0.1");
    client.setRemotePort(port);
    client.Connect();
    // QSignalSpy::wait runs the event loop and returns false if Connected has not fired within 5
    // s, for example when the connection is refused.
    return up.wait(5000);
}

} // namespace

TEST(Winsock, ConnectsSendsInOrderAndCloses) {
    Listener display;
    // Port 0 lets the system choose a free port, which localPort reports once Listen has
    // succeeded.
    display.w.setLocalPort(0);
    ASSERT_TRUE(display.w.Listen());
    // State describes the connection, not the listening socket, so a listener with no peer still
    // reads kClosed.
    EXPECT_EQ(display.w.State(), Winsock::kClosed); // listening, no connection
    const quint16 port = display.w.localPort();
    ASSERT_NE(port, 0);

    Winsock server;
    EXPECT_EQ(server.State(), Winsock::kClosed);
    ASSERT_TRUE(ConnectTo(server, port));
    EXPECT_EQ(server.State(), Winsock::kConnected);
    // The accepting side changes state only when its event loop handles the request, so it is
    // polled rather than checked once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return display.w.State() == Winsock::kConnected; }, 5000));

    // Bytes arrive in order, boundaries are not kept.
    QByteArray sent;
    // The pieces are "0 #", "1 #", … "499 #". sent holds their exact concatenation, so order and
    // completeness are checked in a single comparison.
    for (int i = 0; i < 500; ++i) {
        const QByteArray piece = QByteArray::number(i) + " #";
        server.SendData(piece);
        sent += piece;
    }
    EXPECT_EQ(ReceiveAtLeast(display.w, int(sent.size())), sent);
    display.w.SendData("99#");
    EXPECT_EQ(ReceiveAtLeast(server, 3), "99#");

    // The peer closing raises Closed; the closing side's state is 0 at once.
    QSignalSpy closed(&server, &Winsock::Closed);
    QSignalSpy errors(&server, &Winsock::Error);
    display.w.Close();
    EXPECT_EQ(display.w.State(), Winsock::kClosed);
    // Closed reaches the other side through the event loop. An orderly close must raise no Error.
    EXPECT_TRUE(closed.wait(5000));
    EXPECT_EQ(errors.count(), 0);
    server.Close();
    EXPECT_EQ(server.State(), Winsock::kClosed);
    server.SendData("dropped"); // no connection: nothing happens
}

TEST(Winsock, ANewRequestReplacesTheConnection) {
    Listener display;
    ASSERT_TRUE(display.w.Listen());
    Winsock first, second;
    ASSERT_TRUE(ConnectTo(first, display.w.localPort()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return display.w.State() == Winsock::kConnected; }, 5000));
    QSignalSpy firstClosed(&first, &Winsock::Closed);
    // The second connection makes the listener's handler close the first link before accepting, so
    // the first client sees Closed.
    ASSERT_TRUE(ConnectTo(second, display.w.localPort()));
    EXPECT_TRUE(firstClosed.wait(5000));
    second.SendData("0006  #");
    // The bytes reach display.w, which shows that w now holds the second connection.
    EXPECT_EQ(ReceiveAtLeast(display.w, 7), "0006  #");
}

TEST(Winsock, RequestsNotAcceptedAreRefused) {
    Winsock display; // listens, accepts nothing
    ASSERT_TRUE(display.Listen());
    // The connecting side hears it as a closed link, or, when the request was
    // closed before its check of the peer's user could be made, as refused.
    Winsock server;
    QSignalSpy closed(&server, &Winsock::Closed), refused(&server, &Winsock::Refused);
    server.setRemoteHost("127.0.0.1");
    server.setRemotePort(display.localPort());
    server.Connect();
    // Either signal counts, because which one fires depends on timing.
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed.count() + refused.count() > 0; }, 5000));
    // Only kConnected is ruled out, because the final state depends on which of the two paths was
    // taken.
    EXPECT_NE(server.State(), Winsock::kConnected);
}

TEST(Winsock, ErrorsCarryTheirNumbers) {
    // Nobody listens: 10061.
    QTcpServer probe;
    // Binding port 0 and closing at once yields a port with no listener, so the connect attempt is
    // rejected.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 freePort = probe.serverPort();
    probe.close();
    Winsock server;
    QSignalSpy errors(&server, &Winsock::Error);
    server.setRemoteHost("127.0.0.1");
    server.setRemotePort(freePort);
    server.Connect();
    ASSERT_TRUE(errors.wait(5000));
    // The first argument of Error is the numeric code and the second is its text.
    EXPECT_EQ(errors.at(0).at(0).toInt(), 10061);
    EXPECT_EQ(errors.at(0).at(1).toString(), "Connection is forcefully rejected");
    EXPECT_EQ(server.State(), Winsock::kClosed);

    // A port in use: Listen fails with 10048.
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    Winsock display;
    QSignalSpy listenErrors(&display, &Winsock::Error);
    // holder keeps the port bound, so a Listen on the same port fails.
    display.setLocalPort(holder.serverPort());
    EXPECT_FALSE(display.Listen());
    // No wait is needed: the failed Listen raises exactly one Error before returning.
    ASSERT_EQ(listenErrors.count(), 1);
    EXPECT_EQ(listenErrors.at(0).at(0).toInt(), 10048);

    // ErrorNumber maps Qt socket errors to these numbers. Resource errors and unknown errors both
    // map to kErrUnusable, and a remote close maps to 10054.
    EXPECT_EQ(Winsock::ErrorNumber(QAbstractSocket::SocketResourceError), Winsock::kErrUnusable);
    EXPECT_EQ(Winsock::ErrorNumber(QAbstractSocket::UnknownSocketError), Winsock::kErrUnusable);
    EXPECT_EQ(Winsock::ErrorNumber(QAbstractSocket::RemoteHostClosedError), 10054);
}

TEST(Winsock, AResetConnectionEndsTheLink) {
    QTcpServer display;
    ASSERT_TRUE(display.listen(QHostAddress::LocalHost, 0));
    Winsock server;
    ASSERT_TRUE(ConnectTo(server, display.serverPort()));
    // The connection may already be queued. Otherwise the test blocks up to 5 s for it.
    ASSERT_TRUE(display.hasPendingConnections() || display.waitForNewConnection(5000));
    QTcpSocket* peer = display.nextPendingConnection();
    // Linger 0: closing sends a reset instead of an orderly close.
    struct linger l {1, 0};
    // l_onoff 1 with l_linger 0 makes closing discard unsent data and send a reset.
    ASSERT_EQ(setsockopt(int(peer->socketDescriptor()), SOL_SOCKET, SO_LINGER, &l, sizeof l), 0);
    QSignalSpy closed(&server, &Winsock::Closed);
    // abort closes the descriptor at once, which, with the linger option set, produces the reset.
    peer->abort();
    EXPECT_TRUE(closed.wait(5000));
    // A reset ends the link just as an orderly close does: Closed fires and the state returns to
    // kClosed.
    EXPECT_EQ(server.State(), Winsock::kClosed);
}
