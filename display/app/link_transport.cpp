/*
 * Carries the display program's link to the server over a TCP listener (winsock_) or a local
 * channel (channel_), chosen by Open and remembered in local_. Outgoing texts from the client
 * object reach Send, which frames them and writes them to the link in use; incoming TCP data is
 * handed to the client on each arrival, and the local channel is connected to it directly.
 * ConnectionRequest applies the one-server rule to each TCP request, and PollPeer retries the
 * local channel until the server's end answers. closed_ is set by Close and cleared by Open; while
 * it is set, closings are not reported as the server's doing.
 */
#include "display/app/link_transport.h"

#include "link/cli_srv.h"
#include "link/messages.h"
#include "link/text_rules.h"

LinkTransport::LinkTransport(QObject* parent) : QObject(parent) {
    // Client output comes back here to be framed and sent.
    connect(&client_, &vna::SendData, this, &LinkTransport::Send);
    connect(&winsock_, &lnk::Winsock::ConnectionRequest, this,
            &LinkTransport::ConnectionRequest);
    connect(&winsock_, &lnk::Winsock::DataArrival, this,
            [this](qint64) { client_.ReceiveData(winsock_.GetData()); });
    connect(&winsock_, &lnk::Winsock::Closed, this, [this] {
        // A close that Close caused finds closed_ already set and stays silent.
        if (!closed_)
            emit Closed("The server closed the link.");
    });
    connect(&winsock_, &lnk::Winsock::Refused, this, &LinkTransport::Refused);
    // 100 ms between tries to reach the server's channel.
    peerPoll_.setInterval(100);
    connect(&peerPoll_, &QTimer::timeout, this, &LinkTransport::PollPeer);
}

// Close returns at once once closed_ is set, so a Close before destruction is not repeated here.
LinkTransport::~LinkTransport() { Close(); }

bool LinkTransport::Open(bool local, const std::string& tcpPort, bool allInterfaces,
                         const QByteArray& key, QString* error) {
    local_ = local;
    // Cleared so that closings of a reopened link are reported again.
    closed_ = false;
    if (local_) {
        channel_ = std::make_unique<lnk::CliSrv>("Display", "VNAIO");
        connect(channel_.get(), &lnk::CliSrv::MsgData, &client_, &vna::ReceiveData);
        connect(channel_.get(), &lnk::CliSrv::PeerGone, this, [this] {
            if (!closed_)
                emit Closed("The server's channel closed.");
        });
        QString why;
        if (!channel_->Open(&why)) {
            // The failed channel is dropped, so connected() reports false and nothing stays open.
            channel_.reset();
            if (error)
                *error = "Cannot open the local link \"Display\": " + why;
            return false;
        }
        // The server's channel may not be there yet; the timer keeps trying until PollPeer reaches
        // it.
        peerPoll_.start();
        return true;
    }
    const double port = txt::Val(tcpPort);
    const QString portText = QString::fromStdString(tcpPort);
    // Values outside 0..65535 are refused before the cast to quint16 could wrap them; a fraction
    // such as "80.5" is cut to 80 by the cast.
    if (port < 0 || port > 65535) {
        if (error)
            *error = "The TCP port " + portText + " is not a port number.";
        return false;
    }
    winsock_.setLocalPort(static_cast<quint16>(port));
    // Loopback only, unless allInterfaces lets other machines connect.
    winsock_.setBindAddress(allInterfaces ? QHostAddress(QHostAddress::Any)
                                          : QHostAddress(QHostAddress::LocalHost));
    winsock_.setKey(key);
    if (!winsock_.Listen()) {
        if (error)
            *error = "Cannot listen on TCP port " + portText +
                     " (is another display program running?).";
        return false;
    }
    return true;
}

quint16 LinkTransport::tcpPort() const { return winsock_.listening() ? winsock_.localPort() : 0; }

bool LinkTransport::connected() const {
    if (local_)
        return channel_ && channel_->peerConnected();
    return winsock_.State() == lnk::Winsock::kConnected;
}

void LinkTransport::Close() {
    if (closed_)
        return;
    closed_ = true;
    peerPoll_.stop();
    // The stop text goes only to a connected peer, and up to 1000 ms are allowed for it to be
    // written before the socket closes.
    if (winsock_.State() == lnk::Winsock::kConnected) {
        winsock_.SendData(QByteArray::fromStdString(msg::StopText()));
        winsock_.waitForBytesWritten(1000);
    }
    if (winsock_.State() != lnk::Winsock::kClosed)
        winsock_.Close();
    // Listening stops in every case, so no server can connect after Close.
    winsock_.StopListening();
    if (channel_)
        channel_->Close();
}

void LinkTransport::Send(const QByteArray& text) {
    // "12" goes out as "12 #"; with the link down the text is dropped.
    const QByteArray wire = text + " #";
    if (local_) {
        if (channel_)
            channel_->SendMsgData(wire);
    } else if (winsock_.State() == lnk::Winsock::kConnected) {
        winsock_.SendData(wire);
    }
}

void LinkTransport::ConnectionRequest(int requestID) {
    // second means a server already holds the link; first keeps its address before peer_ is
    // overwritten.
    const bool second = winsock_.State() == lnk::Winsock::kConnected;
    const QString first = peer_;
    if (second && !replaceServer_) {
        // The first server keeps the link; the newcomer is told and closed.
        const QString from = winsock_.requestAddress(requestID);
        winsock_.Decline(requestID,
                         QByteArray::fromStdString(msg::WithTerminator(msg::LinkRefused(1))));
        emit SecondServer("a second server connected from " + from +
                          " and was refused; the first, from " + first + ", stays connected");
        return;
    }
    if (second)
        winsock_.SendData(QByteArray::fromStdString(msg::WithTerminator(msg::LinkRefused(2))));
    // Otherwise a request replaces the connection there was (one that ended).
    if (winsock_.State() != lnk::Winsock::kClosed)
        winsock_.Close();
    // Cleared before Accept, so the new connection starts on an empty receive state.
    client_.ClearReceived();
    winsock_.Accept(requestID);
    peer_ = winsock_.peerAddress();
    // A secured link names the peer's address; an unsecured one reports only that TCP is up.
    emit Connected(winsock_.secured() ? "Server connected from " + peer_
                                      : QString("Link to the server up (TCP)."));
    if (second)
        emit SecondServer("a second server connected from " + peer_ + " and replaced the first");
}

void LinkTransport::PollPeer() {
    // Once the server's channel answers, polling stops and Connected is emitted a single time.
    if (channel_ && channel_->ConnectPeer()) {
        peerPoll_.stop();
        emit Connected("Link to the server up (local channel).");
    }
}
