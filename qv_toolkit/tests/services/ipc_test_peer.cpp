// A peer of another user for the IPC tests, run through setpriv as "nobody":
//   qv_ipc_test_peer send <socket path>   connects, sends "DoAction" and waits to be dropped;
//                                         exit 0 dropped, 3 could not connect, 4 kept
//   qv_ipc_test_peer serve <socket path>  listens (world-accessible) and prints "listening";
//                                         ends when its first peer leaves, or after 10 s
#include <qv/services/ipc_wire.h>

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <cstdio>
#include <cstring>

namespace {

int send(const QString& path) {
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(2000))
        return 3;
    socket.write(qv::ipc_wire::encode_record("DoAction", qv::ipc_wire::encode_payload({{"Name", "Export"}})));
    socket.waitForBytesWritten(2000);
    if (socket.state() == QLocalSocket::UnconnectedState || socket.waitForDisconnected(3000))
        return 0;
    return 4;
}

int serve(QCoreApplication& application, const QString& path) {
    QLocalServer server;
    server.setSocketOptions(QLocalServer::WorldAccessOption);
    if (!server.listen(path))
        return 3;
    QObject::connect(&server, &QLocalServer::newConnection, [&server] {
        QLocalSocket* peer = server.nextPendingConnection();
        QObject::connect(peer, &QLocalSocket::disconnected, &QCoreApplication::quit);
    });
    QTimer::singleShot(10000, &application, &QCoreApplication::quit);
    std::puts("listening");
    std::fflush(stdout);
    return application.exec();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc != 3)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[2]);
    if (std::strcmp(argv[1], "send") == 0)
        return send(path);
    if (std::strcmp(argv[1], "serve") == 0)
        return serve(application, path);
    return 2;
}
