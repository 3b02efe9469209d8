// Who may reach the endpoint: the socket file is the user's own, peers of other users are
// refused both ways, a running instance's endpoint is never taken over, and of two servers that
// start at once only one listens.
#include "ipc_test_support.h"

#include <qv/services/ipc_client.h>
#include <qv/services/ipc_server.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <cstring>
#include <memory>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#ifndef QV_IPC_TEST_PEER
#error "QV_IPC_TEST_PEER must name the peer helper program"
#endif

namespace {

using services_test::message_capture;
using services_test::wait_until;
using args_type = qv::ipc::IPCFunctionArgsType;

TEST(ipc_security, the_socket_file_is_the_users_alone) {
    qv::ipc_server server;
    ASSERT_TRUE(server.listen(services_test::unique_server_name()));
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(server.full_server_name()).constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, ::geteuid());
}

TEST(ipc_security, a_running_instance_keeps_its_endpoint) {
    message_capture log;
    const QString name = services_test::unique_server_name();
    qv::ipc_server running;
    int commands = 0;
    running.register_callback("DoAction", [&](const args_type&) { ++commands; });
    ASSERT_TRUE(running.listen(name));

    qv::ipc_server second;
    EXPECT_FALSE(second.listen(name));
    EXPECT_FALSE(second.is_listening());
    EXPECT_TRUE(log.has(QtWarningMsg, "Another process is listening on endpoint"));

    qv::ipc_client client;
    client.use(name);
    client.call("DoAction", {});
    EXPECT_TRUE(wait_until([&] { return commands == 1; }));
}

TEST(ipc_security, an_endpoint_left_by_a_dead_process_is_replaced) {
    const QString name = services_test::unique_server_name();
    const QByteArray path = QFile::encodeName(QDir::tempPath() + "/" + name);
    // A bound socket whose process never listened or cleaned up.
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(stale, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.constData(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(stale);
    ASSERT_TRUE(QFile::exists(QFile::decodeName(path)));
    // And its claim's file, which nobody holds any more.
    QFile left_claim(qv::ipc_endpoint_lock::path_for_server_name(name));
    ASSERT_TRUE(left_claim.open(QIODevice::WriteOnly));
    left_claim.close();

    qv::ipc_server server;
    int commands = 0;
    server.register_callback("DoAction", [&](const args_type&) { ++commands; });
    ASSERT_TRUE(server.listen(name));
    qv::ipc_client client;
    client.use(name);
    client.call("DoAction", {});
    EXPECT_TRUE(wait_until([&] { return commands == 1; }));
}

// Two servers (threads here; two processes behave alike) ask for one name at the same moment:
// exactly one listens, and the other says so instead of listening on a socket nobody reaches.
TEST(ipc_security, of_two_servers_started_at_once_exactly_one_listens) {
    for (int round = 0; round < 25; ++round) {
        const QString name = services_test::unique_server_name();
        std::atomic<int> at_start{0};
        std::atomic<int> listened{0};
        std::atomic<int> listening{0};
        const auto contender = [&] {
            qv::ipc_server server;
            for (++at_start; at_start < 2;) {
            }
            listening += server.listen(name) ? 1 : 0;
            // Both have asked before either lets go.
            for (++listened; listened < 2;) {
            }
        };
        std::unique_ptr<QThread> first(QThread::create(contender));
        std::unique_ptr<QThread> second(QThread::create(contender));
        first->start();
        second->start();
        ASSERT_TRUE(first->wait(20000) && second->wait(20000));
        EXPECT_EQ(listening, 1) << "round " << round;
        // The winner's claim went with it.
        EXPECT_FALSE(QFile::exists(qv::ipc_endpoint_lock::path_for_server_name(name))) << "round " << round;
    }
}

TEST(ipc_security, a_link_planted_as_the_claim_is_not_followed) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString target = folder.filePath("precious");
    QFile precious(target);
    ASSERT_TRUE(precious.open(QIODevice::WriteOnly));
    precious.write("kept");
    precious.close();
    const QString name = services_test::unique_server_name();
    ASSERT_TRUE(QFile::link(target, qv::ipc_endpoint_lock::path_for_server_name(name)));

    message_capture log;
    qv::ipc_server server;
    EXPECT_FALSE(server.listen(name));
    EXPECT_TRUE(log.has(QtWarningMsg, "Can't claim endpoint"));
    QFile::remove(qv::ipc_endpoint_lock::path_for_server_name(name));
    ASSERT_TRUE(precious.open(QIODevice::ReadOnly));
    EXPECT_EQ(precious.readAll(), "kept");
}

// Runs the peer helper as "nobody" (this test must run as root to switch users).
class other_user : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to run a peer as another user; run the tests as root to check this";
        const passwd* nobody = ::getpwnam("nobody");
        setpriv = QStandardPaths::findExecutable("setpriv");
        if (nobody == nullptr || setpriv.isEmpty())
            GTEST_SKIP() << "no user \"nobody\" or no setpriv on this system";
        nobody_uid = nobody->pw_uid;
        nobody_gid = nobody->pw_gid;
        // A copy that "nobody" can reach whatever the build folder's permissions.
        ASSERT_TRUE(folder.isValid());
        QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                 QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
        peer_program = folder.filePath("qv_ipc_test_peer");
        ASSERT_TRUE(QFile::copy(QV_IPC_TEST_PEER, peer_program));
        QFile::setPermissions(peer_program, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    }

    // Starts the helper as nobody with a clean environment.
    void start_peer(QProcess& process, const QString& mode, const QString& socket_path) {
        QProcessEnvironment environment;
        environment.insert("PATH", "/usr/bin:/bin");
        environment.insert("ASAN_OPTIONS", "detect_leaks=0");
        process.setProcessEnvironment(environment);
        process.start(setpriv, {QString("--reuid=%1").arg(nobody_uid), QString("--regid=%1").arg(nobody_gid),
                                "--clear-groups", "--", peer_program, mode, socket_path});
    }

    int run_peer(const QString& mode, const QString& socket_path) {
        QProcess process;
        start_peer(process, mode, socket_path);
        // The server must go on answering while the peer runs.
        if (!wait_until([&] { return process.state() == QProcess::NotRunning; }, 15000))
            return -1;
        return process.exitCode();
    }

    QTemporaryDir folder;
    QString setpriv;
    QString peer_program;
    uid_t nobody_uid = 0;
    gid_t nobody_gid = 0;
};

TEST_F(other_user, cannot_connect_to_the_socket_and_is_refused_when_the_file_lets_it) {
    message_capture log;
    qv::ipc_server server;
    int commands = 0;
    server.register_callback("DoAction", [&](const args_type&) { ++commands; });
    ASSERT_TRUE(server.listen(services_test::unique_server_name()));

    EXPECT_EQ(run_peer("send", server.full_server_name()), 3) << "the socket file let another user connect";

    // Even through a socket file that others may open, the peer's user is checked.
    ASSERT_TRUE(QFile::setPermissions(server.full_server_name(), QFile::Permissions(0x7777)));
    EXPECT_EQ(run_peer("send", server.full_server_name()), 0) << "the other user's connection was kept";
    EXPECT_TRUE(log.has(QtWarningMsg, QString("Refusing IPC connection from user id %1").arg(nobody_uid)));
    EXPECT_EQ(commands, 0);
    EXPECT_FALSE(server.is_connected());
}

TEST_F(other_user, a_client_refuses_a_server_of_another_user) {
    message_capture log;
    const QString socket_path = folder.filePath("server_of_nobody");
    QProcess server;
    start_peer(server, "serve", socket_path);
    ASSERT_TRUE(server.waitForReadyRead(10000)) << server.readAllStandardError().constData();
    ASSERT_EQ(server.readAllStandardOutput().trimmed(), "listening");

    qv::ipc_client client;
    client.use(socket_path);
    EXPECT_FALSE(client.is_connected());
    EXPECT_TRUE(log.has(QtCriticalMsg, QString("Refusing IPC server of user id %1").arg(nobody_uid)));
    EXPECT_TRUE(server.waitForFinished(10000));
}

}  // namespace
