#pragma once
// The remote-control channel: an endpoint keeps a table from command name to callback, runs the
// callback of every command record it receives and sends named messages to its peer. Records
// and payloads are those of <qv/services/ipc_wire.h>; qv::ipc_server and qv::ipc_client carry
// them over local sockets.
//
//     server.register_callback("LoadFiles", [this](const qv::ipc::IPCFunctionArgsType& args) {
//         add_files(args.value("Files").toStringList());
//     });
//     server.listen("qv.rotavue.ipc");
//     ...
//     server.call("ActionDone", {{"Name", "Export"}});
#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>

class QIODevice;

namespace qv {

class ipc : public QObject {
    Q_OBJECT
public:
    using IPCFunctionArgsType = QMap<QString, QVariant>;
    using callback = std::function<void(const IPCFunctionArgsType&)>;

    explicit ipc(QObject* parent = nullptr);
    ~ipc() override;

    // Stores `function` under `name`, replacing an earlier one; warns when it replaces one and
    // when the function is empty (running that command then logs an error and calls nothing).
    void register_callback(const QString& name, callback function);

    // Sends one message to the peer; failures are logged, never reported to the caller.
    void call(const QString& name, const IPCFunctionArgsType& args);

    // Runs the callback stored under `name` with `args`, synchronously.
    void run_callback(const QString& name, const IPCFunctionArgsType& args);

    // Runs `name` with the argument map that `payload` holds; a payload that holds none is
    // logged, and the callback runs with an empty map.
    void decode_payload(const QString& name, const QByteArray& payload);

    virtual bool is_connected() const = 0;
    // Sends one record made of `name` and `payload`.
    virtual void do_call(const QString& name, const QByteArray& payload) = 0;

protected:
    // Runs every whole record that `device` holds, in order, and leaves a partial one there for
    // the next call; stops early once `keep_reading` (when given) says no, asked before each
    // record. False when the data cannot be framed any more (a forged or oversized header): that
    // is logged, and the caller drops the connection.
    bool read_records(QIODevice& device, const std::function<bool()>& keep_reading = {});

    // Writes one record in a single write and logs how it went.
    static void write_record(QIODevice& device, const QString& name, const QByteArray& payload);

    // Logs the bytes of a record that the peer left unfinished when it went.
    static void drop_incomplete_record(QIODevice& device);

private:
    QMap<QString, callback> callbacks;
};

}  // namespace qv
