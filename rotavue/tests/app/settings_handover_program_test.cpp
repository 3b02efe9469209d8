// The real program where one program's save hands over to another's: a program held up while it
// lets go of the settings' lock while others take over, on this machine's disk and through two
// sshfs or SMB mounts; guards of either kind made and removed on the share's server; Qt's lock
// left empty by a program that ended while it made it; and programs through sshfs and through
// smbnetfs exporting on one settings folder. No number is used twice, the counter never goes
// back, a refusal names what really stood, and every program gets its turn.
#include "fixtures.h"
#include "settings_on_a_share.h"
#include "settings_program.h"
#include "share_mounts.h"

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
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <signal.h>

namespace {

using app_test::message_of;
using app_test::quoted;
using app_test::settings_on_a_share;
using app_test::settings_program;
using app_test::write_bytes;
using fixtures::date_back;
using share_kind = app_test::served_share::kind;

using app_test::users_settings;

// Where the settings are kept, for a table's row.
struct place {
    const char* what;
    std::optional<share_kind> kind;
    int mounts;
};

void PrintTo(const place& p, std::ostream* out) {
    *out << p.what;
}

// Every file a program's guard of the store's lock is made of, at `guard` on the server's side:
// the guard, and the token inside a folder guard.
QStringList guard_files(const QString& guard) {
    QStringList files;
    for (const QString& path : {guard, guard + "/token"})
        if (QFileInfo::exists(path))
            files << path;
    return files;
}

// The answer of `program` to the export it was asked for; where it stops inside a save meanwhile
// (a stop the test set up for a run that did not come to it), it is let go on.
QVariantMap answer_letting_it_go_on(settings_program& program) {
    QVariantMap answer;
    const std::size_t before = program.controller->received.size();
    const bool answered = program.wait([&] {
        if (program.stopped())
            program.go_on();
        return program.controller->received.size() > before;
    });
    EXPECT_TRUE(answered) << program.why_not("no answer");
    return answered ? program.controller->received.back().args : QVariantMap();
}

// The exports answered "ok" and their numbers, kept as they come.
struct numbers_given {
    std::multiset<int> numbers;

    // Takes the answer of `program`'s export; the number of an "ok", else 0.
    int take(const QVariantMap& answer, settings_program& program) {
        if (answer.value("Result") != "ok")
            return 0;
        const int number = app_test::viewer_export_number(program.home.path("www/shoe.html"));
        numbers.insert(number);
        return number;
    }

    ::testing::AssertionResult none_twice() const {
        for (const int number : numbers)
            if (numbers.count(number) > 1)
                return ::testing::AssertionFailure()
                       << "number " << number << " used twice, of " << ::testing::PrintToString(numbers);
        return ::testing::AssertionSuccess();
    }

    int highest() const { return numbers.empty() ? 0 : *numbers.rbegin(); }
};

// A test of programs on settings kept where its row says, holding the user's own.
class settings_at_a_place : public ::testing::TestWithParam<place>, protected app_test::kept_settings {
protected:
    QString keep_settings() { return kept_settings::keep_settings(users_settings, GetParam().kind, GetParam().mounts); }
};

std::string place_name(const ::testing::TestParamInfo<place>& info) {
    return !info.param.kind ? "disk" : *info.param.kind == share_kind::sshfs ? "sshfs" : "smb";
}

// ---- A program held up while it lets go of its lock ----

const place on_this_disk{"this machine's disk", std::nullopt, 1};
const place through_two_sshfs_mounts{"two sshfs mounts", share_kind::sshfs, 2};
const place through_two_smb_mounts{"two SMB mounts", share_kind::smb, 2};

class held_up_while_letting_go : public settings_at_a_place {};

// Program A is held up (stopped) just before it removes its lock at the end of its export's save,
// after its last look at it; its guard is dated back past the bound, as if it had been held that
// long. Program B (through the other mount where there are two) exports meanwhile and, where it
// takes over, is held up just before Qt's write of its save, holding the store's lock, for less
// than the bound (the test keeps its lock fresh meanwhile). A goes on, then program C exports
// twice, then B goes on, and C exports once more. However each of them fares, no number is used
// twice, the counter ends past the highest and never goes back, and nothing is left beside the
// settings once all have closed.
TEST_P(held_up_while_letting_go, removes_no_lock_made_after_it_lost_its_own) {
    const QString skip = keep_settings();
    if (!settings)
        GTEST_SKIP() << skip.toStdString();
    settings_program a;
    settings_program b;
    settings_program c;
    const int other_mount = GetParam().mounts - 1;
    settings->keep_settings_of(a, 0);
    settings->keep_settings_of(b, other_mount);
    settings->keep_settings_of(c, 0);
    a.preload(QV_STOP_IN_SETTINGS_WRITE);
    a.environment_changes.insert("QV_STOP_AT_REMOVING", settings->settings(0) + ".write-lock");
    b.preload(QV_STOP_IN_SETTINGS_WRITE);
    b.environment_changes.insert("QV_STOP_BEFORE_MAKING", settings->settings(other_mount) + ".lock");
    ASSERT_NO_FATAL_FAILURE(a.start());
    ASSERT_NO_FATAL_FAILURE(b.start());
    ASSERT_NO_FATAL_FAILURE(c.start());

    numbers_given given;
    a.ask_export();
    ASSERT_TRUE(a.wait([&] { return a.stopped(); })) << a.why_not("not stopped letting go of its lock");
    const QString served_guard = settings->served_settings() + ".write-lock.guard";
    for (const QString& file : guard_files(served_guard))
        EXPECT_TRUE(date_back(file, 60)) << file.toStdString();

    b.ask_export();
    std::optional<QVariantMap> b_answer;
    ASSERT_TRUE(b.wait([&] {
        if (b.controller->received.size() > 1)
            b_answer = b.controller->received.back().args;
        return b_answer || b.stopped();
    })) << b.why_not("neither answered nor held up");
    if (b_answer)
        given.take(*b_answer, b);
    // B is held up for less than the bound however long the others' exports take on a loaded
    // machine: its lock is kept fresh (dated now, over and over) while it is held. (One held up for
    // longer between its last look at its lock and Qt's write, through another mount, is taken for
    // ended: what no program can tell.)
    QTimer keep_fresh;
    const QString served_lock = settings->served_settings() + ".write-lock";
    QObject::connect(&keep_fresh, &QTimer::timeout, [&served_lock] {
        if (QFileInfo::exists(served_lock))
            date_back(served_lock, 0);
    });
    if (!b_answer)
        keep_fresh.start(250);

    a.go_on();
    given.take(a.export_answer(), a);
    for (int i = 0; i < 2; ++i) {
        c.ask_export();
        given.take(c.export_answer(), c);
    }
    if (!b_answer) {
        b.go_on();
        given.take(b.export_answer(), b);
        keep_fresh.stop();
    }
    c.ask_export();
    given.take(answer_letting_it_go_on(c), c);
    b.ask_export();
    given.take(answer_letting_it_go_on(b), b);

    EXPECT_TRUE(given.none_twice()) << b.program->output();
    EXPECT_EQ(settings->export_counter(), given.highest() + 1) << "the counter went back";
    for (settings_program* program : {&a, &b, &c})
        ASSERT_NO_FATAL_FAILURE(program->close());
    EXPECT_EQ(settings->export_counter(), given.highest() + 1) << "the counter never goes back";
    EXPECT_EQ(settings->locks_left(), "");
}

INSTANTIATE_TEST_SUITE_P(held_up_letting_go, held_up_while_letting_go,
                         ::testing::Values(on_this_disk, through_two_sshfs_mounts, through_two_smb_mounts), place_name);

// ---- Guards made and removed on the server ----

struct server_guard_case {
    const char* what;
    share_kind kind;
    bool folder;  // a folder guard, with a token in it, as a program through smbnetfs makes it
};

void PrintTo(const server_guard_case& c, std::ostream* out) {
    *out << c.what;
}

const server_guard_case server_guards[] = {
    {"a folder guard, seen through sshfs", share_kind::sshfs, true},
    {"a file guard, seen through sshfs", share_kind::sshfs, false},
    {"a folder guard, seen through smbnetfs", share_kind::smb, true},
    {"a file guard, seen through smbnetfs", share_kind::smb, false},
};

class guard_on_the_server : public ::testing::TestWithParam<server_guard_case> {
protected:
    QTemporaryDir scratch;
};

// A fresh guard of the store's lock, made on the server's side as another client's program makes
// it: the program's export is refused, naming it, and it stays. Once it is removed on the server,
// the program's next export is "ok" with the next number: its presence is judged by what the
// server says now, not by what the mount remembers of it.
TEST_P(guard_on_the_server, is_judged_by_what_the_server_says_now) {
    QString why;
    const std::unique_ptr<settings_on_a_share> settings =
        settings_on_a_share::make(GetParam().kind, 1, scratch.filePath("served"), why);
    if (!settings)
        GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(settings->write_settings(users_settings));
    settings_program program;
    settings->keep_settings_of(program, 0);
    ASSERT_NO_FATAL_FAILURE(program.start());
    EXPECT_EQ(program.export_photos(), 1) << program.program->output();

    const QString served_guard = settings->served_settings() + ".write-lock.guard";
    const QByteArray token = "rotavue guard\nrandom: 4242\nhost: another-machine\n";
    if (GetParam().folder) {
        ASSERT_TRUE(QDir().mkdir(served_guard));
        ASSERT_TRUE(write_bytes(served_guard + "/token", token));
    } else {
        ASSERT_TRUE(write_bytes(served_guard, token));
    }
    program.ask_export();
    const QVariantMap refused = program.export_answer();
    EXPECT_EQ(refused.value("Result").toString().toStdString(), "error");
    EXPECT_NE(message_of(refused).find(quoted(settings->settings(0) + ".write-lock.guard").toStdString()),
              std::string::npos)
        << message_of(refused);
    ASSERT_TRUE(QFileInfo::exists(served_guard)) << "a fresh guard stays";

    ASSERT_TRUE(GetParam().folder ? QDir(served_guard).removeRecursively() : QFile::remove(served_guard));
    program.ask_export();
    const QVariantMap answer = program.export_answer();
    EXPECT_EQ(answer.value("Result").toString().toStdString(), "ok") << message_of(answer);
    EXPECT_EQ(app_test::viewer_export_number(program.home.path("www/shoe.html")), 2);
    ASSERT_NO_FATAL_FAILURE(program.close());
    EXPECT_EQ(settings->export_counter(), 3);
    EXPECT_EQ(settings->locks_left(), "");
}

INSTANTIATE_TEST_SUITE_P(server_guards, guard_on_the_server, ::testing::ValuesIn(server_guards));

// ---- Qt's lock left empty ----

const place qt_lock_on_this_disk{"this machine's disk", std::nullopt, 1};
const place qt_lock_on_sshfs{"sshfs", share_kind::sshfs, 1};

class qt_lock_left_empty : public settings_at_a_place {};

// Program A is killed just after it made Qt's lock for its save, before Qt wrote its process id
// into it: Qt's lock is left empty. On this machine's disk, where the kernel tells that no
// program has it open (so none is making it), program B's export takes it away at once and is
// "ok". Where that can't be told (a FUSE mount: a program on the server or through another mount
// may be making it), B's export is refused for the reason that stands, an empty lock that a
// program makes or left while it made it, naming it; once it is older than Qt's bound (the test
// dates it back), the next export takes it away.
TEST_P(qt_lock_left_empty, is_named_for_what_it_is_and_taken_away_where_this_machine_can_tell) {
    const QString skip = keep_settings();
    if (!settings)
        GTEST_SKIP() << skip.toStdString();
    settings_program a;
    settings_program b;
    settings->keep_settings_of(a, 0);
    settings->keep_settings_of(b, 0);
    const QString qt_lock = settings->settings(0) + ".lock";
    a.preload(QV_STOP_IN_SETTINGS_WRITE);
    a.environment_changes.insert("QV_STOP_AFTER_MAKING", qt_lock);
    ASSERT_NO_FATAL_FAILURE(a.start());
    ASSERT_NO_FATAL_FAILURE(b.start());
    a.ask_export();
    ASSERT_TRUE(a.wait([&] { return a.stopped(); })) << a.why_not("not stopped after making Qt's lock");
    ASSERT_EQ(::kill(static_cast<pid_t>(a.program->pid()), SIGKILL), 0);
    ASSERT_TRUE(app_test::wait_until([&] { return !a.program->running(); }));
    const QString served_lock = settings->served_settings() + ".lock";
    ASSERT_EQ(QFileInfo(served_lock).size(), 0) << "Qt's lock left empty";

    b.ask_export();
    const QVariantMap first = b.export_answer();
    if (!GetParam().kind) {
        EXPECT_EQ(first.value("Result").toString().toStdString(), "ok") << message_of(first);
    } else {
        EXPECT_EQ(first.value("Result").toString().toStdString(), "error");
        EXPECT_NE(message_of(first).find(quoted(qt_lock).toStdString()), std::string::npos) << message_of(first);
        EXPECT_NE(message_of(first).find("empty"), std::string::npos) << message_of(first);
        EXPECT_EQ(message_of(first).find("is held by another program"), std::string::npos) << message_of(first);
        ASSERT_TRUE(date_back(served_lock, 60));
        b.ask_export();
        const QVariantMap second = b.export_answer();
        EXPECT_EQ(second.value("Result").toString().toStdString(), "ok") << message_of(second);
    }
    EXPECT_EQ(app_test::viewer_export_number(b.home.path("www/shoe.html")), 1);
    ASSERT_NO_FATAL_FAILURE(b.close());
    EXPECT_EQ(settings->export_counter(), 2);
    EXPECT_EQ(settings->locks_left(), "");
}

INSTANTIATE_TEST_SUITE_P(qt_locks_left_empty, qt_lock_left_empty, ::testing::Values(qt_lock_on_this_disk, qt_lock_on_sshfs),
                         place_name);

// ---- Programs through sshfs and through smbnetfs on one settings folder ----

// Two programs through two sshfs mounts and two through two smbnetfs mounts of one served folder
// export over and over, each asking again as soon as it is answered, for a number of rounds
// (ROTAVUE_MIXED_MOUNTS_SECONDS, where set, runs them for that long instead, as a measure). No
// fault happens meanwhile, so every export is "ok" (the lock is waited for as long as a save
// takes); no number is used twice and the counter ends past the highest. What each program got,
// and its longest time without an "ok", are printed.
TEST(programs_through_sshfs_and_smb, all_get_their_turn) {
    QTemporaryDir scratch;
    const QString served = scratch.filePath("served");
    QString why;
    const std::unique_ptr<app_test::served_share> sshfs = app_test::served_share::make(share_kind::sshfs, served, 2, why);
    if (!sshfs)
        GTEST_SKIP() << why.toStdString();
    const std::unique_ptr<app_test::served_share> smb = app_test::served_share::make(share_kind::smb, served, 2, why);
    if (!smb)
        GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(QDir().mkpath(served + "/config/Quorvane"));
    const QString served_settings = served + "/config/Quorvane/" + app_test::settings_name;
    ASSERT_TRUE(write_bytes(served_settings, users_settings));

    struct runner {
        const char* what;
        settings_program program;
        int ok = 0;
        int asked = 0;
        std::vector<std::string> refusals;
        QElapsedTimer since_ok;
        qint64 longest_without_ok_ms = 0;
    };
    std::vector<std::unique_ptr<runner>> runners;
    for (int i = 0; i < 4; ++i) {
        runners.push_back(std::make_unique<runner>());
        runners.back()->what = i < 2 ? "sshfs" : "smb";
        const app_test::served_share& share = i < 2 ? *sshfs : *smb;
        runners.back()->program.environment_changes.insert("XDG_CONFIG_HOME", share.mount(i % 2) + "/config");
        ASSERT_NO_FATAL_FAILURE(runners.back()->program.start());
    }

    const int seconds = qEnvironmentVariableIntValue("ROTAVUE_MIXED_MOUNTS_SECONDS");
    constexpr int rounds = 6;
    QElapsedTimer running;
    running.start();
    numbers_given given;
    for (auto& r : runners) {
        r->since_ok.start();
        r->program.ask_export();
        ++r->asked;
    }
    // Each program is asked again as soon as it answered, until it has answered its rounds (or the
    // time is up); the first to be answered is taken first.
    const auto still_going = [&](const runner& r) {
        return seconds > 0 ? running.elapsed() < seconds * 1000LL : r.asked < rounds;
    };
    std::set<runner*> waiting;
    for (auto& r : runners)
        waiting.insert(r.get());
    while (!waiting.empty()) {
        runner* answered = nullptr;
        ASSERT_TRUE(runners.front()->program.wait([&] {
            for (runner* r : waiting)
                if (r->program.controller->received.size() == std::size_t(r->asked) + 1) {
                    answered = r;
                    return true;
                }
            return false;
        })) << "no program answered";
        const QVariantMap answer = answered->program.controller->received.back().args;
        answered->longest_without_ok_ms = std::max(answered->longest_without_ok_ms, answered->since_ok.elapsed());
        if (given.take(answer, answered->program) > 0) {
            ++answered->ok;
            answered->since_ok.restart();
        } else {
            answered->refusals.push_back(message_of(answer));
        }
        if (still_going(*answered)) {
            answered->program.ask_export();
            ++answered->asked;
        } else {
            waiting.erase(answered);
        }
    }
    for (const auto& r : runners) {
        std::printf("%-6s program: %d of %d exports \"ok\", longest time without one %.1f s\n", r->what, r->ok, r->asked,
                    r->longest_without_ok_ms / 1000.0);
        EXPECT_EQ(r->ok, r->asked) << r->what << ", refused: " << ::testing::PrintToString(r->refusals);
    }
    EXPECT_TRUE(given.none_twice());
    EXPECT_EQ(QSettings(served_settings, QSettings::IniFormat).value("rotavue_id").toInt(), given.highest() + 1);
    for (auto& r : runners)
        ASSERT_NO_FATAL_FAILURE(r->program.close());
    EXPECT_EQ(app_test::locks_beside(served_settings), "");
}

}  // namespace
