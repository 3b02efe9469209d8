#pragma once
// The remote-control endpoint of the application: a local server that serves one peer at a time.
// Its socket is open to this user only, and a peer of another user is refused; a second peer
// while one is attached is turned away at once.
#include <qv/ipc.h>
#include <qv/ipc_endpoint_lock.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <QMetaObject>

namespace qv {

class ipc_server : public ipc {
    Q_OBJECT
public:
    explicit ipc_server(QObject* parent = nullptr);
    ~ipc_server() override;

    // Listens on `name` (a socket in the temporary folder). The name is claimed first
    // (ipc_endpoint_lock.h), so of two servers that ask at once exactly one listens. A live
    // endpoint of that name, for example another running instance, is left alone and listening
    // fails; one that a crashed process left behind is removed.
    bool listen(const QString& name);
    bool is_listening() const;
    // The socket's path while listening.
    QString full_server_name() const;

    // True from the acceptance of a peer until its disconnection has been handled.
    bool is_connected() const override;
    void do_call(const QString& name, const QByteArray& payload) override;

private slots:
    void on_server_connection_pending();
    void on_peer_received_data();
    void on_peer_closed();

private:
    // Handles the peer's leaving at once when it has already left.
    void notice_a_peer_that_has_left();

    QLocalServer server;
    QLocalSocket* peer = nullptr;
    QMetaObject::Connection read_connection;
    QMetaObject::Connection close_connection;
    ipc_endpoint_lock endpoint_lock;  // held while listening
};

}  // namespace qv
