#include "link/peer_check.h"

#include <QAbstractSocket>
#include <QLocalSocket>
#include <QtEndian>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include <sys/socket.h>
#include <unistd.h>

namespace lnk {

namespace {

#if defined(__linux__)
const char* const kTables[] = {"/proc/net/tcp", "/proc/net/tcp6"};

// An address of the socket table: 8 hex digits (IPv4) or 32 (IPv6), each
// group of 8 the 32-bit word as this machine stores it.
QHostAddress TableAddress(const char* hex) {
    const size_t n = std::strlen(hex);
    if (n != 8 && n != 32)
        return {};
    quint8 bytes[16] = {};
    for (size_t w = 0; w < n / 8; ++w) {
        char word[9] = {};
        std::memcpy(word, hex + 8 * w, 8);
        const quint32 v = quint32(std::strtoul(word, nullptr, 16));
        std::memcpy(bytes + 4 * w, &v, 4);
    }
    if (n == 8) {
        quint32 network;
        std::memcpy(&network, bytes, 4);
        return QHostAddress(qFromBigEndian(network));
    }
    return QHostAddress(bytes);
}

bool Same(const QHostAddress& a, const QHostAddress& b) {
    return a.isEqual(b, QHostAddress::ConvertV4MappedToIPv4);
}
#endif

} // namespace

std::optional<unsigned> LocalPeerUid(qintptr descriptor) {
#if defined(SO_PEERCRED)
    struct ucred cred {};
    socklen_t len = sizeof cred;
    if (descriptor < 0 || ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return std::nullopt;
    return unsigned(cred.uid);
#else
    uid_t uid;
    gid_t gid;
    if (descriptor < 0 || ::getpeereid(int(descriptor), &uid, &gid) != 0)
        return std::nullopt;
    return unsigned(uid);
#endif
}

std::optional<unsigned> TcpPeerUid(const QHostAddress& local, quint16 localPort,
                                   const QHostAddress& peer, quint16 peerPort) {
#if defined(__linux__)
    // The other end's socket: its own address is our peer's, its remote
    // one ours.
    for (const char* table : kTables) {
        FILE* f = std::fopen(table, "re");
        if (!f)
            continue;
        char line[512];
        std::optional<unsigned> owner;
        while (!owner && std::fgets(line, sizeof line, f)) {
            char own[40] = {}, rem[40] = {};
            unsigned ownPort = 0, remPort = 0, state = 0, uid = 0;
            unsigned long inode = 0;
            if (std::sscanf(line, " %*d: %39[0-9A-Fa-f]:%X %39[0-9A-Fa-f]:%X %X %*s %*s %*s %u %*d %lu",
                            own, &ownPort, rem, &remPort, &state, &uid, &inode) != 7)
                continue; // the heading
            // A connection that has ended (TIME_WAIT, or FIN_WAIT2 kept
            // without its socket) is listed with no socket and uid 0: it is
            // nobody's. A connection not yet accepted is listed without a
            // socket too, with the listener's owner.
            const bool socketless = inode == 0;
            if (state == 0x06 || (socketless && state == 0x05))
                continue;
            if (ownPort == peerPort && remPort == localPort && Same(TableAddress(own), peer) &&
                Same(TableAddress(rem), local))
                owner = uid;
        }
        std::fclose(f);
        if (owner)
            return owner;
    }
#else
    Q_UNUSED(local) Q_UNUSED(localPort) Q_UNUSED(peer) Q_UNUSED(peerPort)
#endif
    return std::nullopt;
}

bool TcpPeerCheckAvailable(QString* why) {
#if defined(__linux__)
    for (const char* table : kTables) {
        if (FILE* f = std::fopen(table, "re")) {
            std::fclose(f);
            return true;
        }
    }
    if (why)
        *why = QStringLiteral("the socket table /proc/net/tcp cannot be read: %1")
                   .arg(QString::fromLocal8Bit(std::strerror(errno)));
    return false;
#else
    if (why)
        *why = QStringLiteral("this system has no socket table to read the peer's user from");
    return false;
#endif
}

bool SameUserPeer(const QAbstractSocket& s, QString* why) {
    const uid_t me = ::geteuid();
    std::optional<unsigned> uid;
    // On the loopback interface the other end's socket is listed as soon as
    // the connection stands; a look or two more covers the moment between.
    for (int look = 0; look < 5 && !uid; ++look) {
        if (look > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        uid = TcpPeerUid(s.localAddress(), s.localPort(), s.peerAddress(), s.peerPort());
    }
    if (uid && *uid == me)
        return true;
    if (why)
        *why = uid ? QStringLiteral("the program at the other end belongs to another user (uid %1)")
                         .arg(*uid)
                   : QStringLiteral("the user of the program at the other end cannot be known "
                                    "(not on this machine, or gone)");
    return false;
}

bool SameUserPeer(const QLocalSocket& s, QString* why) {
    const std::optional<unsigned> uid = LocalPeerUid(s.socketDescriptor());
    if (uid && *uid == ::geteuid())
        return true;
    if (why)
        *why = uid ? QStringLiteral("the program at the other end belongs to another user (uid %1)")
                         .arg(*uid)
                   : QStringLiteral("the user of the program at the other end cannot be known");
    return false;
}

} // namespace lnk
