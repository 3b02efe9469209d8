/*
 * Implements what server and client share. Outgoing calls are encoded by ipc_wire and passed to
 * the subclass's do_call. Incoming bytes are framed into records by read_records, decoded, and
 * dispatched by name to the callback table. The table is the only state here; each subclass
 * supplies the transport and decides what to do when read_records reports that framing is lost.
 */
#include <qv/services/ipc.h>

#include <qv/services/ipc_wire.h>

#include <QDebug>
#include <QIODevice>
#include <QPointer>
#include <utility>

namespace qv {

ipc::ipc(QObject* parent) : QObject(parent) {}

ipc::~ipc() = default;

void ipc::register_callback(const QString& name, callback function) {
    if (callbacks.contains(name))
        qWarning() << "Overwriting callback" << name;
    if (!function)
        qWarning() << "Callback for command" << name << "is null!";
    callbacks.insert(name, std::move(function));
}

void ipc::call(const QString& name, const IPCFunctionArgsType& args) {
    // Encoding happens before logging or sending, so do_call only ever receives wire bytes, never
    // the argument map.
    const QByteArray payload = ipc_wire::encode_payload(args);
    qDebug() << "Trying to call" << name << "with args" << args;
    do_call(name, payload);
}

void ipc::run_callback(const QString& name, const IPCFunctionArgsType& args) {
    qDebug() << "Trying to run" << name << "with args" << args;
    const auto found = callbacks.constFind(name);
    if (found == callbacks.constEnd()) {
        qWarning() << "No callback found for command" << name;
        return;
    }
    if (!*found) {
        qCritical() << "Callback for command" << name << "is null!";
        return;
    }
    // A copy: the callback may register another one under its own name while it runs.
    const callback function = *found;
    function(args);
}

void ipc::decode_payload(const QString& name, const QByteArray& payload) {
    const QVariant value = ipc_wire::decode_payload(payload);
    if (!value.isValid())
        qCritical() << "Deserialized variant is not valid!" << value;
    // An invalid variant converts to an empty map, so a payload that fails the check still runs
    // the callback, with no arguments.
    run_callback(name, value.toMap());
}

bool ipc::read_records(QIODevice& device, const std::function<bool()>& keep_reading) {
    // A new reader is made on each call; a partial record waits in the device, not in the reader,
    // because read() only peeks until the record is whole.
    ipc_wire::record_reader reader(device);
    // A callback may close the connection; the device may then be gone or closed.
    const QPointer<QIODevice> alive(&device);
    // The condition is tested before every record, so keep_reading sees whatever the previous
    // callback changed; the QPointer is checked first so that a destroyed device is never touched.
    while (alive && device.isOpen() && (!keep_reading || keep_reading())) {
        QString name;
        QByteArray payload;
        switch (reader.read(name, payload)) {
        case ipc_wire::record_reader::result::record:
            decode_payload(name, payload);
            break;
        case ipc_wire::record_reader::result::incomplete:
            return true;
        case ipc_wire::record_reader::result::malformed:
            qCritical() << "Dropping malformed IPC data:" << reader.error() << "- closing the connection";
            return false;
        }
    }
    // Reached once the device is gone or closed, or keep_reading said no; whole records still
    // buffered are left unread.
    return true;
}

void ipc::write_record(QIODevice& device, const QString& name, const QByteArray& payload) {
    const QByteArray record = ipc_wire::encode_record(name, payload);
    const qint64 written = device.write(record);
    // Equality means the device took the whole record into its buffer, not that the peer has read
    // it.
    if (written == record.size())
        qDebug() << "Wrote" << written << "bytes to named pipe";
    else
        qCritical() << "Could not write all data. Wrote" << written << "but needed to write" << record.size() << "!";
}

void ipc::drop_incomplete_record(QIODevice& device) {
    // A closed device counts as holding nothing; the bytes are only counted for the log and stay
    // where they are.
    const qint64 left = device.isOpen() ? device.bytesAvailable() : 0;
    if (left > 0)
        qWarning() << "Dropping" << left << "bytes of an incomplete IPC record";
}

}  // namespace qv
