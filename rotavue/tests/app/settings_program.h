#pragma once
// The real program run on a settings file a test has shaped: started in remote mode on the
// private X server the tests run on (or without remote mode, where it can have no socket), made
// to answer its controller, and closed as a window manager closes it, which saves the settings.
// Where a test names a user, the program runs as that user ("nobody" where the tests run as
// root), in a home of that user's, and its controller connects as that user: the program answers
// its own user's controllers only.
#include "fixtures.h"
#include "remote_program.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

namespace app_test {

// The files the process `pid` has open, by the numbers of its descriptors, as /proc/PID/fd shows
// them (a process of this PID namespace).
inline QMap<QString, QString> open_files_of(qint64 pid) {
    QMap<QString, QString> files;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        files.insert(fd, QFile::symLinkTarget(fds.filePath(fd)));
    return files;
}

// Whether the program `pid` has come to the settings' lock in a save: it holds the lock or looks at
// it (has it open), or stands in the line for it (keeps its ticket, "…waiting-…", open).
inline bool at_the_settings_lock(qint64 pid) {
    for (const QString& file : open_files_of(pid))
        if (file.contains(QLatin1String("waiting-")) || file.endsWith(QLatin1String(".write-lock")))
            return true;
    return false;
}

// The settings a user kept, which the tests' programs find: a name of their own for the export,
// numbers from 1, the play button hidden.
inline const QByteArray users_settings = "[General]\nexport_name=mine\nrotavue_id=1\nshow_play=false\n";

// The message of a program's answer to its controller.
inline std::string message_of(const QVariantMap& answer) {
    return answer.value("Message").toString().toStdString();
}

// `path` in quotes, as the program's log and messages name a file.
inline QString quoted(const QString& path) {
    return "\"" + path + "\"";
}

inline QByteArray file_bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(can't be read)");
}

// Whether the file at `path` holds `bytes`, and if not, what it holds instead.
inline ::testing::AssertionResult holds(const QString& path, const QByteArray& bytes) {
    const QByteArray held = file_bytes(path);
    if (held == bytes)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << path.toStdString() << " holds " << held.size() << " bytes, not the "
                                         << bytes.size() << " expected: " << held.left(200).toStdString();
}

inline bool write_bytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

// Whether some process has `fifo` open for reading, or waits in opening it so: only then is a
// writer that does not wait let in. Its close at once lets such a waiting program go on (it reads
// an empty file), so a run that would hang fails instead.
inline bool opened_for_reading(const QString& fifo) {
    const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// The user a program runs as where a test names one: "nobody" where the tests run as root, else
// the user who runs them.
struct program_user {
    uid_t uid = 0;
    gid_t gid = 0;
    QStringList wrapper;  // the command line in front of a program that runs it as this user
    bool switched() const { return !wrapper.isEmpty(); }
};

// The user, or none with the reason in `skip` (root, but no "nobody" or no setpriv).
inline std::optional<program_user> user_to_run_as(QString& skip) {
    if (::geteuid() != 0)
        return program_user{::geteuid(), ::getegid(), {}};
    const passwd* nobody = ::getpwnam("nobody");
    const QString setpriv = QStandardPaths::findExecutable("setpriv");
    if (nobody == nullptr || setpriv.isEmpty()) {
        skip = "the tests run as root, and there is no user \"nobody\" or no setpriv to run the program as a user";
        return std::nullopt;
    }
    return program_user{nobody->pw_uid, nobody->pw_gid,
                        {setpriv, QStringLiteral("--reuid=%1").arg(nobody->pw_uid),
                         QStringLiteral("--regid=%1").arg(nobody->pw_gid), "--clear-groups", "--"}};
}

// While one lives, the test process acts as `user` (its effective ids): a socket it connects
// meanwhile is that user's.
class acting_as {
public:
    explicit acting_as(const program_user& user) : switched_(user.switched()) {
        if (switched_ && (::setegid(user.gid) != 0 || ::seteuid(user.uid) != 0))
            ADD_FAILURE() << "can't act as user id " << user.uid;
    }
    ~acting_as() {
        if (switched_ && (::seteuid(0) != 0 || ::setegid(0) != 0))
            ADD_FAILURE() << "can't act as root again";
    }
    acting_as(const acting_as&) = delete;
    acting_as& operator=(const acting_as&) = delete;

private:
    bool switched_;
};

// The number of the export whose viewer is at `path`, 0 where it has none. Every name of the
// viewer's own script ends in the number after it (the export counter as that export stored it),
// behind digits drawn at random: the end all those names share.
inline int viewer_export_number(const QString& path) {
    std::optional<QString> shared;
    QRegularExpressionMatchIterator names =
        QRegularExpression(QStringLiteral("\\ba([0-9]+)\\b")).globalMatch(QString::fromUtf8(file_bytes(path)));
    while (names.hasNext()) {
        const QString digits = names.next().captured(1);
        if (!shared) {
            shared = digits;
            continue;
        }
        int same = 0;
        while (same < shared->size() && same < digits.size() &&
               shared->at(shared->size() - 1 - same) == digits.at(digits.size() - 1 - same))
            ++same;
        *shared = shared->right(same);
    }
    return shared && !shared->isEmpty() ? shared->toInt() - 1 : 0;
}

// The lines of `output`, without their ends.
inline std::vector<std::string> lines_of(const std::string& output) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size();
        lines.push_back(output.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The lines of `output` that name `path` in quotes.
inline std::string lines_naming(const std::string& output, const QString& path) {
    std::string found;
    const std::string quoted = "\"" + path.toStdString() + "\"";
    for (const std::string& line : lines_of(output))
        if (line.find(quoted) != std::string::npos)
            found += line + "\n";
    return found;
}

// One program run on a home's settings file, and its controller.
class settings_program {
public:
    settings_program() = default;
    settings_program(const settings_program&) = delete;
    settings_program& operator=(const settings_program&) = delete;

    QString settings() const { return home.path("config/Quorvane/Rotavue v2.conf"); }

    // Makes the settings file hold `bytes`; false where it can't.
    bool write_settings(const QByteArray& bytes) const {
        return QDir().mkpath(home.path("config/Quorvane")) && write_bytes(settings(), bytes);
    }

    // From now on the program uses the settings of `other`, from a home of its own (so both take
    // remote commands).
    void share_settings_of(const settings_program& other) {
        environment_changes.insert("XDG_CONFIG_HOME", other.home.path("config"));
    }

    // From now on the program runs with `library` loaded before all others (app_test::preloading).
    void preload(const QString& library) {
        const QProcessEnvironment preloaded = app_test::preloading(library);
        for (const QString& name : preloaded.keys())
            environment_changes.insert(name, preloaded.value(name));
    }

    // From now on the program runs as `user`, in a home of that user's: everything in the home
    // now is given to the user (what the test puts there later stays the test's own).
    void run_as(const program_user& chosen) {
        user = chosen;
        environment_changes.insert("HOME", home.path("."));
        if (!chosen.switched())
            return;
        QStringList all{home.path(".")};
        for (QDirIterator it(home.path("."), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                             QDirIterator::Subdirectories);
             it.hasNext();)
            all << it.next();
        for (const QString& path : all)
            if (::lchown(QFile::encodeName(path).constData(), chosen.uid, chosen.gid) != 0)
                ADD_FAILURE() << "can't give " << path.toStdString() << " to user id " << chosen.uid;
    }

    // Starts the program in remote mode on the private X server, behind `wrapper` (run as this
    // process is, so it needs no access the user lacks, as to the build folder) and then the user's
    // own, and waits until it answers a command: its window is built and its event loop runs.
    void start(const QStringList& wrapper = {}) {
        launch({"--enable-remote"}, wrapper);
        controller = std::make_unique<remote_test_client>();
        ASSERT_TRUE(wait([&] { return connected(); })) << why_not("no socket");
        controller->send("DoAction", {{"Name", "Export"}, {"VLayers", 0}});  // no rows: refused at once
        ASSERT_TRUE(wait([&] { return controller->received.size() == 1; })) << why_not("no answer");
    }

    // Starts the program without remote mode, where it can have no socket; close() waits for its
    // window.
    void start_without_remote(const QStringList& wrapper = {}) { launch({}, wrapper); }

    // The photographs of a home's photos/ exported into www/ as "shoe" by command, answered "ok":
    // the export stores the next export number in the settings. The number it was made with.
    int export_photos() {
        ask_export();
        return exported_number();
    }

    // The export of export_photos, asked for; exported_number waits for its answer.
    void ask_export() {
        if (!QFileInfo::exists(home.path("photos/02.jpg")))
            home.make_photos(2);
        answers_before_export = controller->received.size();
        controller->ask_export({home.path("photos")}, home.path("www"), "shoe");
    }

    int exported_number() {
        const QVariantMap answer = export_answer();
        if (answer.isEmpty())
            return 0;
        EXPECT_EQ(answer.value("Result"), "ok") << program->output();
        return viewer_export_number(home.path("www/shoe.html"));
    }

    // Whether the export of ask_export has been answered.
    bool export_answered() const { return controller->received.size() > answers_before_export; }

    // The answer to the export of ask_export, once it is there; none, and a failure of the test,
    // when the program does not answer.
    QVariantMap export_answer() {
        const bool answered = wait([&] { return controller->received.size() == answers_before_export + 1; });
        EXPECT_TRUE(answered) << why_not("no answer");
        return answered ? controller->received.back().args : QVariantMap();
    }

    // Closes the window as a window manager's close button does; the program saves its
    // settings and ends.
    void close() {
        const QStringList closing{window_title, QString::number(program->pid())};
        ASSERT_TRUE(wait([&] { return QProcess::execute(X11_CLOSE_WINDOW, closing) == 0; }))
            << why_not("no window to close");
        ASSERT_TRUE(wait([&] { return !program->running(); })) << why_not("still running after the close");
        EXPECT_TRUE(program->ended_well()) << program->output();
    }

    // How often the program's output names `path` in quotes, as its lines name a file.
    int times_named(const QString& path) const {
        const std::string output = program->output();
        const std::string quoted = "\"" + path.toStdString() + "\"";
        int count = 0;
        for (std::size_t at = output.find(quoted); at != std::string::npos; at = output.find(quoted, at + 1))
            ++count;
        return count;
    }

    // Whether the program is stopped (by a signal, as Ctrl-Z or a debugger stops it).
    bool stopped() const { return fixtures::process_stopped(program->pid()); }

    // Lets a stopped program go on.
    void go_on() const { ::kill(static_cast<pid_t>(program->pid()), SIGCONT); }

    // Runs the event loop until `done` holds; false after the time limit, once the program has
    // ended, or at once when it opens one of `watched_fifos` for reading, where it would wait for
    // good.
    bool wait(const std::function<bool()>& done) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < program_timeout_ms) {
            for (const QString& fifo : watched_fifos)
                if (opened_for_reading(fifo)) {
                    opened_fifo = fifo;
                    return false;
                }
            if (done())
                return true;
            if (!program->running())
                return false;
            QTest::qWait(20);
        }
        return false;
    }

    std::string why_not(const char* what) const {
        if (!opened_fifo.isEmpty())
            return "the program opened the FIFO " + opened_fifo.toStdString() + " for reading and waited there; " +
                   program->output();
        return std::string(what) + ": " + program->output();
    }

    program_home home;
    std::unique_ptr<rotavue_process> program;
    std::unique_ptr<remote_test_client> controller;
    QStringList watched_fifos;
    QString opened_fifo;
    QProcessEnvironment environment_changes;  // beyond the home's ($XDG_CONFIG_DIRS, where a test sets it)

private:
    void launch(const QStringList& arguments, const QStringList& wrapper) {
        QProcessEnvironment changes = environment_changes;
        changes.insert("QT_QPA_PLATFORM", "xcb");
        window_title = arguments.isEmpty() ? QStringLiteral("Rotavue v2") : QStringLiteral("Rotavue v2 [Remote Mode]");
        program = std::make_unique<rotavue_process>(home, arguments, wrapper + user.wrapper, changes);
    }

    bool connected() {
        QLocalSocket& socket = controller->socket;
        if (socket.state() == QLocalSocket::ConnectedState)
            return true;
        socket.abort();
        {
            const acting_as as_the_user(user);
            socket.connectToServer(home.socket());
        }
        return socket.waitForConnected(100);
    }

    program_user user{::geteuid(), ::getegid(), {}};
    QString window_title;
    std::size_t answers_before_export = 0;
};

// A test of one program run; its settings folder is there.
class settings_file : public ::testing::Test, public settings_program {
protected:
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(home.path("config/Quorvane"))); }
};

}  // namespace app_test
