#include <qv/ipc_server.h>

#include <qv/ipc_peer.h>

#include <QDebug>

#include <utility>

namespace qv {

namespace {

// How long a probe waits for an endpoint to accept before taking it for dead.
constexpr int probe_timeout_ms = 1000;

// Whether a process accepts connections on `name`. Listening replaces the socket file, so this
// is asked first: a running instance must keep its endpoint.
bool endpoint_answers(const QString& name) {
    QLocalSocket probe;
    probe.connectToServer(name, QIODevice::ReadWrite);
    const bool answered = probe.waitForConnected(probe_timeout_ms);
    probe.abort();
    return answered;
}

void turn_away(QLocalSocket* socket) {
    socket->abort();
    socket->deleteLater();
}

}  // namespace

ipc_server::ipc_server(QObject* parent) : ipc(parent) {
    connect(&server, &QLocalServer::newConnection, this, &ipc_server::on_server_connection_pending);
    // The socket file is this user's alone; the peer's user is checked on every connection too.
    server.setSocketOptions(QLocalServer::UserAccessOption);
    server.setMaxPendingConnections(1);
}

ipc_server::~ipc_server() {
    disconnect(read_connection);
    disconnect(close_connection);
    if (peer != nullptr && peer->isOpen())
        peer->close();
    if (server.isListening())
        server.close();
    endpoint_lock = ipc_endpoint_lock();
}

bool ipc_server::listen(const QString& name) {
    if (server.isListening())
        server.close();
    endpoint_lock = ipc_endpoint_lock();
    // Claimed before anything is checked or replaced: whoever holds the claim serves the name.
    ipc_endpoint_lock claim(ipc_endpoint_lock::path_for_server_name(name));
    if (claim.status() == ipc_endpoint_lock::state::busy) {
        qWarning() << "Another process is listening on endpoint" << name << "- leaving it alone";
        return false;
    }
    if (claim.status() == ipc_endpoint_lock::state::failed) {
        qWarning() << "Can't claim endpoint" << name << "-" << claim.error().toUtf8().constData();
        return false;
    }
    // A program that does not take the claim may still serve the name.
    if (endpoint_answers(name)) {
        qWarning() << "Another process is listening on endpoint" << name << "- leaving it alone";
        return false;
    }
    if (!server.listen(name)) {
        qWarning() << "Failed to listen on endpoint" << name
                   << " trying to clean up a previously exising LocalServer that didn't shutdown properly";
        QLocalServer::removeServer(name);
        if (!server.listen(name))
            return false;
    }
    endpoint_lock = std::move(claim);
    return true;
}

bool ipc_server::is_listening() const { return server.isListening(); }

QString ipc_server::full_server_name() const { return server.fullServerName(); }

bool ipc_server::is_connected() const { return peer != nullptr; }

void ipc_server::do_call(const QString& name, const QByteArray& payload) {
    if (peer == nullptr) {
        qCritical() << "Trying to call a function without peer connected";
        return;
    }
    write_record(*peer, name, payload);
}

void ipc_server::on_server_connection_pending() {
    if (!server.hasPendingConnections())
        return;
    qDebug() << "New pending IPC connection";
    QLocalSocket* const socket = server.nextPendingConnection();
    if (!ipc_peer_is_same_user(*socket)) {
        const auto user = ipc_peer_user(*socket);
        qWarning() << "Refusing IPC connection from user id" << (user ? qint64(*user) : qint64(-1));
        turn_away(socket);
        return;
    }
    notice_a_peer_that_has_left();
    if (peer != nullptr) {
        qDebug() << "Already have a peer. Skipping";
        turn_away(socket);
        return;
    }
    qDebug() << "Accepting new peer";
    peer = socket;
    read_connection = connect(peer, &QLocalSocket::readyRead, this, &ipc_server::on_peer_received_data);
    close_connection = connect(peer, &QLocalSocket::disconnected, this, &ipc_server::on_peer_closed);
}

void ipc_server::notice_a_peer_that_has_left() {
    // The peer's socket is read now, without waiting: what it sent runs first, in order, and its
    // leaving is handled (on_peer_closed). A controller that tried the socket and connected again
    // at once, before the event loop came to the first connection, is then served, not turned
    // away by a peer that is already gone. A peer that is there and silent stays.
    while (peer != nullptr && peer->state() == QLocalSocket::ConnectedState && peer->waitForReadyRead(0)) {
    }
}

void ipc_server::on_peer_received_data() {
    QLocalSocket* const socket = peer;
    if (socket == nullptr)
        return;
    qDebug() << "Got data from peer:" << socket->bytesAvailable() << "bytes";
    if (!read_records(*socket) && socket == peer)
        socket->abort();  // handled as the peer leaving
}

void ipc_server::on_peer_closed() {
    if (peer == nullptr) {
        qDebug() << "Peer closing connection but no peer assigned. What is going on?";
        return;
    }
    qDebug() << "Peer closing connection";
    drop_incomplete_record(*peer);
    disconnect(read_connection);
    disconnect(close_connection);
    peer->deleteLater();
    peer = nullptr;
}

}  // namespace qv
