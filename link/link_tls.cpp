/*
 * Sets up TLS with a pre-shared key for the link and accepts such connections.
 * LinkTlsConfiguration pins TLS 1.2, two PSK suites that the back end supports, and no
 * certificates. ConfigureTls answers the key request on a socket, and GuardHandshake reports the
 * outcome of one handshake exactly once. TlsListener wraps each incoming TCP connection in a
 * QSslSocket and caps concurrent handshakes per address and in total. It waits briefly for the
 * first byte, then runs a guarded server handshake. Only encrypted sockets become pending
 * connections; every drop goes to RefusalLog, which rate-limits the Refused signal per address.
 */
#include "link/link_tls.h"

#include <QNetworkProxy>
#include <QPointer>
#include <QSslCipher>
#include <QSslPreSharedKeyAuthenticator>
#include <QSslSocket>
#include <QElapsedTimer>
#include <QHash>
#include <QLocale>
#include <QTimer>

#include <algorithm>
#include <array>

#include <memory>

namespace lnk {

namespace {

// Set on a listening socket whose peer named a foreign identity.
const char* const kForeignIdentity = "lnkForeignIdentity";

// Listed in order of preference; Suites keeps that order.
const char* const kSuites[] = {"ECDHE-PSK-CHACHA20-POLY1305", "ECDHE-PSK-AES256-CBC-SHA384"};

// Keeps only suites the TLS back end knows and supports; an empty result is what TlsAvailable
// reports as unusable.
QList<QSslCipher> Suites() {
    QList<QSslCipher> out;
    const QList<QSslCipher> supported = QSslConfiguration::supportedCiphers();
    for (const char* name : kSuites) {
        const QSslCipher c(QString::fromLatin1(name));
        // A name the back end does not know gives a null cipher.
        if (!c.isNull() && supported.contains(c))
            out << c;
    }
    return out;
}

} // namespace

QSslConfiguration LinkTlsConfiguration() {
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    // Exactly TLS 1.2, the version these PSK suites belong to.
    c.setProtocol(QSsl::TlsV1_2);
    c.setCiphers(Suites());
    c.setPeerVerifyMode(QSslSocket::VerifyNone); // no certificates: the key authenticates
    c.setCaCertificates({});
    c.setPreSharedKeyIdentityHint(kPskIdentity);
    c.setSslOption(QSsl::SslOptionDisableSessionTickets, true);
    c.setSslOption(QSsl::SslOptionDisableCompression, true);
    return c;
}

// True when TLS can be used; `why` is set either way, to an empty string on success.
bool TlsAvailable(QString* why) {
    QString reason;
    if (!QSslSocket::supportsSsl())
        reason = QStringLiteral("this machine's Qt has no TLS back end (install OpenSSL 3, "
                                "Debian package libssl3)");
    else if (Suites().isEmpty())
        reason = QStringLiteral("the TLS back end (%1) offers none of the link's cipher suites "
                                "ECDHE-PSK-CHACHA20-POLY1305, ECDHE-PSK-AES256-CBC-SHA384")
                     .arg(QSslSocket::sslLibraryVersionString());
    if (why)
        *why = reason;
    return reason.isEmpty();
}

// The key is captured by value, and the socket is the connection's context, so the handler lives
// and dies with the socket. The connecting side always answers with our identity, whatever hint it
// got.
void ConfigureTls(QSslSocket* s, const QByteArray& key) {
    s->setProxy(QNetworkProxy::NoProxy);
    s->setSslConfiguration(LinkTlsConfiguration());
    QObject::connect(s, &QSslSocket::preSharedKeyAuthenticationRequired, s,
                     [s, key](QSslPreSharedKeyAuthenticator* a) {
                         // The listening side hears the identity the peer
                         // names: any other than ours gets no key, and the
                         // handshake fails.
                         if (s->mode() == QSslSocket::SslServerMode &&
                             a->identity() != QByteArray(kPskIdentity)) {
                             // Giving no key makes the handshake fail; GuardHandshake's error
                             // handler reads this property to name the real cause.
                             s->setProperty(kForeignIdentity, true);
                             return;
                         }
                         a->setIdentity(kPskIdentity);
                         a->setPreSharedKey(key);
                     });
}

// The count uses English digit grouping, e.g. 1234 reads "1,234".
QString RefusalSummary(const QString& peerAddress, int count) {
    return QStringLiteral("refused %1 connections from %2 in the last minute")
        .arg(QLocale(QLocale::English).toString(count), peerAddress);
}

// Must be called before encryption starts. done gets an empty reason on success or a message on
// failure, at most once, and not at all if the socket was destroyed first. The timer is a child of
// the socket, so it goes with it.
void GuardHandshake(QSslSocket* s, int timeoutMs, QObject* context,
                    std::function<void(const QString& reason)> done) {
    struct Watch {
        QPointer<QTimer> timer; // a child of the socket
        QList<QMetaObject::Connection> links;
        std::function<void(const QString&)> done;
    };
    // Shared state, so every copy of finish sees the same done and timer; the copies held by the
    // connections keep it alive.
    auto w = std::make_shared<Watch>();
    w->done = std::move(done);
    w->timer = new QTimer(s);
    w->timer->setSingleShot(true);
    // Ends the watch (once) and reports.
    auto finish = [w, alive = QPointer<QSslSocket>(s)](const QString& reason) {
        // done is cleared on the first finish, so later signals, such as disconnected after
        // errorOccurred, are ignored.
        if (!w->done)
            return;
        if (w->timer) {
            w->timer->stop();
            w->timer->deleteLater(); // not here: it may be the one emitting
        }
        for (const auto& l : w->links)
            QObject::disconnect(l);
        // Cleared before the call, so a finish reached again from inside report returns at once.
        const auto report = std::move(w->done);
        w->done = nullptr;
        if (alive) // a socket its owner dropped meanwhile has nothing to report
            report(reason);
    };
    // An empty reason marks success for the caller.
    w->links << QObject::connect(s, &QSslSocket::encrypted, context, [finish] { finish({}); });
    // The connecting side (the server) learns of a refused key only as a
    // closed connection or an alert: it says so rather than blame the peer.
    const bool connecting = s->mode() == QSslSocket::SslClientMode;
    const QString closed = connecting ? QStringLiteral("the display refused our key, or is not "
                                                       "accepting connections")
                                      : QStringLiteral("the peer closed the connection during "
                                                       "the TLS handshake");
    w->links << QObject::connect(
        s, &QSslSocket::errorOccurred, context,
        [finish, s, closed, connecting](QAbstractSocket::SocketError e) {
            // Checked in this order, so a remote close wins. A peer with another identity then
            // gets its own message even though it also surfaces as a handshake failure.
            if (e == QAbstractSocket::RemoteHostClosedError)
                finish(closed);
            else if (s->property(kForeignIdentity).toBool())
                finish(QStringLiteral("the peer named another key identity than %1")
                           .arg(QLatin1String(kPskIdentity)));
            else if (e == QAbstractSocket::SslHandshakeFailedError)
                finish((connecting ? closed + QStringLiteral(": ")
                                   : QStringLiteral("the TLS handshake failed (no key, a wrong "
                                                    "key or not TLS): ")) +
                       s->errorString());
            else
                finish(QStringLiteral("the TLS handshake failed: ") + s->errorString());
        });
    w->links << QObject::connect(s, &QSslSocket::disconnected, context,
                                 [finish, closed] { finish(closed); });
    w->links << QObject::connect(w->timer, &QTimer::timeout, context, [finish, timeoutMs] {
        // Shown in seconds with decimals, e.g. 2500 ms reads "2.5 s".
        finish(QStringLiteral("no TLS handshake within %1 s").arg(timeoutMs / 1000.0));
    });
    w->timer->start(timeoutMs);
}

QString PeerAddressText(const QAbstractSocket& s) {
    const QHostAddress a = s.peerAddress();
    // A socket without a peer address gives an empty string, so all such peers share one log
    // entry.
    if (a.isNull())
        return {};
    bool v4 = false;
    const quint32 ip = a.toIPv4Address(&v4);
    // An IPv4-mapped IPv6 address prints as dotted IPv4, so one client counts under one address
    // whichever stack accepted it.
    return v4 ? QHostAddress(ip).toString() : a.toString();
}

// Refusals per address over the last minute, in one-second buckets; what is
// held back between two reports goes out when the report is due.
class TlsListener::RefusalLog {
public:
    // The timer fires in the owner's context; Flush reports what was held back.
    explicit RefusalLog(TlsListener* owner) : owner_(owner) {
        clock_.start();
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, owner, [this] { Flush(); });
    }

    // The first refusal of an address is reported at once. Later ones within kRefusalReportMs of
    // the last report are only counted, and Schedule arms the timer for the earliest pending
    // report.
    void Note(const QString& address, const QString& reason) {
        const qint64 now = clock_.elapsed();
        auto it = entries_.find(address);
        if (it == entries_.end()) {
            // At 256 addresses, the one seen least recently makes room, after its held refusals
            // are reported.
            if (entries_.size() >= kMaxAddresses)
                DropQuietest();
            it = entries_.insert(address, Entry{});
        }
        Entry& e = *it;
        const qint64 second = now / 1000;
        // Bucket index is the second modulo 60, e.g. second 125 uses bucket 5. If that bucket
        // still holds second 65, it is reset to second 125 with no refusals.
        auto& b = e.buckets[size_t(second % kWindowS)];
        if (b.first != second)
            b = {second, 0};
        ++b.second;
        e.lastReason = reason;
        e.lastSeen = now;
        if (e.reported < 0 || now - e.reported >= kRefusalReportMs) {
            Report(address, e, now);
            return;
        }
        ++e.held;
        Schedule(now);
    }

private:
    static constexpr int kWindowS = 60;
    static constexpr qsizetype kMaxAddresses = 256;
    struct Entry {
        std::array<std::pair<qint64, int>, kWindowS> buckets{}; // second, refusals
        qint64 reported = -1; // ms of the last report
        qint64 lastSeen = 0;
        int held = 0;
        QString lastReason;
    };

    // Sums the buckets of the last 60 seconds, e.g. at second 125 seconds 66 to 125; older buckets
    // not yet reused are skipped.
    int Count(const Entry& e, qint64 now) const {
        const qint64 second = now / 1000;
        int n = 0;
        for (const auto& [s, c] : e.buckets)
            if (c > 0 && s > second - kWindowS)
                n += c;
        return n;
    }
    void Report(const QString& address, Entry& e, qint64 now) {
        e.reported = now;
        e.held = 0;
        // Count can be 0 when the held refusals have aged out of the window by flush time, so at
        // least 1 is reported.
        emit owner_->Refused(address, e.lastReason, std::max(1, Count(e, now)));
    }
    // Restarts the timer for the earliest due report among entries with held refusals. With none
    // held, the timer is left alone, and a stray Flush then reports nothing.
    void Schedule(qint64 now) {
        qint64 due = -1;
        for (const Entry& e : std::as_const(entries_))
            if (e.held > 0 && (due < 0 || e.reported + kRefusalReportMs < due))
                due = e.reported + kRefusalReportMs;
        if (due >= 0)
            timer_.start(int(std::max<qint64>(0, due - now)));
    }
    void Flush() {
        const qint64 now = clock_.elapsed();
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->held > 0 && now - it->reported >= kRefusalReportMs)
                Report(it.key(), *it, now);
        Schedule(now);
    }
    // Only called with the table full, so the table is never empty here.
    void DropQuietest() {
        auto quietest = entries_.begin();
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->lastSeen < quietest->lastSeen)
                quietest = it;
        if (quietest->held > 0)
            Report(quietest.key(), *quietest, clock_.elapsed());
        entries_.erase(quietest);
    }

    TlsListener* owner_;
    QElapsedTimer clock_;
    QTimer timer_;
    QHash<QString, Entry> entries_;
};

TlsListener::TlsListener(QObject* parent)
    : QTcpServer(parent), log_(std::make_unique<RefusalLog>(this)) {}

TlsListener::~TlsListener() = default;

void TlsListener::incomingConnection(qintptr descriptor) {
    // Without a key the listener behaves as a plain QTcpServer.
    if (key_.isEmpty()) {
        QTcpServer::incomingConnection(descriptor);
        return;
    }
    auto* s = new QSslSocket(this);
    // A descriptor the socket cannot adopt is neither counted nor logged.
    if (!s->setSocketDescriptor(descriptor)) {
        delete s;
        return;
    }
    const QString address = PeerAddressText(*s);
    // Room for the newcomer: the oldest handshake of its address, or of all,
    // gives way (a silent peer is the oldest; a peer with the key is through
    // in milliseconds).
    const auto oldest = [this](const QString& from) -> QSslSocket* {
        // running_ is in arrival order, so the first match is the oldest; a null `from` matches
        // any entry.
        for (const Running& r : std::as_const(running_))
            if (from.isNull() || r.address == from)
                return r.socket;
        return nullptr;
    };
    // The per-address limit is checked first. When that address already has
    // kMaxHandshakesPerAddress running, its oldest gives way; otherwise the oldest overall goes
    // once the total reaches kMaxHandshakes. Either way one entry leaves before the newcomer is
    // added.
    const auto fromAddress = std::count_if(running_.cbegin(), running_.cend(),
                                           [&](const Running& r) { return r.address == address; });
    if (fromAddress >= kMaxHandshakesPerAddress)
        Drop(oldest(address), QStringLiteral("dropped for a newer connection from the same address "
                                             "(%1 handshakes at once at most)")
                                  .arg(kMaxHandshakesPerAddress));
    else if (running_.size() >= kMaxHandshakes)
        Drop(oldest({}), QStringLiteral("dropped for a newer connection (%1 handshakes at once "
                                        "at most)")
                             .arg(kMaxHandshakes));
    running_.append({s, address});
    ConfigureTls(s, key_);
    // The handshake starts with the peer's first byte; a peer that sends
    // nothing holds its place for a second only.
    auto* firstByte = new QTimer(s);
    firstByte->setSingleShot(true);
    connect(firstByte, &QTimer::timeout, this, [this, s] {
        Drop(s, QStringLiteral("no TLS handshake began within %1 s").arg(kFirstByteTimeoutMs / 1000.0));
    });
    // Only the first readyRead while the socket is unencrypted and the timer is running starts the
    // handshake.
    const auto begin = [this, s, firstByte] {
        if (s->mode() != QSslSocket::UnencryptedMode || !firstByte->isActive())
            return;
        firstByte->stop();
        StartHandshake(s);
    };
    connect(s, &QSslSocket::readyRead, this, begin);
    // A close before the first byte counts as a refusal. Once the handshake starts, this handler
    // is removed and GuardHandshake reports the close.
    connect(s, &QSslSocket::disconnected, this, [this, s, firstByte] {
        if (firstByte->isActive())
            Drop(s, QStringLiteral("the peer closed the connection before the TLS handshake"));
    });
    // The wait is the shorter of the first-byte limit and the whole handshake limit.
    firstByte->start(std::min(kFirstByteTimeoutMs, timeoutMs_));
}

void TlsListener::StartHandshake(QSslSocket* s) {
    // Removes the first-byte handlers that tie the socket to this listener; from here
    // GuardHandshake alone decides the socket's fate.
    s->disconnect(this); // the guard watches from here on
    const QString address = PeerAddressText(*s);
    GuardHandshake(s, timeoutMs_, this, [this, s](const QString& reason) {
        // On success the socket leaves running_ and is queued for nextPendingConnection.
        // newConnection is emitted by hand because the base class's incomingConnection was
        // bypassed.
        if (reason.isEmpty()) {
            Forget(s);
            addPendingConnection(s);
            emit newConnection();
            return;
        }
        Drop(s, reason);
    });
    // Started only after the guard is connected, so no handshake signal is missed.
    s->startServerEncryption();
}

void TlsListener::Forget(QSslSocket* s) {
    running_.removeIf([s](const Running& r) { return r.socket == s; });
}

void TlsListener::Drop(QSslSocket* s, const QString& reason) {
    const auto it = std::find_if(running_.cbegin(), running_.cend(),
                                 [s](const Running& r) { return r.socket == s; });
    // A socket already dropped or handed over is not found, so a second drop, e.g. by timeout and
    // disconnect, is logged once.
    if (it == running_.cend())
        return; // dropped already
    // Copied before Forget erases the entry the iterator points at.
    const QString address = it->address;
    Forget(s);
    s->disconnect(this);
    s->abort();
    s->deleteLater();
    log_->Note(address, reason);
}

} // namespace lnk
