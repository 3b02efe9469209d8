#pragma once
// The remote-control endpoint of the application: a local server that serves one peer at a time.
// Its socket is open to this user only, and a peer of another user is refused; a second peer
// while one is attached is turned away at once.
//
// A peer may leave at any moment, also while one of its commands runs and processes events (an
// export): its socket stays alive until no handler of it runs any more, the rest of what it sent
// is not read, and an answer to it (call_peer) is dropped instead of going to the next peer. Data
// that can't be framed closes the connection once what was already written to it has gone out.
#include <qv/services/ipc.h>
#include <qv/services/ipc_endpoint_lock.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <QMetaObject>
#include <QPointer>

#include <vector>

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

    // Tells the peers apart: every accepted peer gets a new number, 0 means none.
    using peer_id = quint64;
    // The attached peer (the one whose commands run while it is attached), or 0.
    peer_id current_peer() const { return peer != nullptr ? peer_number : 0; }
    // Sends to `to` only while that peer is still attached; otherwise logs and drops the message
    // (with no peer attached, as call does), so an answer never reaches a peer that did not ask.
    void call_peer(peer_id to, const QString& name, const IPCFunctionArgsType& args);

private slots:
    void on_server_connection_pending();
    void on_peer_received_data();
    void on_peer_closed();

private:
    class handler_scope;

    // Handles the peer's leaving at once when it has already left.
    void notice_a_peer_that_has_left();
    // Closes the peer's connection once what was written to it has gone out.
    void close_after_sending(QLocalSocket& socket);
    // Deletes a departed peer's socket once no handler of it runs any more.
    void release(QLocalSocket* socket);

    QLocalServer server;
    QLocalSocket* peer = nullptr;
    peer_id peer_number = 0;  // of the attached peer; counts up with every peer
    QMetaObject::Connection read_connection;
    QMetaObject::Connection close_connection;
    // Handlers of a peer's socket on the stack (reading its records runs commands, which may
    // process events); sockets of peers that left meanwhile wait until the count is back at 0.
    int handlers_running = 0;
    std::vector<QPointer<QLocalSocket>> departed_peers;
    ipc_endpoint_lock endpoint_lock;  // held while listening
};

}  // namespace qv
