#pragma once
// The remote-control endpoint of a controlling program: connects to a server by name and sends
// it commands; messages the server sends back run this endpoint's callbacks. A server run by
// another user is refused.
#include <qv/services/ipc.h>

#include <QLocalSocket>

namespace qv {

class ipc_client : public ipc {
    Q_OBJECT
public:
    explicit ipc_client(QObject* parent = nullptr);
    ~ipc_client() override;

    // Connects to the server `name` unless connected already (then nothing changes).
    void use(const QString& name);

    bool is_connected() const override;
    // Reconnects to the last server first when the connection was lost.
    void do_call(const QString& name, const QByteArray& payload) override;

private slots:
    void on_received_data();
    void on_server_closed();

private:
    void check_server_user();

    QLocalSocket socket;
    QString server_name;
};

}  // namespace qv
