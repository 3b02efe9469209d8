#pragma once
// Shares made for one test, as root, over this machine's loopback: a folder served by an sshd of
// the test's own and mounted by sshfs, or served by a samba of its own in a network namespace of
// its own (the SMB client always asks port 445) and mounted by smbnetfs; each mounted once or
// more, as machines that share a home mount it. Everything is taken down when it goes, also
// when a test fails: the mounts unmounted, the servers stopped by their process ids, the
// namespace deleted. Where a share can't be had (no root, no FUSE, no network namespaces, a
// program missing), `why` says so, for the test's skip.
#include "scratch_mounts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include <signal.h>
#include <unistd.h>

namespace app_test {

class served_share {
public:
    enum class kind { sshfs, smb };

    // `served` (made where missing) served by a server of `how`, mounted `mounts` times, at the
    // folders `at` names (else in a folder of its own); each sshfs mount with `options` ("-o",
    // "dir_cache=no" ...) too, or the SMB share with `options` as lines of its section ("force user
    // = nobody": the share's user, root else).
    static std::unique_ptr<served_share> make(kind how, const QString& served, int mounts, QString& why,
                                              const QStringList& options = {}, const QStringList& at = {}) {
        if (::geteuid() != 0) {
            why = "a share's server and its FUSE mounts need root";
            return nullptr;
        }
        if (::access("/dev/fuse", R_OK | W_OK) != 0) {
            why = "FUSE can't be had here (/dev/fuse)";
            return nullptr;
        }
        const QStringList programs = how == kind::sshfs ? QStringList{"ssh-keygen", "sshfs", "fusermount3"}
                                                        : QStringList{"smbnetfs", "smbpasswd", "ip", "nsenter", "fusermount3"};
        for (const QString& program : programs)
            if (QStandardPaths::findExecutable(program).isEmpty()) {
                why = program + " is missing (scripts/install-deps.sh installs it)";
                return nullptr;
            }
        std::unique_ptr<served_share> share(new served_share(served));
        for (int i = 0; i < mounts; ++i)
            share->mountpoints_ << (i < at.size() ? QDir::cleanPath(at.at(i)) : share->path(QStringLiteral("mount%1").arg(i)));
        why = how == kind::sshfs ? share->serve_by_ssh(options) : share->serve_by_smb(options);
        return why.isEmpty() ? std::move(share) : nullptr;
    }

    served_share(const served_share&) = delete;
    served_share& operator=(const served_share&) = delete;
    ~served_share() {
        for (const QString& mount : mounted_)
            if (!run_command("fusermount3", {"-u", mount}).isEmpty())
                run_command("fusermount3", {"-u", "-z", mount});
        stop_server();
        if (!namespace_.isEmpty())
            run_command("ip", {"netns", "del", namespace_});
    }

    // The folder on the server's side.
    const QString& served() const { return served_; }
    // The served folder as mount `i` shows it.
    const QString& mount(int i) const { return shown_.at(std::size_t(i)); }

    // Mount `i` taken away at once, also while programs use it (a lazy unmount), as a share goes
    // away under its programs: its mount point is left bare. Empty when done, else why not.
    QString unmount(int i) {
        const QString& mountpoint = mountpoints_.at(i);
        const QString failed = run_command("fusermount3", {"-u", "-z", mountpoint});
        if (failed.isEmpty())
            mounted_.removeAll(mountpoint);
        return failed;
    }

    // Mount `i` made again where it was, as the share comes back. Empty when done, else why not.
    QString mount_again(int i) {
        const QString failed = mounters_.at(std::size_t(i))();
        if (failed.isEmpty())
            mounted_ << mountpoints_.at(i);
        return failed;
    }

    // The server started again after stop_server(), as a file server comes back (SMB only: sshfs
    // ends with its server). Empty when done, else why not.
    QString start_server_again() {
        return server_starter_ ? server_starter_() : QStringLiteral("this share's server can't be started again");
    }

    // The server's own process, by the id its pid file holds; waited for, so its files are let go.
    void stop_server() {
        QFile file(pid_file_);
        if (pid_file_.isEmpty() || !file.open(QIODevice::ReadOnly))
            return;
        const pid_t pid = pid_t(file.readAll().trimmed().toInt());
        if (pid <= 1 || ::kill(pid, SIGTERM) != 0)
            return;
        QElapsedTimer clock;
        clock.start();
        while (::kill(pid, 0) == 0 && clock.elapsed() < 10000)
            QThread::msleep(20);
    }

    // The last `lines` lines of each log of the share's servers and mounts (smbd's, smbnetfs's), each
    // under its name: what they said of a failure the test saw.
    QString logs(int lines = 60) const {
        QString said;
        const QDir root(scratch_.path());
        for (const QString& folder : root.entryList({"state", "client*"}, QDir::Dirs))
            for (const QFileInfo& log : QDir(root.filePath(folder)).entryInfoList({"log.*", "*.log"}, QDir::Files, QDir::Name)) {
                QFile file(log.filePath());
                if (!file.open(QIODevice::ReadOnly))
                    continue;
                const QStringList all = QString::fromLocal8Bit(file.readAll()).split('\n');
                said += "---- " + folder + "/" + log.fileName() + "\n" + all.mid(std::max(0, int(all.size()) - lines)).join('\n') + "\n";
            }
        return said;
    }

private:
    explicit served_share(QString served) : served_(std::move(served)) { QDir().mkpath(served_); }

    QString path(const QString& name) const { return scratch_.filePath(name); }

    QString serve_by_ssh(const QStringList& options) {
        for (const char* key : {"host_key", "client_key"}) {
            const QString failed = run_command("ssh-keygen", {"-q", "-t", "ed25519", "-N", "", "-f", path(key)});
            if (!failed.isEmpty())
                return failed;
        }
        QFile::copy(path("client_key.pub"), path("authorized_keys"));
        QTcpServer probe;  // a free port, let go for the sshd
        if (!probe.listen(QHostAddress::LocalHost))
            return "no free port on the loopback";
        const quint16 port = probe.serverPort();
        probe.close();
        const QByteArray config = QStringLiteral("Port %1\nListenAddress 127.0.0.1\nHostKey %2\nAuthorizedKeysFile %3\n"
                                                 "PasswordAuthentication no\nPermitRootLogin yes\nStrictModes no\n"
                                                 "Subsystem sftp internal-sftp\nPidFile %4\nUsePAM no\n")
                                      .arg(port)
                                      .arg(path("host_key"), path("authorized_keys"), path("sshd.pid"))
                                      .toUtf8();
        QFile file(path("sshd_config"));
        if (!file.open(QIODevice::WriteOnly) || file.write(config) != config.size())
            return "the sshd's configuration can't be written";
        file.close();
        QDir().mkpath("/run/sshd");
        pid_file_ = path("sshd.pid");
        const QString failed = run_command("/usr/sbin/sshd", {"-f", path("sshd_config"), "-E", path("sshd.log")});
        if (!failed.isEmpty())
            return failed;
        if (!wait_for_port(port))
            return "the sshd does not answer on port " + QString::number(port);
        for (const QString& mountpoint : mountpoints_) {
            const QStringList arguments = QStringList{"-o", QStringLiteral("port=%1").arg(port), "-o",
                                                      "IdentityFile=" + path("client_key"), "-o",
                                                      "StrictHostKeyChecking=no", "-o", "UserKnownHostsFile=/dev/null"} +
                                          options + QStringList{"root@127.0.0.1:" + served_, mountpoint};
            mounters_.push_back([arguments, mountpoint] {
                QDir().mkpath(mountpoint);
                const QString not_mounted = run_command("sshfs", arguments);
                return not_mounted.isEmpty() ? QString() : "sshfs can't mount here: " + not_mounted;
            });
            const QString failed = mounters_.back()();
            if (!failed.isEmpty())
                return failed;
            mounted_ << mountpoint;
            shown_.push_back(mountpoint);
        }
        return {};
    }

    QString serve_by_smb(const QStringList& share_lines) {
        static int made = 0;
        namespace_ = QStringLiteral("rotavue-test-%1-%2").arg(::getpid()).arg(++made);
        QString failed = run_command("ip", {"netns", "add", namespace_});
        if (!failed.isEmpty()) {
            namespace_.clear();
            return "no network namespace can be made here: " + failed;
        }
        failed = run_command("ip", {"-n", namespace_, "link", "set", "lo", "up"});
        if (!failed.isEmpty())
            return failed;
        const QString state = path("state");
        QDir().mkpath(state + "/ncalrpc");
        const QByteArray config =
            QStringLiteral("[global]\nserver role = standalone server\ninterfaces = lo\nbind interfaces only = yes\n"
                           "smb ports = 445\npid directory = %1\nlock directory = %1\nstate directory = %1\n"
                           "cache directory = %1\nprivate dir = %1\nncalrpc dir = %1/ncalrpc\nlog file = %1/log.%m\n"
                           "disable spoolss = yes\nload printers = no\nserver min protocol = SMB2\n"
                           "[served]\npath = %2\nread only = no\n%3\n")
                .arg(state, served_, share_lines.isEmpty() ? QStringLiteral("force user = root") : share_lines.join('\n'))
                .toUtf8();
        if (!write_file(path("smb.conf"), config))
            return "samba's configuration can't be written";
        QProcess password;
        password.start("smbpasswd", {"-c", path("smb.conf"), "-s", "-a", "root"});
        password.write("pw\npw\n");
        password.closeWriteChannel();
        if (!password.waitForFinished(30000) || password.exitCode() != 0)
            return "smbpasswd: " + QString::fromLocal8Bit(password.readAllStandardError());
        pid_file_ = state + "/smbd.pid";
        server_starter_ = [name_space = namespace_, config = path("smb.conf")] {
            return run_command("nsenter", {"--net=/var/run/netns/" + name_space, "smbd", "-s", config, "-D"});
        };
        failed = server_starter_();
        if (!failed.isEmpty())
            return failed;
        for (const QString& mountpoint : mountpoints_) {
            const QString home = path(QStringLiteral("client%1").arg(mounted_.size()));
            QDir().mkpath(home + "/.smb");
            if (!write_file(home + "/.smb/smbnetfs.conf", "auth \"127.0.0.1\" \"root\" \"pw\"\nsmb_query_browsers false\n") ||
                !QFile::setPermissions(home + "/.smb/smbnetfs.conf", QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
                !write_file(home + "/.smb/smb.conf", "[global]\nclient min protocol = SMB2\n"))
                return "smbnetfs's configuration can't be written";
            const QString shown = mountpoint + "/127.0.0.1/served";
            mounters_.push_back([home, mountpoint, shown, name_space = namespace_] {
                QDir().mkpath(mountpoint);
                QProcess mounting;
                QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
                environment.insert("HOME", home);
                mounting.setProcessEnvironment(environment);
                mounting.setProcessChannelMode(QProcess::MergedChannels);
                // Its log says which calls to the server failed, and how (logs()).
                mounting.start("nsenter", {"--net=/var/run/netns/" + name_space, "smbnetfs", mountpoint, "-o",
                                           "log_file=" + home + "/smbnetfs.log,smbnetfs_debug=3"});
                if (!mounting.waitForFinished(60000) || mounting.exitCode() != 0)
                    return "smbnetfs can't mount here: " + QString::fromLocal8Bit(mounting.readAll());
                // smbd may still be starting: the share is there once a listing of it works.
                QElapsedTimer clock;
                clock.start();
                while (!QFileInfo(shown).isDir() && clock.elapsed() < 20000)
                    QThread::msleep(100);
                return QFileInfo(shown).isDir() ? QString() : "the SMB share does not show at " + shown;
            });
            const QString failed = mounters_.back()();
            if (!failed.isEmpty())
                return failed;
            mounted_ << mountpoint;
            shown_.push_back(shown);
        }
        return {};
    }

    static bool write_file(const QString& name, const QByteArray& bytes) {
        QFile file(name);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
    }

    static bool wait_for_port(quint16 port) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 20000) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port);
            if (socket.waitForConnected(500))
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    QTemporaryDir scratch_;
    const QString served_;
    QStringList mountpoints_;  // where the mounts go
    QStringList mounted_;      // those made
    std::vector<std::function<QString()>> mounters_;  // each mount's making, as for mount_again
    std::function<QString()> server_starter_;         // the server's start, as for start_server_again
    std::vector<QString> shown_;
    QString pid_file_;
    QString namespace_;
};

}  // namespace app_test
