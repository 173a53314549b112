#pragma once
// Whose program is at the other end of a link on this machine. The plain
// links (TCP on the loopback interface, the local channels) carry no proof
// of who is talking, so each end asks the kernel instead: for a local
// channel the credentials of the connected socket (SO_PEERCRED), for TCP
// the owner of the other end's socket in the system's socket table
// (/proc/net/tcp, /proc/net/tcp6), matched by the connection's two
// addresses and ports. Nothing is sent for it: the messages of the link
// stay as they are. QtCore + QtNetwork only.

#include <QHostAddress>
#include <QString>

#include <optional>

class QAbstractSocket;
class QLocalSocket;

namespace lnk {

/// The user id of the process that owns the other end of the connected
/// local socket `descriptor`; nothing when the system cannot tell.
std::optional<unsigned> LocalPeerUid(qintptr descriptor);

/// The user id owning the socket at the other end of the TCP connection
/// from `local`:`localPort` to `peer`:`peerPort`, read from this machine's
/// socket table. Nothing when no live socket of this machine has that end
/// (the peer is on another machine, or has gone), or the table cannot be
/// read.
std::optional<unsigned> TcpPeerUid(const QHostAddress& local, quint16 localPort,
                                   const QHostAddress& peer, quint16 peerPort);

/// True when TcpPeerUid can work here (the socket table is readable);
/// otherwise false with the reason in `why`.
bool TcpPeerCheckAvailable(QString* why = nullptr);

/// True when the program at the other end of `s` (connected) runs as the
/// user running this one. Otherwise false with a reason that names the
/// other user, or says that it cannot be known.
bool SameUserPeer(const QAbstractSocket& s, QString* why = nullptr);
bool SameUserPeer(const QLocalSocket& s, QString* why = nullptr);

} // namespace lnk
