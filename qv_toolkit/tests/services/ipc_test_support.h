#pragma once
// The IPC tests' QCoreApplication (kept until exit), event-loop waits, unique server names and
// a raw local socket for writing bytes that no endpoint would send.
#include "message_capture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QString>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace services_test {

class core_application : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "qv_services_ipc_tests";
        static char* argv[] = {name, nullptr};
        static QCoreApplication* const app = new QCoreApplication(argc, argv);
        (void)app;
    }
};

inline ::testing::Environment* const core_application_environment =
    ::testing::AddGlobalTestEnvironment(new core_application);

// Runs the event loop until `done` holds or `timeout_ms` has passed; returns `done()`.
inline bool wait_until(const std::function<bool()>& done, int timeout_ms = 3000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeout_ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// Runs the event loop for `ms` milliseconds: for checking that nothing happens.
inline void settle(int ms = 100) {
    wait_until([] { return false; }, ms);
}

// A server name no other test (or test run) uses.
inline QString unique_server_name() {
    static int counter = 0;
    return QStringLiteral("qv.rotavue.ipc.test.%1.%2").arg(::getpid()).arg(++counter);
}

// A plain socket connected to `name`, for sending raw bytes.
inline bool connect_raw(QLocalSocket& socket, const QString& name) {
    socket.connectToServer(name);
    return socket.waitForConnected(2000);
}

inline void send_raw(QLocalSocket& socket, const QByteArray& bytes) {
    socket.write(bytes);
    socket.flush();
}

}  // namespace services_test
