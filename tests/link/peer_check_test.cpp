// Whose program is at the other end: real connections on this machine, both
// ends checked against the user running the test, over IPv4, IPv6 and an
// IPv4 peer of a dual-stack listener (an address the table lists in its
// IPv6 form). Another user's program is in tests/system/other_user_test.
#include "link/peer_check.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

struct Pair {
    QTcpServer listener;
    QTcpSocket client;
    QTcpSocket* accepted = nullptr;
    bool Make(const QHostAddress& listenOn, const QHostAddress& connectTo) {
        if (!listener.listen(listenOn, 0))
            return false;
        client.connectToHost(connectTo, listener.serverPort());
        if (!client.waitForConnected(5000) || !listener.waitForNewConnection(5000))
            return false;
        accepted = listener.nextPendingConnection();
        return accepted != nullptr;
    }
};

} // namespace

TEST(PeerCheck, BothEndsOfAConnectionOnThisMachineAreOurUsers) {
    ASSERT_TRUE(lnk::TcpPeerCheckAvailable());
    const struct {
        QHostAddress listenOn, connectTo;
    } cases[] = {
        {QHostAddress::LocalHost, QHostAddress::LocalHost},
        {QHostAddress::LocalHostIPv6, QHostAddress::LocalHostIPv6},
        {QHostAddress::Any, QHostAddress::LocalHost},
    };
    for (const auto& c : cases) {
        Pair p;
        if (!p.Make(c.listenOn, c.connectTo)) {
            EXPECT_NE(c.connectTo, QHostAddress(QHostAddress::LocalHost)) << "no IPv4 loopback";
            continue; // no IPv6 here
        }
        const QTcpSocket& a = *p.accepted;
        EXPECT_EQ(lnk::TcpPeerUid(p.client.localAddress(), p.client.localPort(),
                                  p.client.peerAddress(), p.client.peerPort()),
                  ::geteuid())
            << c.connectTo.toString().toStdString();
        EXPECT_EQ(lnk::TcpPeerUid(a.localAddress(), a.localPort(), a.peerAddress(), a.peerPort()),
                  ::geteuid());
        QString why;
        EXPECT_TRUE(lnk::SameUserPeer(p.client, &why)) << why.toStdString();
        EXPECT_TRUE(lnk::SameUserPeer(a, &why)) << why.toStdString();
        // An end that no socket of this machine has: nobody's, refused.
        EXPECT_FALSE(lnk::TcpPeerUid(a.localAddress(), a.localPort(), a.peerAddress(),
                                     quint16(a.peerPort() ^ 0x5555)));
    }
}

TEST(PeerCheck, TheLocalChannelsPeerIsOurUser) {
    QTemporaryDir dir;
    QLocalServer server;
    ASSERT_TRUE(server.listen(dir.filePath("chan")));
    QLocalSocket client;
    client.connectToServer(dir.filePath("chan"));
    ASSERT_TRUE(client.waitForConnected(5000));
    ASSERT_TRUE(server.waitForNewConnection(5000));
    QLocalSocket* accepted = server.nextPendingConnection();
    EXPECT_EQ(lnk::LocalPeerUid(client.socketDescriptor()), ::geteuid());
    EXPECT_TRUE(lnk::SameUserPeer(client));
    EXPECT_TRUE(lnk::SameUserPeer(*accepted));
    QLocalSocket unconnected;
    QString why;
    EXPECT_FALSE(lnk::SameUserPeer(unconnected, &why));
    EXPECT_TRUE(why.contains("cannot be known")) << why.toStdString();
}
