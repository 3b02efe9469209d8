// The real program where its settings writes meet a lock: the name of Qt's own lock beside the
// settings file taken by a folder, a FIFO or a link that leads nowhere; the settings store's lock
// file unusable (a folder, a file of root's); and another program stopped inside its settings
// write, as Ctrl-Z, a debugger or a frozen cgroup stops it, and another holder after it. Every
// export and every close is answered, what stands in the way is said once, and no export number is
// used twice.
#include "fixtures.h"
#include "settings_program.h"

#include <qv/services/settings/exclusive_claim.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QThread>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using app_test::file_bytes;
using app_test::holds;
using app_test::lines_naming;
using app_test::program_home;
using app_test::program_user;
using app_test::settings_file;
using app_test::settings_program;
using app_test::write_bytes;

using app_test::users_settings;

// What stands at a path, links not followed: its kind and its inode; none when nothing is there.
struct standing {
    mode_t kind = 0;
    ino_t inode = 0;
    bool operator==(const standing& other) const { return kind == other.kind && inode == other.inode; }
};

standing standing_at(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return {info.st_mode & S_IFMT, info.st_ino};
}

// The export's answer is an error that names `lock`.
::testing::AssertionResult refused_naming(const QVariantMap& answer, const QString& lock) {
    const QString message = answer.value("Message").toString();
    if (answer.value("Result") == "error" && message.contains("\"" + lock + "\""))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "answered " << answer.value("Result").toString().toStdString() << ": "
                                         << message.toStdString();
}

// ---- Qt's lock name taken ----

struct lock_name_shape {
    const char* what;
    std::function<bool(const QString& name, const program_home& home)> make;
    bool fifo;
};

void PrintTo(const lock_name_shape& s, std::ostream* out) {
    *out << s.what;
}

const lock_name_shape qt_lock_names_taken[] = {
    {"a folder", [](const QString& name, const program_home&) { return QDir().mkdir(name); }, false},
    {"a FIFO", [](const QString& name, const program_home&) { return fixtures::make_fifo(name); }, true},
    {"a link that leads nowhere",
     [](const QString& name, const program_home& home) { return QFile::link(home.path("nowhere"), name); }, false},
};

class qt_lock_name_taken : public settings_file, public ::testing::WithParamInterface<lock_name_shape> {};

// Qt takes a lock beside the settings file for each write ("Rotavue v2.conf.lock"), and waits for
// good where that name stands for anything but a regular file. The program keeps its settings for
// the run (the second export is numbered 2), says so once, and writes nothing: the settings file
// and what stands at the lock's name stay as they were.
TEST_P(qt_lock_name_taken, the_settings_are_kept_for_the_run_and_that_said_once) {
    ASSERT_TRUE(write_bytes(settings(), users_settings));
    const QString lock = settings() + ".lock";
    ASSERT_TRUE(GetParam().make(lock, home));
    if (GetParam().fifo)
        watched_fifos << lock;
    const standing made = standing_at(lock);

    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_EQ(export_photos(), 1);
    EXPECT_EQ(export_photos(), 2);
    ASSERT_NO_FATAL_FAILURE(close());

    EXPECT_TRUE(holds(settings(), users_settings));
    EXPECT_EQ(standing_at(lock), made);
    EXPECT_EQ(times_named(settings()), 1) << program->output();
    EXPECT_NE(lines_naming(program->output(), settings()).find("\"" + lock.toStdString() + "\""), std::string::npos)
        << program->output();
}

INSTANTIATE_TEST_SUITE_P(qt_lock_names, qt_lock_name_taken, ::testing::ValuesIn(qt_lock_names_taken));

// ---- The settings store's lock file unusable ----

struct unusable_lock {
    const char* what;
    bool as_user;  // the programs run as a user, the lock file made by root after
    std::function<bool(const QString& lock)> make;
    const char* why;  // what the log says of it
};

void PrintTo(const unusable_lock& c, std::ostream* out) {
    *out << c.what;
}

const unusable_lock unusable_locks[] = {
    {"its name a folder", false, [](const QString& lock) { return QDir().mkdir(lock); }, "it is a folder"},
    {"a file of root's, the programs run by a user", true,
     [](const QString& lock) { return write_bytes(lock, {}) && QFile::setPermissions(lock, QFileDevice::ReadOwner | QFileDevice::WriteOwner); },
     "it belongs to user id 0"},
};

class store_lock_unusable : public ::testing::TestWithParam<unusable_lock> {};

// Four programs export from one settings file at the same moment while the store's lock file
// can't be used. None shares a number with another: each export is refused, naming the lock, and
// the counter stays where it was; each program says once which file stands in the way and why,
// and its close writes nothing past the lock.
TEST_P(store_lock_unusable, no_export_number_is_used_twice_and_the_lock_is_named) {
    std::array<settings_program, 4> programs;
    settings_program& first = programs.front();
    ASSERT_TRUE(first.write_settings(users_settings));
    for (settings_program& program : programs)
        program.share_settings_of(first);
    if (GetParam().as_user) {
        QString skip;
        const std::optional<program_user> user = app_test::user_to_run_as(skip);
        if (!user)
            GTEST_SKIP() << skip.toStdString();
        if (!user->switched())
            GTEST_SKIP() << "the tests do not run as root: no file of root's can be made";
        for (settings_program& program : programs)
            program.run_as(*user);
    }
    const QString lock = first.settings() + ".write-lock";
    ASSERT_TRUE(GetParam().make(lock));
    const standing made = standing_at(lock);

    for (settings_program& program : programs)
        ASSERT_NO_FATAL_FAILURE(program.start());
    for (settings_program& program : programs)
        program.ask_export();
    std::multiset<int> numbers;
    for (settings_program& program : programs) {
        const QVariantMap answer = program.export_answer();
        if (answer.value("Result") == "ok")
            numbers.insert(app_test::viewer_export_number(program.home.path("www/shoe.html")));
        EXPECT_TRUE(refused_naming(answer, lock));
    }
    for (const int number : numbers)
        EXPECT_EQ(numbers.count(number), 1u) << "number " << number << " used twice";
    EXPECT_EQ(first.home.export_counter(), 1);

    for (settings_program& program : programs) {
        ASSERT_NO_FATAL_FAILURE(program.close());
        EXPECT_EQ(program.times_named(first.settings()), 1) << program.program->output();
        const std::string said = lines_naming(program.program->output(), first.settings());
        EXPECT_NE(said.find("\"" + lock.toStdString() + "\""), std::string::npos) << said;
        EXPECT_NE(said.find(GetParam().why), std::string::npos) << said;
    }
    EXPECT_TRUE(holds(first.settings(), users_settings));
    EXPECT_EQ(standing_at(lock), made);
}

INSTANTIATE_TEST_SUITE_P(unusable_locks, store_lock_unusable, ::testing::ValuesIn(unusable_locks));

// ---- A program stopped inside its settings write ----

struct stopped_writer_case {
    const char* what;
    const char* stop_variable;  // of the library that stops it (stop_in_settings_write.cpp)
    const char* stop_at;        // the file it names, beside the settings file's name
    bool other_closes;          // the other program is closed while it is stopped, else exports again
};

void PrintTo(const stopped_writer_case& c, std::ostream* out) {
    *out << c.what;
}

const stopped_writer_case stopped_writer_cases[] = {
    {"stopped holding the store's lock", "QV_STOP_AFTER_LOCKING", ".write-lock", false},
    {"stopped at the rename that commits the file, holding Qt's lock too", "QV_STOP_AT_RENAME_TO", "", false},
    {"stopped at the rename, the other program closed meanwhile", "QV_STOP_AT_RENAME_TO", "", true},
};

class stopped_writer : public ::testing::TestWithParam<stopped_writer_case> {};

// Starts program A, which stops inside its settings write at the file `stop_at` names beside the
// settings file (as `stop_variable` of the library that stops it says), and program B on A's
// settings; A is asked to export, and stopped there.
void start_with_a_stopped(settings_program& a, settings_program& b, const char* stop_variable, const char* stop_at) {
    ASSERT_TRUE(a.write_settings(users_settings));
    b.share_settings_of(a);
    a.preload(QV_STOP_IN_SETTINGS_WRITE);
    a.environment_changes.insert(stop_variable, a.settings() + stop_at);
    ASSERT_NO_FATAL_FAILURE(a.start());
    ASSERT_NO_FATAL_FAILURE(b.start());
    a.ask_export();
    ASSERT_TRUE(a.wait([&] { return a.stopped(); })) << a.why_not("not stopped in its settings write");
}


// Program A is stopped inside the settings write of its export (its number). Program B, on the
// same settings file, is answered all the same: its export is refused, naming the store's lock,
// rather than given a number A may take; a second export, or its close, is answered too; it says
// once what stands in the way. Once A goes on, A's export is number 1, B's next export number 2,
// and the counter never goes back, also when both have closed.
TEST_P(stopped_writer, the_others_are_answered_and_no_number_is_used_twice) {
    settings_program a;
    settings_program b;
    ASSERT_NO_FATAL_FAILURE(start_with_a_stopped(a, b, GetParam().stop_variable, GetParam().stop_at));
    const QString store_lock = a.settings() + ".write-lock";
    b.ask_export();
    ASSERT_TRUE(refused_naming(b.export_answer(), store_lock)) << b.program->output();
    if (GetParam().other_closes) {
        ASSERT_NO_FATAL_FAILURE(b.close());
    } else {
        b.ask_export();
        ASSERT_TRUE(refused_naming(b.export_answer(), store_lock)) << b.program->output();
    }
    EXPECT_EQ(a.home.export_counter(), 1) << "nothing written past A's write";

    a.go_on();
    EXPECT_EQ(a.exported_number(), 1);
    const int last = GetParam().other_closes ? 1 : 2;
    if (!GetParam().other_closes) {
        EXPECT_EQ(b.export_photos(), 2);
        ASSERT_NO_FATAL_FAILURE(b.close());
    }
    EXPECT_EQ(a.home.export_counter(), last + 1);
    ASSERT_NO_FATAL_FAILURE(a.close());
    EXPECT_EQ(a.home.export_counter(), last + 1) << "the counter never goes back";
    const QSettings written(a.settings(), QSettings::IniFormat);
    EXPECT_TRUE(written.contains("images_horizontal")) << "the option panel's keys";
    EXPECT_EQ(written.value("export_name").toString().toStdString(), "mine");

    EXPECT_EQ(b.times_named(a.settings()), 1) << b.program->output();
    const std::string said = lines_naming(b.program->output(), a.settings());
    EXPECT_NE(said.find("\"" + store_lock.toStdString() + "\""), std::string::npos) << said;
    EXPECT_EQ(a.times_named(a.settings()), 0) << a.program->output();
}

INSTANTIATE_TEST_SUITE_P(stopped_writers, stopped_writer, ::testing::ValuesIn(stopped_writer_cases));

// Program B gave up waiting for A, stopped holding the store's lock; B's later saves wait only a
// moment while that same holder keeps it. Once A went on, another holder takes the lock and keeps
// it for two seconds (a program whose save a busy machine makes slow): B's next export waits for
// it in full and is "ok", rather than refused after a moment as if A still held it.
TEST(after_a_wait_in_vain, another_holder_is_waited_for_in_full) {
    settings_program a;
    settings_program b;
    ASSERT_NO_FATAL_FAILURE(start_with_a_stopped(a, b, "QV_STOP_AFTER_LOCKING", ".write-lock"));
    const QString store_lock = a.settings() + ".write-lock";
    b.ask_export();
    ASSERT_TRUE(refused_naming(b.export_answer(), store_lock)) << b.program->output();
    a.go_on();
    EXPECT_EQ(a.exported_number(), 1);

    std::atomic<bool> taken{false};
    std::unique_ptr<QThread> other_holder(QThread::create([&] {
        const qv::exclusive_claim claim(store_lock);
        taken = claim.status() == qv::exclusive_claim::state::held;
        if (taken)
            QThread::sleep(2);
    }));
    other_holder->start();
    while (!taken && !other_holder->isFinished())
        QThread::msleep(10);
    ASSERT_TRUE(taken) << "the test's own holder took the lock";
    EXPECT_EQ(b.export_photos(), 2) << b.program->output();
    ASSERT_TRUE(other_holder->wait(60000));
    ASSERT_NO_FATAL_FAILURE(a.close());
    ASSERT_NO_FATAL_FAILURE(b.close());
    EXPECT_EQ(a.home.export_counter(), 3);
}

}  // namespace
