/*
 * Wires a QLocalSocket's signals to the shared ipc code. Once connected, the server's user is
 * checked and a server of another user is cut off. Incoming data runs callbacks through
 * read_records, and a server that closes is logged and the socket closed. Calls reconnect to the
 * remembered name when the socket has dropped.
 */
#include <qv/services/ipc_client.h>

#include <qv/services/ipc_peer.h>

#include <QDebug>

namespace qv {

ipc_client::ipc_client(QObject* parent) : ipc(parent) {
    connect(&socket, &QLocalSocket::readyRead, this, &ipc_client::on_received_data);
    connect(&socket, &QLocalSocket::disconnected, this, &ipc_client::on_server_closed);
    connect(&socket, &QLocalSocket::connected, this, &ipc_client::check_server_user);
}

ipc_client::~ipc_client() {
    // Detaching this object's slots first keeps close() from emitting disconnected into
    // on_server_closed during destruction.
    socket.disconnect(this);
    if (socket.isOpen())
        socket.close();
}

void ipc_client::use(const QString& name) {
    if (socket.isOpen())
        return;
    server_name = name;
    socket.connectToServer(name, QIODevice::ReadWrite);
}

bool ipc_client::is_connected() const { return socket.isOpen(); }

void ipc_client::do_call(const QString& name, const QByteArray& payload) {
    if (!is_connected() && !server_name.isEmpty())
        socket.connectToServer(server_name, QIODevice::ReadWrite);
    if (!is_connected()) {
        qCritical() << "IPC connection not open!";
        return;
    }
    write_record(socket, name, payload);
}

void ipc_client::on_received_data() {
    if (!read_records(socket))
        socket.abort();
}

void ipc_client::on_server_closed() {
    qWarning() << "Server closed connection";
    drop_incomplete_record(socket);
    if (socket.isOpen())
        socket.close();
}

void ipc_client::check_server_user() {
    if (ipc_peer_is_same_user(socket))
        return;
    const auto user = ipc_peer_user(socket);
    qCritical() << "Refusing IPC server of user id" << (user ? qint64(*user) : qint64(-1));
    socket.abort();
}

}  // namespace qv
