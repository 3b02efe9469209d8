#pragma once
// A controller for the remote-control tests: a local socket that writes each command record at
// once (flushed, so it arrives while the program is busy) and collects the messages the program
// sends back, in the channel's own wire format.
#include <qv/services/ipc_wire.h>

#include <qt_wait.h>

#include <QDebug>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVariantMap>

#include <vector>

#include <ostream>

// Argument maps print as Qt's debug text in test failures.
inline void PrintTo(const QVariantMap& map, std::ostream* out) {
    QString text;
    QDebug(&text) << map;
    *out << text.toStdString();
}

namespace app_test {

class remote_test_client {
public:
    struct message {
        QString name;
        QVariantMap args;
    };

    remote_test_client() {
        QObject::connect(&socket, &QLocalSocket::readyRead, [this] { read(); });
    }

    // Connects to the server `name` (a name in the temporary folder or a socket's path), trying
    // again until it listens or `timeout_ms` has passed.
    bool connect_to(const QString& name, int timeout_ms = 30000) {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            socket.connectToServer(name);
            if (socket.waitForConnected(1000))
                return true;
            socket.abort();
            if (clock.elapsed() > timeout_ms)
                return false;
            QThread::msleep(20);  // the program is still starting
        }
    }

    // One command as it goes over the wire; records joined are sent in one write by send_raw.
    static QByteArray record(const QString& name, const QVariantMap& args) {
        return qv::ipc_wire::encode_record(name, qv::ipc_wire::encode_payload(args));
    }

    void send(const QString& name, const QVariantMap& args) { send_raw(record(name, args)); }

    // The photographs of `files` exported as `name` into the folder `location`, with `rows` rows.
    void ask_export(const QStringList& files, const QString& location, const QString& name, int rows = 1) {
        send("LoadFiles", {{"Files", files}});
        send("SetPath", {{"Name", "ExportLocation"}, {"Value", location}});
        send("SetPath", {{"Name", "OutputFolder"}, {"Value", name}});
        send("DoAction", {{"Name", "Export"}, {"VLayers", rows}});
    }

    void send_raw(const QByteArray& bytes) {
        socket.write(bytes);
        socket.waitForBytesWritten(5000);
    }

    bool connected() const { return socket.state() == QLocalSocket::ConnectedState; }

    // Runs the event loop until `count` messages have come or `timeout_ms` has passed.
    bool wait_for_messages(std::size_t count, int timeout_ms = 60000) {
        return stk_test::wait_until([&] { return received.size() >= count; }, timeout_ms);
    }

    // Runs the event loop until the server has closed the connection.
    bool wait_for_disconnection(int timeout_ms = 10000) {
        return stk_test::wait_until([&] { return !connected(); }, timeout_ms);
    }

    std::vector<message> received;
    QLocalSocket socket;

private:
    void read() {
        qv::ipc_wire::record_reader reader(socket);
        for (;;) {
            message m;
            QByteArray payload;
            if (reader.read(m.name, payload) != qv::ipc_wire::record_reader::result::record)
                return;
            m.args = qv::ipc_wire::decode_payload(payload).toMap();
            received.push_back(std::move(m));
        }
    }
};

}  // namespace app_test
