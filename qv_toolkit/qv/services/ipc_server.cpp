#include <qv/services/ipc_server.h>

#include <qv/services/ipc_peer.h>

#include <QDebug>
#include <QTimer>

#include <utility>

namespace qv {

namespace {

// How long a probe waits for an endpoint to accept before taking it for dead.
constexpr int probe_timeout_ms = 1000;

// How long a connection being closed waits for its peer to take what was written to it.
constexpr int flush_timeout_ms = 5000;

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

// Counts a running handler of a peer's socket. A socket must not be deleted while one of its
// signals is being emitted: a command run from readyRead processes events, and a deleteLater
// issued in there would be carried out by the next nested processEvents, under the emission.
class ipc_server::handler_scope {
public:
    explicit handler_scope(ipc_server& server) : server(server) { ++server.handlers_running; }
    handler_scope(const handler_scope&) = delete;
    handler_scope& operator=(const handler_scope&) = delete;
    ~handler_scope() {
        if (--server.handlers_running > 0)
            return;
        // Posted from the outermost handler, so carried out only once its emission has returned.
        for (const QPointer<QLocalSocket>& socket : std::exchange(server.departed_peers, {}))
            if (socket)
                socket->deleteLater();
    }

private:
    ipc_server& server;
};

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
    const QString lock_path = ipc_endpoint_lock::path_for_server_name(name);
    ipc_endpoint_lock claim(lock_path);
    if (claim.status() == ipc_endpoint_lock::state::busy) {
        qWarning() << "Another process is listening on endpoint" << name << "- leaving it alone";
        return false;
    }
    if (claim.status() == ipc_endpoint_lock::state::failed) {
        qWarning() << "Can't claim endpoint" << name << "- its lock file" << lock_path
                   << "can't be used:" << claim.error().toUtf8().constData();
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

void ipc_server::call_peer(peer_id to, const QString& name, const IPCFunctionArgsType& args) {
    if (peer != nullptr && to != current_peer()) {
        qWarning() << "Not sending" << name << "- the peer that asked for it has left";
        return;
    }
    call(name, args);  // with no peer at all, that logs it and sends nothing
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
    ++peer_number;
    read_connection = connect(peer, &QLocalSocket::readyRead, this, &ipc_server::on_peer_received_data);
    close_connection = connect(peer, &QLocalSocket::disconnected, this, &ipc_server::on_peer_closed);
    // Accepted late (the last peer's command ran while this one waited), the peer may already
    // have sent its commands, or left: those signals went to nobody, so they are handled here,
    // from the event loop.
    QMetaObject::invokeMethod(
        this,
        [this, socket] {
            if (peer == socket && socket->bytesAvailable() > 0)
                on_peer_received_data();
            if (peer == socket && socket->state() != QLocalSocket::ConnectedState)
                on_peer_closed();
        },
        Qt::QueuedConnection);
}

void ipc_server::notice_a_peer_that_has_left() {
    // The peer's socket is read now, without waiting: what it sent runs first, in order, and its
    // leaving is handled (on_peer_closed). A controller that tried the socket and connected again
    // at once, before the event loop came to the first connection, is then served, not turned
    // away by a peer that is already gone. A peer that is there and silent stays.
    const handler_scope running(*this);
    while (peer != nullptr && peer->state() == QLocalSocket::ConnectedState && peer->waitForReadyRead(0)) {
    }
}

void ipc_server::on_peer_received_data() {
    QLocalSocket* const socket = peer;
    if (socket == nullptr)
        return;
    const handler_scope running(*this);
    qDebug() << "Got data from peer:" << socket->bytesAvailable() << "bytes";
    // What a peer sent after a command during which it left is nobody's any more: not read.
    const bool framed = read_records(*socket, [this, socket] { return socket == peer; });
    if (!framed && socket == peer)
        close_after_sending(*socket);  // handled as the peer leaving once it is closed
}

void ipc_server::close_after_sending(QLocalSocket& socket) {
    // Answers already written (an export's before a malformed record in the same write) go out
    // first: disconnectFromServer waits for them, abort() would throw them away. Nothing more is
    // read, the data having lost its framing; a peer that takes nothing is cut off in the end.
    disconnect(read_connection);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        QTimer::singleShot(flush_timeout_ms, &socket, [&socket] { socket.abort(); });
}

void ipc_server::release(QLocalSocket* socket) {
    if (handlers_running > 0)
        departed_peers.emplace_back(socket);
    else
        socket->deleteLater();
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
    release(peer);
    peer = nullptr;
}

}  // namespace qv
