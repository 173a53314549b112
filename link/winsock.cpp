/*
 * Keeps one TCP connection at a time, plain or with TLS, for both the listening and the connecting
 * side. Listen creates the TlsListener once; OnNewConnection stores each new socket in requests_
 * under a fresh id and emits ConnectionRequest, whose handler must call Accept or Decline before
 * the emit returns. Connect builds a QTcpSocket or a QSslSocket and hands it to Adopt, which makes
 * it socket_. While a handshake runs, handshaking_ equals socket_, which silences Error and Closed
 * and keeps Up() false. DropSocket is the one way a connection is torn down; Accept, Connect and
 * Close all go through it.
 */
#include "link/winsock.h"

#include "link/link_tls.h"
#include "link/peer_check.h"

#include <QNetworkProxy>
#include <QSslSocket>
#include <QTcpSocket>

#if defined(__linux__)
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

namespace lnk {

namespace {

// Seconds of silence before the system asks a peer whether it is still
// there, seconds between two asks, and asks unanswered before it gives up;
// data not acknowledged for kUnacknowledgedMs ends the connection too.
constexpr int kKeepIdleS = 5, kKeepIntervalS = 2, kKeepCount = 3;
constexpr unsigned kUnacknowledgedMs = 15000;

} // namespace

// Keep-alive is always switched on. On Linux the tuning means a silent peer is dropped after about
// 5 + 2 × 3 = 11 s of unanswered probes, or after 15 s of unacknowledged data. Only keyed
// connections are passed here.
void Winsock::WatchPeer(QTcpSocket& s) {
    s.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
#if defined(__linux__)
    const int fd = int(s.socketDescriptor());
    // A socket that is not open has descriptor -1; only the Qt option then applies.
    if (fd < 0)
        return;
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &kKeepIdleS, sizeof kKeepIdleS);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &kKeepIntervalS, sizeof kKeepIntervalS);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &kKeepCount, sizeof kKeepCount);
    ::setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &kUnacknowledgedMs, sizeof kUnacknowledgedMs);
#endif
}

Winsock::Winsock(QObject* parent) : QObject(parent), handshakeMs_(kHandshakeTimeoutMs) {}

// Disconnecting from this before abort() keeps the lambdas of Adopt from raising Closed or Error
// while the object is being destroyed.
Winsock::~Winsock() {
    for (auto& r : requests_)
        if (r)
            r->abort();
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
    }
}

// With setLocalPort(0), the port the system picked is reported while listening; otherwise the
// stored value is returned.
quint16 Winsock::localPort() const {
    return server_ && server_->isListening() ? server_->serverPort() : localPort_;
}

// A failed listen keeps server_, so a later call retries with the current bind_ and localPort_.
bool Winsock::Listen() {
    if (!server_) {
        server_ = new TlsListener(this);
        server_->setProxy(QNetworkProxy::NoProxy);
        server_->setKey(key_);
        server_->setHandshakeTimeout(handshakeMs_);
        connect(server_, &QTcpServer::newConnection, this, &Winsock::OnNewConnection);
        connect(server_, &TlsListener::Refused, this, &Winsock::Refused);
    }
    if (server_->isListening())
        return true;
    if (!server_->listen(bind_, localPort_)) {
        const int n = ErrorNumber(server_->serverError());
        emit Error(n, ErrorText(n));
        return false;
    }
    return true;
}

bool Winsock::listening() const { return server_ && server_->isListening(); }

void Winsock::StopListening() {
    if (server_)
        server_->close();
}

// Drains every pending connection, not just one, because newConnection may stand for several.
void Winsock::OnNewConnection() {
    while (QTcpSocket* s = server_->nextPendingConnection()) {
        // The user check comes before ConnectionRequest, so another user's program never shows up
        // as a request.
        if (!secured()) {
            // The plain link proves nothing: only a program of our own user
            // may use it, and another one never gets near the live link.
            QString why;
            if (!SameUserPeer(*s, &why)) {
                const QString address = PeerAddressText(*s);
                s->abort();
                s->deleteLater();
                emit Refused(address, why, 1);
                continue;
            }
        }
        if (secured())
            WatchPeer(*s);
        // Ids start at 1 and only grow, so an id from an earlier request never matches a later
        // one.
        const int id = nextRequest_++;
        requests_.insert(id, QPointer<QTcpSocket>(s));
        // Same-thread signal: the handler runs before the emit returns. Accept or Decline removes
        // the id, so anything still here was left unanswered.
        emit ConnectionRequest(id);
        // Not accepted by the handler: refused.
        if (auto it = requests_.find(id); it != requests_.end()) {
            // The QPointer is null when the socket was destroyed inside the handler.
            if (*it) {
                (*it)->abort();
                (*it)->deleteLater();
            }
            requests_.erase(it);
        }
    }
}

// A socket destroyed while pending gives false. The old connection is closed only after the new
// one is known to exist.
bool Winsock::Accept(int requestID) {
    auto it = requests_.find(requestID);
    if (it == requests_.end() || !*it)
        return false;
    QTcpSocket* s = *it;
    requests_.erase(it);
    DropSocket();
    Adopt(s);
    return true;
}

bool Winsock::Decline(int requestID, const QByteArray& farewell) {
    auto it = requests_.find(requestID);
    if (it == requests_.end() || !*it)
        return false;
    QTcpSocket* s = *it;
    requests_.erase(it);
    // The declined socket never becomes socket_; parenting it to this ensures it is deleted with
    // the Winsock if it is still open then.
    s->setParent(this);
    s->write(farewell);
    s->disconnectFromHost(); // once the farewell has gone out
    // Already unconnected means disconnected will not fire again, so the socket is deleted now.
    if (s->state() == QAbstractSocket::UnconnectedState)
        s->deleteLater();
    else
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    return true;
}

QString Winsock::requestAddress(int requestID) const {
    const auto it = requests_.find(requestID);
    return it != requests_.end() && *it ? PeerAddressText(**it) : QString();
}

// DropSocket first, so signals of a previous connection cannot reach the lambdas below.
void Winsock::Connect() {
    DropSocket();
    if (key_.isEmpty()) {
        auto* s = new QTcpSocket(this);
        s->setProxy(QNetworkProxy::NoProxy);
        Adopt(s);
        connect(s, &QTcpSocket::connected, this, [this, s] {
            // A later Connect or Close has replaced s; this connection's result no longer counts.
            if (socket_ != s)
                return;
            // Whoever listens on a loopback port may be anyone on this
            // machine: the plain link goes only to our own user's program.
            QString why;
            if (!SameUserPeer(*s, &why)) {
                const QString address = PeerAddressText(*s);
                // Dropped before Refused, so handlers already see state 0.
                DropSocket();
                // The address may be empty once the socket is gone; the configured host name is
                // reported instead.
                emit Refused(address.isEmpty() ? remoteHost_ : address, why, 1);
                return;
            }
            emit Connected();
        });
        s->connectToHost(remoteHost_, remotePort_);
        return;
    }
    auto* s = new QSslSocket(this);
    ConfigureTls(s, key_);
    Adopt(s);
    // Connected only once the handshake has succeeded; errors before the TCP
    // connection stands (refused, host not found) are errors as without a key.
    connect(s, &QTcpSocket::connected, this, [this, s] {
        if (socket_ != s)
            return;
        // From here State() reports kConnecting and Up() is false, even though TCP is connected.
        handshaking_ = s;
        GuardHandshake(s, handshakeMs_, this, [this, s](const QString& reason) {
            if (socket_ != s)
                return;
            handshaking_ = nullptr;
            // An empty reason means the handshake passed.
            if (reason.isEmpty()) {
                WatchPeer(*s);
                emit Connected();
                return;
            }
            const QString address = PeerAddressText(*s);
            DropSocket();
            emit Refused(address.isEmpty() ? remoteHost_ : address, reason, 1);
        });
    });
    s->connectToHostEncrypted(remoteHost_, remotePort_);
}

void Winsock::setKey(const QByteArray& key) {
    key_ = key;
    if (server_)
        server_->setKey(key);
}

void Winsock::setHandshakeTimeout(int ms) {
    handshakeMs_ = ms;
    if (server_)
        server_->setHandshakeTimeout(ms);
}

QString Winsock::peerAddress() const { return Up() ? PeerAddressText(*socket_) : QString(); }

bool Winsock::Up() const {
    // A TCP-connected socket still in its handshake is not up: SendData and Flush do nothing then.
    return socket_ && socket_->state() == QAbstractSocket::ConnectedState && handshaking_ != socket_;
}

void Winsock::Adopt(QTcpSocket* s) {
    socket_ = s;
    s->setParent(this);
    // Short link messages go out at once instead of being held to combine with later writes.
    s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(s, &QTcpSocket::readyRead, this, [this, s] {
        if (socket_ == s)
            emit DataArrival(s->bytesAvailable());
    });
    // During a handshake its guard reports what happens.
    connect(s, &QTcpSocket::errorOccurred, this, [this, s](QAbstractSocket::SocketError e) {
        if (handshaking_ != s)
            OnSocketError(e);
    });
    connect(s, &QTcpSocket::disconnected, this, [this, s] {
        // Closed is emitted without reading the socket, so GetData, which checks only socket_, can
        // still return the last bytes.
        if (socket_ != s || handshaking_ == s)
            return;
        // Keep what arrived before the close readable until the handler ran.
        emit Closed();
    });
}

void Winsock::OnSocketError(int qtError) {
    // A peer that closes (or resets) the connection raises Closed through
    // the disconnect that follows; it is not reported as an error here.
    if (qtError == QAbstractSocket::RemoteHostClosedError)
        return;
    const int n = ErrorNumber(qtError);
    emit Error(n, ErrorText(n));
}

void Winsock::SendData(const QByteArray& data) {
    if (Up())
        socket_->write(data);
}

void Winsock::SendData(const char* data, qint64 size) {
    if (Up())
        socket_->write(data, size);
}

// Does not require Up(): data left behind after the peer closed stays readable.
QByteArray Winsock::GetData() { return socket_ ? socket_->readAll() : QByteArray(); }

void Winsock::Flush() {
    if (Up())
        socket_->flush();
}

qint64 Winsock::bytesToWrite() const { return socket_ ? socket_->bytesToWrite() : 0; }

bool Winsock::waitForBytesWritten(int ms) {
    if (!Up())
        return false;
    return socket_->waitForBytesWritten(ms);
}

void Winsock::DropSocket() {
    if (!socket_)
        return;
    // socket_ is cleared and the signals cut first, so no Closed, DataArrival or Error comes from
    // a connection the caller itself ended.
    QTcpSocket* s = socket_;
    socket_ = nullptr;
    s->disconnect(this);
    if (handshaking_ == s) { // nothing of a half-made link is kept
        handshaking_ = nullptr;
        s->abort();
        s->deleteLater();
        return;
    }
    if (s->state() == QAbstractSocket::ConnectedState)
        s->flush(); // hand what is queued ("99#") to the system first
    // A graceful close: queued data is still sent before the socket disconnects.
    s->disconnectFromHost();
    if (s->state() == QAbstractSocket::UnconnectedState)
        s->deleteLater();
    else
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
}

void Winsock::Close() { DropSocket(); }

int Winsock::State() const {
    if (!socket_)
        return kClosed;
    switch (socket_->state()) {
    // A socket that is TCP-connected but still in its handshake counts as connecting, matching
    // Up().
    case QAbstractSocket::ConnectedState: return handshaking_ == socket_ ? kConnecting : kConnected;
    case QAbstractSocket::HostLookupState:
    case QAbstractSocket::ConnectingState: return kConnecting;
    case QAbstractSocket::ClosingState: return kClosing;
    case QAbstractSocket::BoundState: return kOpen;
    case QAbstractSocket::ListeningState: return kListening;
    default: return kClosed;
    }
}

// Any Qt error not listed here becomes kErrUnusable (8); RemoteHostClosedError becomes
// kErrConnectionReset (10054).
int Winsock::ErrorNumber(int qtSocketError) {
    switch (qtSocketError) {
    case QAbstractSocket::ConnectionRefusedError: return 10061;
    case QAbstractSocket::RemoteHostClosedError: return kErrConnectionReset;
    case QAbstractSocket::HostNotFoundError: return 11001;
    case QAbstractSocket::SocketAccessError: return 10013;
    case QAbstractSocket::SocketTimeoutError: return 10060;
    case QAbstractSocket::DatagramTooLargeError: return 10040;
    case QAbstractSocket::NetworkError: return 10050;
    case QAbstractSocket::AddressInUseError: return 10048;
    case QAbstractSocket::SocketAddressNotAvailableError: return 10049;
    case QAbstractSocket::UnsupportedSocketOperationError: return 10045;
    case QAbstractSocket::UnfinishedSocketOperationError: return 10036;
    case QAbstractSocket::TemporaryError: return 10035;
    case QAbstractSocket::OperationError: return 40020;
    default: return kErrUnusable;
    }
}

// Numbers this function does not know get the generic text "Socket error".
QString Winsock::ErrorText(int number) {
    switch (number) {
    case kErrUnusable: return QStringLiteral("The socket cannot be used any more");
    case 10013: return QStringLiteral("Permission denied");
    case 10035: return QStringLiteral("The operation would block");
    case 10036: return QStringLiteral("An operation is already in progress");
    case 10040: return QStringLiteral("The message is too big");
    case 10045: return QStringLiteral("The operation is not supported");
    case 10048: return QStringLiteral("Address in use");
    case 10049: return QStringLiteral("Address not available");
    case 10050: return QStringLiteral("The network is down");
    case kErrConnectionReset: return QStringLiteral("The connection is reset by remote side");
    case 10060: return QStringLiteral("Connection timed out");
    case 10061: return QStringLiteral("Connection is forcefully rejected");
    case 11001: return QStringLiteral("Host not found");
    case 40020: return QStringLiteral("Invalid operation in the current state");
    default: return QStringLiteral("Socket error");
    }
}

} // namespace lnk
