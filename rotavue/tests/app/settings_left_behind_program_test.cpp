// The real program where its settings meet what others left or took away: a program killed at
// each step of its settings write while another runs, a guard of the store's lock of either kind
// left beside the settings, a live program's guard seen from a machine whose clock is off from the
// server's, a reader that holds the settings file on an SMB share, a share that goes away under
// the program, and an SMB server that stops, for good or for a moment, also as the program starts. On this machine's disk, on samba
// through smbnetfs and on sshfs (share_mounts.h). What a program that ended left is taken away
// within the lock's bound by every program, a refusal names what really stood, and no export is
// answered "ok" with a number the settings file did not keep.
#include "fixtures.h"
#include "settings_on_a_share.h"
#include "settings_program.h"

#include <qv/services/settings/exclusive_claim.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <signal.h>
#include <unistd.h>

namespace {

using app_test::holds;
using app_test::kept_settings;
using app_test::message_of;
using app_test::quoted;
using app_test::settings_on_a_share;
using app_test::settings_program;
using app_test::write_bytes;
using fixtures::date_back;
using share_kind = app_test::served_share::kind;

using app_test::users_settings;
const int bound_s = int(qv::exclusive_claim::unanswered_bound.count());

// Where the settings are kept, for a table's row: this machine's disk, or a share.
struct place {
    const char* what;
    std::optional<share_kind> kind;
};

const place on_this_disk{"this machine's disk", std::nullopt};
const place on_sshfs{"sshfs", share_kind::sshfs};
const place on_smb{"SMB", share_kind::smb};

void PrintTo(const place& p, std::ostream* out) {
    *out << p.what;
}

std::string share_name(const ::testing::TestParamInfo<place>& info) {
    return info.param.kind == share_kind::smb ? "smb" : "sshfs";
}

// Every file beside the settings file at `served` that a program's lock leaves (its guard, with
// the token in a folder guard, the lock itself), dated `seconds` back, as if that much time had gone by since.
void age_what_is_beside(const QString& served, int seconds) {
    for (const char* beside : {".write-lock", ".write-lock.guard", ".write-lock.guard/token"})
        if (QFileInfo::exists(served + beside) || QFileInfo(served + beside).isSymLink()) {
            EXPECT_TRUE(date_back(served + beside, seconds)) << beside;
        }
}


// ---- A program killed at each step of its settings write, while another runs ----

struct kill_step {
    const char* what;
    const char* stop_variable;  // of the stop shim
    const char* stop_at;        // beside the settings file
    const char* times;          // the time it is made that stops it
};

struct killed_case {
    place where;
    kill_step step;
};

void PrintTo(const killed_case& c, std::ostream* out) {
    *out << c.where.what << ", killed " << c.step.what;
}

const kill_step after_making_its_guard{"after making its lock's guard", "QV_STOP_AFTER_MAKING", ".write-lock.guard", "1"};
const kill_step after_locking{"after locking its lock, under the guard", "QV_STOP_AFTER_LOCKING", ".write-lock", "1"};
const kill_step letting_go{"after making the guard to let go of its lock", "QV_STOP_AFTER_MAKING", ".write-lock.guard", "2"};

const killed_case killed_cases[] = {
    {on_this_disk, after_making_its_guard}, {on_this_disk, after_locking}, {on_this_disk, letting_go},
    {on_sshfs, after_making_its_guard},     {on_sshfs, after_locking},     {on_sshfs, letting_go},
    {on_smb, after_making_its_guard},       {on_smb, after_locking},       {on_smb, letting_go},
};

class killed_at_a_step : public ::testing::TestWithParam<killed_case>, protected kept_settings {};

// Program A is killed at a step of the settings write of its export, leaving the guard of the
// store's lock (and at one step the lock, not yet written whole); program B runs on the same
// settings all along. B's exports are refused while what A left can still be the work of a live
// program, each refusal naming what stands; once it is as old as the lock's bound (the test dates
// it back rather than wait), B's next exports take it away and are numbered one after the other,
// from the number the settings file holds once A is gone (past A's where A's write was made). A
// number B was refused is not kept; nothing is left beside the settings once B has closed.
TEST_P(killed_at_a_step, what_it_left_is_taken_away_within_the_bound_by_the_running_program) {
    const QString skip = keep_settings(users_settings, GetParam().where.kind);
    if (!settings)
        GTEST_SKIP() << skip.toStdString();
    settings_program a;
    settings_program b;
    settings->keep_settings_of(a, 0);
    settings->keep_settings_of(b, 0);
    a.preload(QV_STOP_IN_SETTINGS_WRITE);
    a.environment_changes.insert(GetParam().step.stop_variable, settings->settings(0) + GetParam().step.stop_at);
    a.environment_changes.insert("QV_STOP_AFTER_MAKING_TIMES", GetParam().step.times);
    ASSERT_NO_FATAL_FAILURE(a.start());
    ASSERT_NO_FATAL_FAILURE(b.start());

    a.ask_export();
    ASSERT_TRUE(a.wait([&] { return a.stopped(); })) << a.why_not("not stopped in its settings write");
    ASSERT_EQ(::kill(static_cast<pid_t>(a.program->pid()), SIGKILL), 0);
    ASSERT_TRUE(app_test::wait_until([&] { return !a.program->running(); }));
    ASSERT_TRUE(QFileInfo::exists(settings->served_settings() + ".write-lock.guard")) << "A left its guard";
    const int next = settings->export_counter();  // past A's number where A's write was made

    const QString lock = settings->settings(0) + ".write-lock";
    const QString guard = lock + ".guard";
    std::vector<std::string> refusals;
    int first_number = 0;
    for (int tries = 0; tries < 5 && first_number == 0; ++tries) {
        if (tries == 1)
            age_what_is_beside(settings->served_settings(), bound_s);
        else if (tries > 1)
            QTest::qWait(1000);
        b.ask_export();
        const QVariantMap answer = b.export_answer();
        if (answer.value("Result") == "ok") {
            first_number = app_test::viewer_export_number(b.home.path("www/shoe.html"));
            continue;
        }
        refusals.push_back(message_of(answer));
        EXPECT_NE(refusals.back().find(quoted(lock).chopped(1).toStdString()), std::string::npos)
            << "names the lock or its guard: " << refusals.back();
        EXPECT_EQ(settings->export_counter(), next);
    }
    EXPECT_EQ(first_number, next) << "refused: " << ::testing::PrintToString(refusals) << "\n" << b.program->output();
    if (GetParam().step.stop_variable == std::string("QV_STOP_AFTER_MAKING") && !refusals.empty()) {
        EXPECT_NE(refusals.front().find(quoted(guard).toStdString()), std::string::npos)
            << "names the guard that stands: " << refusals.front();
    }
    EXPECT_EQ(b.export_photos(), next + 1) << b.program->output();
    ASSERT_NO_FATAL_FAILURE(b.close());
    EXPECT_EQ(settings->export_counter(), next + 2);
    EXPECT_EQ(settings->locks_left(), "");
    const QSettings written(settings->served_settings(), QSettings::IniFormat);
    EXPECT_EQ(written.value("export_name").toString().toStdString(), "mine");
}

INSTANTIATE_TEST_SUITE_P(killed_at_steps, killed_at_a_step, ::testing::ValuesIn(killed_cases));

// ---- A guard of either kind left beside the settings ----

// smbnetfs's programs make the guard as a folder, all others as a file: one left by a program of
// the other kind is met by every program of a machine that reaches the settings the other way.
struct guard_case {
    const char* what;
    place where;
    std::function<bool(const QString& guard)> make;
    int age_s;           // dated back so far once made
    bool run_as_a_user;  // the program runs as a user, the guard is root's
    const char* named;   // what the refusals say of it, where it stays; null where it goes
};

void PrintTo(const guard_case& c, std::ostream* out) {
    *out << c.what << ", on " << c.where.what;
}

bool make_folder(const QString& path) {
    return QDir().mkdir(path);
}

bool make_guard_file(const QString& path) {
    return write_bytes(path, "rotavue guard\nrandom: 4242\nhost: another-machine\n");
}

const guard_case left_guards[] = {
    {"a folder guard, fresh", on_this_disk, make_folder, 0, false, nullptr},
    {"a folder guard, a minute old", on_this_disk, make_folder, 60, false, nullptr},
    {"a folder guard, a minute old", on_sshfs, make_folder, 60, false, nullptr},
    {"a file guard, fresh", on_smb, make_guard_file, 0, false, nullptr},
    {"a file guard, a minute old", on_smb, make_guard_file, 60, false, nullptr},
    {"an empty file guard, a minute old", on_smb, [](const QString& path) { return write_bytes(path, {}); }, 60, false,
     nullptr},
    {"a file guard the program can't read, a minute old", on_this_disk,
     [](const QString& path) {
         return make_guard_file(path) && QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
     },
     60, true, nullptr},
    {"a folder guard that can't be removed, a minute old", on_this_disk,
     [](const QString& path) { return make_folder(path) && write_bytes(path + "/kept", "a file in it\n"); }, 60, false,
     "Directory not empty"},
};

class guard_left : public ::testing::TestWithParam<guard_case>, protected kept_settings {};

// A guard beside the settings' lock that no program holds. A new program's export is refused while
// the guard can still be the work of a live program (fresh), naming it; once it is older than the
// bound (left that long, or made so), it is taken away and the export numbered 1, the next 2. One
// that can't be removed is named with the reason in every refusal, and no number is given
// meanwhile.
TEST_P(guard_left, of_either_kind_is_taken_away_within_the_bound_or_named_with_its_reason) {
    const QString skip = keep_settings(users_settings, GetParam().where.kind);
    if (!settings)
        GTEST_SKIP() << skip.toStdString();
    settings_program program;
    settings->keep_settings_of(program, 0);
    if (GetParam().run_as_a_user) {
        QString why;
        const std::optional<app_test::program_user> user = app_test::user_to_run_as(why);
        if (!user)
            GTEST_SKIP() << why.toStdString();
        if (!user->switched())
            GTEST_SKIP() << "the tests do not run as root: no guard of root's can be made";
        ASSERT_EQ(app_test::run_command("chown", {"-R", QStringLiteral("%1:%2").arg(user->uid).arg(user->gid), scratch.path()}),
                  "");
        program.run_as(*user);
    }
    ASSERT_NO_FATAL_FAILURE(program.start());
    // Made once the program runs: a fresh one is as fresh at its first export however long the
    // program took to start.
    const QString served_guard = settings->served_settings() + ".write-lock.guard";
    ASSERT_TRUE(GetParam().make(served_guard));
    QElapsedTimer made;
    made.start();
    ASSERT_TRUE(date_back(served_guard, GetParam().age_s));
    const QString guard = settings->settings(0) + ".write-lock.guard";

    if (GetParam().named) {
        for (int i = 0; i < 2; ++i) {
            program.ask_export();
            const std::string refused = message_of(program.export_answer());
            EXPECT_NE(refused.find(quoted(guard).toStdString()), std::string::npos) << refused;
            EXPECT_NE(refused.find(GetParam().named), std::string::npos) << refused;
        }
        EXPECT_EQ(settings->export_counter(), 1);
        ASSERT_NO_FATAL_FAILURE(program.close());
        return;
    }
    int first_number = 1;
    if (GetParam().age_s < bound_s) {
        program.ask_export();
        const QVariantMap refused = program.export_answer();
        // On a machine so busy that the answer came only once the guard could be older than the
        // bound, it was rightly taken away: that export got the first number.
        const bool answered_past_the_bound = made.elapsed() + GetParam().age_s * 1000 > bound_s * 1000;
        if (answered_past_the_bound && refused.value("Result").toString() == QLatin1String("ok")) {
            ++first_number;
        } else {
            EXPECT_EQ(refused.value("Result").toString().toStdString(), "error");
            EXPECT_NE(message_of(refused).find(quoted(guard).toStdString()), std::string::npos) << message_of(refused);
            EXPECT_TRUE(QFileInfo::exists(served_guard)) << "a guard that may be a live program's stays";
            // Left as it is (a folder's times are what tells it from another). Dated to a whole
            // second, it counts as made at the end of two: taken once that is older than the bound.
            QTest::qWait(int(std::max<qint64>(0, (bound_s + 3) * 1000 - made.elapsed())));
        }
    }
    EXPECT_EQ(program.export_photos(), first_number) << program.program->output();
    EXPECT_EQ(program.export_photos(), first_number + 1) << program.program->output();
    ASSERT_NO_FATAL_FAILURE(program.close());
    EXPECT_EQ(settings->export_counter(), first_number + 2);
    EXPECT_EQ(settings->locks_left(), "");
}

INSTANTIATE_TEST_SUITE_P(guards, guard_left, ::testing::ValuesIn(left_guards));

// ---- A guard seen from a machine whose clock is off from the server's ----

class guard_seen_ahead : public ::testing::TestWithParam<place>, protected kept_settings {};

// Program A stops just after it made the guard of the store's lock, through one mount; program B,
// through another mount, runs on a clock a minute ahead of the server's, as another machine's may.
// To B's clock A's guard is a minute old; by the server's own it is fresh (the test keeps it so),
// the work of a live program: B's export is refused, naming it, after B has looked at it for
// seconds, and it stays.
// Once A has been killed and its guard is older than the bound by the server's clock (the test
// dates it back), B's next exports take it away and are numbered 1 and 2; nothing is left beside
// the settings.
TEST_P(guard_seen_ahead, is_aged_by_the_servers_clock) {
    const QString skip = keep_settings(users_settings, GetParam().kind, 2);
    if (!settings)
        GTEST_SKIP() << skip.toStdString();
    settings_program a;
    settings_program b;
    settings->keep_settings_of(a, 0);
    settings->keep_settings_of(b, 1);
    a.preload(QV_STOP_IN_SETTINGS_WRITE);
    a.environment_changes.insert("QV_STOP_AFTER_MAKING", settings->settings(0) + ".write-lock.guard");
    b.preload(QV_CLOCK_AHEAD);
    b.environment_changes.insert("QV_CLOCK_AHEAD_S", "60");
    ASSERT_NO_FATAL_FAILURE(a.start());
    ASSERT_NO_FATAL_FAILURE(b.start());

    a.ask_export();
    ASSERT_TRUE(a.wait([&] { return a.stopped(); })) << a.why_not("not stopped in its settings write");
    const QString served_guard = settings->served_settings() + ".write-lock.guard";
    const QString guard = settings->settings(1) + ".write-lock.guard";
    // B's first wait (8 s) looks at the guard for far longer than the second that a guard left
    // behind must have stood. A's guard is kept fresh (dated now, over and over) however long B's
    // export takes on a loaded machine: A lives.
    QTimer freshen;
    QObject::connect(&freshen, &QTimer::timeout, [&served_guard] {
        for (const QString& file : {served_guard, served_guard + "/token"})
            if (QFileInfo::exists(file))
                date_back(file, 0);
    });
    freshen.start(250);
    b.ask_export();
    const QVariantMap refused = b.export_answer();
    freshen.stop();
    EXPECT_EQ(refused.value("Result").toString().toStdString(), "error");
    EXPECT_NE(message_of(refused).find(quoted(guard).toStdString()), std::string::npos) << message_of(refused);
    EXPECT_TRUE(QFileInfo::exists(served_guard)) << "a live program's guard stays";
    EXPECT_EQ(settings->export_counter(), 1);

    ASSERT_EQ(::kill(static_cast<pid_t>(a.program->pid()), SIGKILL), 0);
    ASSERT_TRUE(app_test::wait_until([&] { return !a.program->running(); }));
    age_what_is_beside(settings->served_settings(), bound_s + 1);
    int first_number = 0;
    std::vector<std::string> refusals;
    for (int tries = 0; tries < 4 && first_number == 0; ++tries) {
        if (tries > 0)
            QTest::qWait(1000);
        b.ask_export();
        const QVariantMap answer = b.export_answer();
        if (answer.value("Result") == "ok")
            first_number = app_test::viewer_export_number(b.home.path("www/shoe.html"));
        else
            refusals.push_back(message_of(answer));
    }
    EXPECT_EQ(first_number, 1) << "refused: " << ::testing::PrintToString(refusals) << "\n" << b.program->output();
    EXPECT_EQ(b.export_photos(), 2) << b.program->output();
    ASSERT_NO_FATAL_FAILURE(b.close());
    EXPECT_EQ(settings->export_counter(), 3);
    EXPECT_EQ(settings->locks_left(), "");
}

INSTANTIATE_TEST_SUITE_P(guards_seen_ahead, guard_seen_ahead, ::testing::Values(on_sshfs, on_smb),
                         share_name);

// ---- A reader that holds the settings file on SMB ----

struct reader_case {
    const char* what;
    int reader_mount;  // the mount the reader opens the file through; the programs use mount 0
    int held_ms;       // at once; or, where the reader flickers, each time it opens the file
    bool flickers;     // opens the file again and again, as programs starting up one after another
};

void PrintTo(const reader_case& c, std::ostream* out) {
    *out << c.what;
}

const reader_case readers[] = {
    {"through the programs' mount, for 4 s", 0, 4000, false},
    {"through another mount, for 4 s", 1, 4000, false},
    {"through the programs' mount, for a moment at a time (programs starting up)", 0, 300, true},
};

class reader_on_smb : public ::testing::TestWithParam<reader_case>, protected kept_settings {};

// SMB refuses to rename onto a file that anyone has open, so a save meets a reader of the settings
// file (an editor, a backup, a program starting up) as a refusal. Program A exports twice while
// the reader holds the file, program B once after, then A again: every export is either "ok" with
// a number the settings file kept, or refused naming the file; no number is used twice. A reader's
// moments make no export fail: with a reader that holds the file 300 ms of every 400, A's three
// exports are numbered 1, 2 and 3, and the file keeps them.
TEST_P(reader_on_smb, no_export_is_numbered_with_a_number_the_file_did_not_keep) {
    const QString skip = keep_settings(users_settings, share_kind::smb, 2);
    if (!settings)
        GTEST_SKIP() << skip.toStdString();
    settings_program a;
    settings_program b;
    settings->keep_settings_of(a, 0);
    settings->keep_settings_of(b, 0);
    ASSERT_NO_FATAL_FAILURE(a.start());

    QFile reader(settings->settings(GetParam().reader_mount));
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
    QTimer flicker;
    if (GetParam().flickers) {
        QObject::connect(&flicker, &QTimer::timeout, [&reader] {
            reader.close();
            QTimer::singleShot(100, [&reader] { reader.open(QIODevice::ReadOnly); });
        });
        flicker.start(GetParam().held_ms + 100);
    } else {
        QTimer::singleShot(GetParam().held_ms, [&reader] { reader.close(); });
    }
    std::multiset<int> numbers;
    const auto take = [&](settings_program& program) {
        const QVariantMap answer = program.export_answer();
        if (answer.value("Result") == "ok") {
            const int number = app_test::viewer_export_number(program.home.path("www/shoe.html"));
            numbers.insert(number);
            EXPECT_GE(settings->export_counter(), number + 1) << "the file kept number " << number;
        } else {
            EXPECT_NE(message_of(answer).find(quoted(settings->settings(0)).toStdString()), std::string::npos)
                << message_of(answer);
        }
    };
    if (GetParam().flickers) {
        for (int number = 1; number <= 3; ++number) {
            EXPECT_EQ(a.export_photos(), number) << a.program->output();
            EXPECT_EQ(settings->export_counter(), number + 1);
        }
        flicker.stop();
        reader.close();
        ASSERT_NO_FATAL_FAILURE(a.close());
        return;
    }
    for (int i = 0; i < 2; ++i) {
        a.ask_export();
        take(a);
    }
    ASSERT_TRUE(a.wait([&] { return !reader.isOpen(); }));
    ASSERT_NO_FATAL_FAILURE(b.start());
    b.ask_export();
    take(b);
    a.ask_export();
    take(a);
    for (const int number : numbers)
        EXPECT_EQ(numbers.count(number), 1u) << "number " << number << " used twice";
    EXPECT_GE(numbers.size(), 2u) << "the exports after the reader let go";
    ASSERT_NO_FATAL_FAILURE(a.close());
    ASSERT_NO_FATAL_FAILURE(b.close());
    EXPECT_EQ(settings->export_counter(), int(numbers.size()) + 1);
    EXPECT_EQ(settings->locks_left(), "");
}

INSTANTIATE_TEST_SUITE_P(readers, reader_on_smb, ::testing::ValuesIn(readers));

// ---- A share that goes away under the program ----

class share_gone : public ::testing::TestWithParam<place>, protected kept_settings {};

// The program keeps its settings on a share that goes away (its mount taken away at once, as sshfs
// ends with its server session, leaving the bare mount point). Its export is refused, as where the
// share does not answer, and nothing is made in the bare mount point; once the share is back, the
// next export is numbered from the settings file (2), and the user's own keys stay.
TEST_P(share_gone, its_settings_are_not_made_anew_in_the_bare_mount_point) {
    const QString skip = keep_settings(users_settings, GetParam().kind);
    if (!settings)
        GTEST_SKIP() << skip.toStdString();
    settings_program program;
    settings->keep_settings_of(program, 0);
    ASSERT_NO_FATAL_FAILURE(program.start());
    EXPECT_EQ(program.export_photos(), 1) << program.program->output();

    const QString settings_folder = QFileInfo(settings->settings(0)).path();
    ASSERT_EQ(settings->share()->unmount(0).toStdString(), "");
    ASSERT_FALSE(QFileInfo::exists(settings_folder)) << "the mount point is bare";
    for (int i = 0; i < 2; ++i) {
        program.ask_export();
        const QVariantMap refused = program.export_answer();
        EXPECT_EQ(refused.value("Result").toString().toStdString(), "error");
        EXPECT_NE(message_of(refused).find(quoted(settings_folder).toStdString()), std::string::npos)
            << message_of(refused);
    }
    EXPECT_FALSE(QFileInfo::exists(settings_folder)) << "nothing made in the bare mount point";

    ASSERT_EQ(settings->share()->mount_again(0).toStdString(), "");
    EXPECT_EQ(program.export_photos(), 2) << program.program->output();
    ASSERT_NO_FATAL_FAILURE(program.close());
    EXPECT_EQ(settings->export_counter(), 3);
    const QSettings written(settings->served_settings(), QSettings::IniFormat);
    EXPECT_EQ(written.value("export_name").toString().toStdString(), "mine");
    EXPECT_TRUE(written.contains("images_horizontal")) << "the close saved";
    EXPECT_EQ(settings->locks_left(), "");
}

INSTANTIATE_TEST_SUITE_P(gone_shares, share_gone, ::testing::Values(on_sshfs, on_smb),
                         share_name);

// ---- An SMB server that stops ----

struct server_stop {
    const char* what;
    // Where the program is stopped inside its write meanwhile (none: between two exports): the stop
    // shim's variable, given the settings file's path with `stop_suffix`.
    const char* stop_at;
    const char* stop_suffix;
    bool back_at_once;  // the server is started again once the share has stopped answering
    bool inside_a_write() const { return stop_at != nullptr; }
};

void PrintTo(const server_stop& c, std::ostream* out) {
    *out << c.what;
}

const server_stop server_stops[] = {
    {"between two exports", nullptr, "", false},
    {"inside a write, at its rename", "QV_STOP_AT_RENAME_TO", "", false},
    {"for a moment", nullptr, "", true},
    {"for a moment, inside a write, at its rename", "QV_STOP_AT_RENAME_TO", "", true},
    {"for a moment, inside a write, before Qt's lock", "QV_STOP_BEFORE_MAKING", ".lock", true},
};

class smb_server_stopped : public ::testing::TestWithParam<server_stop>, protected kept_settings {};

// The program's SMB server stops while it runs: between two exports, or while the program is
// inside the settings write of one. The export is refused for what stood, the share that does not
// answer (naming the settings' folder), not for a lock of another program's; nothing is numbered.
// A server that is back at once makes no export fail, also where it went while the program was
// inside its write (under the store's lock, before Qt's, or at the rename that commits it):
// smbnetfs, once it found the server gone, answers nothing for 3 seconds (as it does now and then
// where two of its mounts share a folder); the export asked meanwhile, or the write it was in, is
// numbered once it answers, so is the next one asked at once, and nothing is left beside the
// settings.
TEST_P(smb_server_stopped, refusals_name_the_share_not_a_lock_of_another_program) {
    const QString skip = keep_settings(users_settings, share_kind::smb);
    if (!settings)
        GTEST_SKIP() << skip.toStdString();
    settings_program program;
    settings->keep_settings_of(program, 0);
    if (GetParam().inside_a_write()) {
        program.preload(QV_STOP_IN_SETTINGS_WRITE);
        program.environment_changes.insert(GetParam().stop_at, settings->settings(0) + GetParam().stop_suffix);
    }
    ASSERT_NO_FATAL_FAILURE(program.start());
    if (GetParam().inside_a_write()) {
        program.ask_export();
        ASSERT_TRUE(program.wait([&] { return program.stopped(); })) << program.why_not("not stopped in its write");
    } else {
        EXPECT_EQ(program.export_photos(), 1) << program.program->output();
    }
    const int next = settings->export_counter();

    settings->share()->stop_server();
    if (GetParam().back_at_once) {
        ASSERT_TRUE(app_test::wait_until([&] { return !QFile(settings->settings(0)).open(QIODevice::ReadOnly); }))
            << "the share still answers";
        ASSERT_EQ(settings->share()->start_server_again().toStdString(), "");
        if (GetParam().inside_a_write())
            program.go_on();
        else
            program.ask_export();
        const QVariantMap answer = program.export_answer();
        EXPECT_EQ(answer.value("Result").toString().toStdString(), "ok") << message_of(answer);
        EXPECT_EQ(app_test::viewer_export_number(program.home.path("www/shoe.html")), next);
        // The next one, asked at once, while smbnetfs may still answer nothing.
        program.ask_export();
        const QVariantMap next_answer = program.export_answer();
        EXPECT_EQ(next_answer.value("Result").toString().toStdString(), "ok") << message_of(next_answer);
        EXPECT_EQ(app_test::viewer_export_number(program.home.path("www/shoe.html")), next + 1);
        ASSERT_NO_FATAL_FAILURE(program.close());
        EXPECT_EQ(settings->export_counter(), next + 2);
        EXPECT_EQ(settings->locks_left(), "");
        return;
    }
    if (GetParam().inside_a_write())
        program.go_on();
    else
        program.ask_export();
    const QVariantMap refused = program.export_answer();
    EXPECT_EQ(refused.value("Result").toString().toStdString(), "error");
    EXPECT_EQ(message_of(refused).find("another program"), std::string::npos) << message_of(refused);
    EXPECT_NE(message_of(refused).find(quoted(QFileInfo(settings->settings(0)).path()).toStdString() + " does not answer"),
              std::string::npos)
        << message_of(refused);
    EXPECT_EQ(settings->export_counter(), next);
}

INSTANTIATE_TEST_SUITE_P(smb_servers_stopped, smb_server_stopped, ::testing::ValuesIn(server_stops));

// The program starts while its SMB server is stopped, and the server is back a moment later:
// smbnetfs answers nothing meanwhile, and for 3 seconds more while it connects again. The program
// waits for the share as a write does, rather than start on its defaults and keep its settings
// for the run only: the user's settings are read, its export is numbered from the file, and its
// close writes them back.
class smb_server_stopped_at_start : public ::testing::Test, protected kept_settings {
protected:
    // The user's settings (`users`) on an SMB share whose server is stopped, kept by `program`; why
    // the test is skipped where there can be none (`settings` is null then).
    QString keep_settings_on_a_stopped_server(const QByteArray& users, settings_program& program) {
        const QString skip = keep_settings(users, share_kind::smb);
        if (!settings)
            return skip;
        settings->keep_settings_of(program, 0);
        settings->share()->stop_server();
        if (!app_test::wait_until([&] { return !QFile(settings->settings(0)).open(QIODevice::ReadOnly); }))
            ADD_FAILURE() << "the share still answers";
        return {};
    }
};

TEST_F(smb_server_stopped_at_start, the_program_waits_for_its_settings_a_moment) {
    settings_program program;
    const QString skip = keep_settings_on_a_stopped_server(users_settings, program);
    if (!settings)
        GTEST_SKIP() << skip.toStdString();
    ASSERT_FALSE(HasFailure());
    QString started_again = "not yet";
    QTimer::singleShot(200, [&] { started_again = settings->share()->start_server_again(); });
    ASSERT_NO_FATAL_FAILURE(program.start());
    ASSERT_EQ(started_again.toStdString(), "");

    EXPECT_EQ(program.export_photos(), 1) << program.program->output();
    ASSERT_NO_FATAL_FAILURE(program.close());
    EXPECT_EQ(program.program->output().find("is not used"), std::string::npos) << program.program->output();
    EXPECT_EQ(settings->export_counter(), 2);
    const QSettings written(settings->served_settings(), QSettings::IniFormat);
    EXPECT_EQ(written.value("export_name").toString().toStdString(), "mine");
    EXPECT_EQ(written.value("show_play").toString().toStdString(), "false");
    EXPECT_EQ(settings->locks_left(), "");
}

// The program starts while its SMB server is stopped, and the server is started again only once
// the program runs, longer after than the program waits for it: the program starts on its
// defaults, keeping its settings for the run only, but numbers its exports only from the file's
// counter. Its export while the share does not answer is refused, naming the settings' folder
// (rather than numbered from its defaults, a number the other programs on the file hand out too);
// once the share answers, its exports are "ok", numbered on from the file's counter, which they
// raise. What the run kept for itself (its option panel, written as it closes) is never written
// over the user's settings.
TEST_F(smb_server_stopped_at_start, and_longer_the_program_numbers_only_from_its_file) {
    settings_program program;
    const QString skip =
        keep_settings_on_a_stopped_server("[General]\nexport_name=mine\nrotavue_id=100\nshow_play=false\n", program);
    if (!settings)
        GTEST_SKIP() << skip.toStdString();
    ASSERT_FALSE(HasFailure());
    ASSERT_NO_FATAL_FAILURE(program.start());

    program.ask_export();
    const QVariantMap refused = program.export_answer();
    EXPECT_EQ(refused.value("Result").toString().toStdString(), "error");
    EXPECT_NE(message_of(refused).find(quoted(QFileInfo(settings->settings(0)).path()).toStdString() + " does not answer"),
              std::string::npos)
        << message_of(refused);
    ASSERT_EQ(settings->share()->start_server_again().toStdString(), "");
    ASSERT_TRUE(app_test::wait_until([&] { return QFile(settings->settings(0)).open(QIODevice::ReadOnly); }))
        << "the share does not answer again";

    EXPECT_EQ(program.export_photos(), 100) << program.program->output();
    EXPECT_EQ(program.export_photos(), 101) << program.program->output();
    EXPECT_EQ(settings->export_counter(), 102);
    ASSERT_NO_FATAL_FAILURE(program.close());
    EXPECT_EQ(settings->export_counter(), 102);
    const QSettings written(settings->served_settings(), QSettings::IniFormat);
    EXPECT_EQ(written.value("export_name").toString().toStdString(), "mine");
    EXPECT_EQ(written.value("show_play").toString().toStdString(), "false");
    EXPECT_FALSE(written.contains("images_horizontal")) << "the run's option panel is its own";
    EXPECT_EQ(settings->locks_left(), "");
}

}  // namespace
