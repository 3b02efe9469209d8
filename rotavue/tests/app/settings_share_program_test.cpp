// The real program with its settings on a share, as a home on a file server keeps them: samba
// mounted through smbnetfs and sshfs to an sshd of the test's own (share_mounts.h). Programs
// number their exports at the same moment through one mount, and through two or four mounts of one
// served folder, as machines sharing a home do, also where one machine's clock is off from the
// server's, and on two processors kept busy by other processes beside programs that only save; a
// program killed inside its settings write leaves nothing that blocks the others; one stopped there
// for longer than its lock stands, seen through another mount, publishes no number the others use;
// a lock of Qt's that another machine's program left is judged by Qt's own rules, and one that SMB
// kept after its program let go of it keeps out no later write, that program's or another's. No
// number is used twice, and no lock is left once all have ended.
#include "fixtures.h"
#include "settings_program.h"
#include "settings_on_a_share.h"
#include "settings_savers.h"
#include "share_mounts.h"

#include <qv/services/settings/exclusive_claim.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>
#include <signal.h>

namespace {

using app_test::locks_beside;
using app_test::served_share;
using app_test::settings_name;
using app_test::settings_on_a_share;
using app_test::settings_program;
using app_test::savers;
using fixtures::date_back;
using share_kind = served_share::kind;

using app_test::users_settings;

// ---- Programs numbering their exports at once ----

struct crowd_case {
    const char* what;
    share_kind kind;
    int programs;
    int mounts;             // the programs take turns among them
    int clock_ahead_s = 0;  // of the programs on the last mount, as a machine's that is off from the server's
    int busy_processes = 0; // beside the programs and the share's servers, all on two processors (a small
                            // machine at a high load)
    int savers = 0;         // programs that only save, all along, through the mounts in turn
    int exports = 8;        // of each program
    int unrelated_files = 0; // beside the settings, as in a shared folder that holds more than them
};

void PrintTo(const crowd_case& c, std::ostream* out) {
    *out << c.what;
}

const crowd_case on_one_mount[] = {
    {"SMB, two programs", share_kind::smb, 2, 1},
    {"SMB, four programs", share_kind::smb, 4, 1},
};

const crowd_case through_two_mounts[] = {
    {"SMB, two programs", share_kind::smb, 2, 2},
    {"SMB, four programs", share_kind::smb, 4, 2},
    {"sshfs, two programs", share_kind::sshfs, 2, 2},
    {"sshfs, two programs, the second's clock a minute ahead of the server's", share_kind::sshfs, 2, 2, 60},
};

const crowd_case beside_many_files[] = {
    {"SMB, four programs, beside 10,000 other files", share_kind::smb, 4, 1, 0, 0, 0, 8, 10000},
    {"sshfs, four programs, beside 10,000 other files", share_kind::sshfs, 4, 1, 0, 0, 0, 8, 10000},
};

const crowd_case beside_busy_processes[] = {
    {"SMB, four programs on one mount, beside 8 busy processes and 4 that only save", share_kind::smb, 4, 1, 0, 8, 4, 6},
    {"SMB, four programs on four mounts, beside 8 busy processes and 4 that only save", share_kind::smb, 4, 4, 0, 8, 4, 6},
};

// While one lives, this process and every process it starts run on the first two processors only
// (where `narrowed`): a machine of two processors, whatever this one has.
class on_two_processors {
public:
    explicit on_two_processors(bool narrowed) {
        if (!narrowed || ::sched_getaffinity(0, sizeof before_, &before_) != 0)
            return;
        cpu_set_t two;
        CPU_ZERO(&two);
        CPU_SET(0, &two);
        CPU_SET(1, &two);
        narrowed_ = ::sched_setaffinity(0, sizeof two, &two) == 0;
        if (!narrowed_)
            ADD_FAILURE() << "can't run on two processors";
    }
    ~on_two_processors() {
        if (narrowed_)
            ::sched_setaffinity(0, sizeof before_, &before_);
    }
    on_two_processors(const on_two_processors&) = delete;
    on_two_processors& operator=(const on_two_processors&) = delete;

private:
    cpu_set_t before_{};
    bool narrowed_ = false;
};

// Processes that keep the processors busy (each a shell's endless loop) while one lives; each
// ended by its own id when it goes.
class busy_processes {
public:
    explicit busy_processes(int count) {
        for (int i = 0; i < count; ++i) {
            spinners_.push_back(std::make_unique<QProcess>());
            spinners_.back()->start("sh", {"-c", "while :; do :; done"});
            if (!spinners_.back()->waitForStarted())
                ADD_FAILURE() << "a busy process did not start";
        }
    }
    ~busy_processes() {
        for (const auto& spinner : spinners_) {
            spinner->kill();
            spinner->waitForFinished();
        }
    }
    busy_processes(const busy_processes&) = delete;
    busy_processes& operator=(const busy_processes&) = delete;

private:
    std::vector<std::unique_ptr<QProcess>> spinners_;
};

class programs_at_once : public ::testing::TestWithParam<crowd_case> {
protected:
    QTemporaryDir scratch;
};

// Each program makes its exports (8, or 6 where the processors are busy), the first asked for at
// the same moment, each next one as soon as its last is answered (users who export one after the
// other). Every export is "ok", no number is used twice, the counter ends past the last; no export
// is refused for a lock that "can't be used" (a lock another machine had just removed, still shown
// by this mount's cache, is no such lock), nor for one that others only take in turn, however
// slowly their processors let them (two, kept busy by 8 other processes) and however often they
// take it (programs that only save, without a pause, which take no number twice either), nor where
// the settings' folder holds 10,000 files of others (a shared folder of a server). A machine
// whose clock is a minute off from the server's takes no lock of the others' for one left a minute
// ago. Once all have closed (which saves their option panels), no lock of theirs or of Qt's is left
// beside the settings file.
TEST_P(programs_at_once, number_every_export_once_and_leave_no_lock) {
    // The photographs are made first, by the test's own tools, on every processor.
    std::vector<std::unique_ptr<settings_program>> programs;
    for (int i = 0; i < GetParam().programs; ++i) {
        programs.push_back(std::make_unique<settings_program>());
        programs.back()->home.make_photos(2);
    }
    const on_two_processors narrowed(GetParam().busy_processes > 0);
    QString why;
    const std::unique_ptr<settings_on_a_share> share =
        settings_on_a_share::make(GetParam().kind, GetParam().mounts, scratch.filePath("served"), why);
    if (!share)
        GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(share->write_settings(users_settings));
    for (int i = 0; i < GetParam().unrelated_files; ++i)
        ASSERT_TRUE(app_test::write_bytes(share->served_folder() + QStringLiteral("/notes %1.txt").arg(i), "notes\n"));
    const busy_processes busy(GetParam().busy_processes);
    savers only_saving(GetParam().savers, *share, GetParam().mounts, scratch.filePath("savers"));
    for (int i = 0; i < GetParam().programs; ++i) {
        settings_program& program = *programs[std::size_t(i)];
        const int mount = i % GetParam().mounts;
        share->keep_settings_of(program, mount);
        if (GetParam().clock_ahead_s != 0 && mount == GetParam().mounts - 1) {
            program.preload(QV_CLOCK_AHEAD);
            program.environment_changes.insert("QV_CLOCK_AHEAD_S", QString::number(GetParam().clock_ahead_s));
        }
        ASSERT_NO_FATAL_FAILURE(program.start());
    }

    const int exports = GetParam().exports;
    std::multiset<int> numbers;
    std::vector<int> answered(programs.size(), 0);
    for (const auto& program : programs)
        program->ask_export();
    const auto all_answered = [&] { return std::count(answered.begin(), answered.end(), exports) == long(programs.size()); };
    while (!all_answered()) {
        const auto one_answered = [&] {
            for (std::size_t i = 0; i < programs.size(); ++i)
                if (answered[i] < exports && programs[i]->export_answered())
                    return true;
            return false;
        };
        ASSERT_TRUE(programs.front()->wait(one_answered)) << programs.front()->why_not("no answer");
        for (std::size_t i = 0; i < programs.size(); ++i) {
            settings_program& program = *programs[i];
            if (answered[i] == exports || !program.export_answered())
                continue;
            const QVariantMap answer = program.export_answer();
            const std::string message = answer.value("Message").toString().toStdString();
            EXPECT_EQ(answer.value("Result").toString().toStdString(), "ok")
                << message << "\n" << (share->share() ? share->share()->logs().toStdString() : std::string());
            EXPECT_EQ(message.find("can't be used"), std::string::npos) << message;
            if (answer.value("Result") == "ok")
                numbers.insert(app_test::viewer_export_number(program.home.path("www/shoe.html")));
            if (++answered[i] < exports)
                program.ask_export();
        }
    }
    for (const int number : numbers)
        EXPECT_EQ(numbers.count(number), 1u) << "number " << number << " used twice";
    // Read once the savers are done: a save through smbnetfs replaces the file by removing it and
    // renaming its own into place (libsmbclient), and a read on the server between the two, outside
    // the lock, finds no file.
    const std::multiset<int> counted = only_saving.let_go();
    EXPECT_EQ(share->export_counter(), int(numbers.size()) + 1);
    for (const int number : counted)
        EXPECT_EQ(counted.count(number), 1u) << "count " << number << " taken twice";
    if (!counted.empty()) {
        EXPECT_EQ(QSettings(share->served_settings(), QSettings::IniFormat).value("count").toInt(), *counted.rbegin() + 1);
    }

    for (const auto& program : programs)
        ASSERT_NO_FATAL_FAILURE(program->close());
    EXPECT_EQ(share->export_counter(), int(numbers.size()) + 1) << "the counter never goes back";
    EXPECT_EQ(share->locks_left(), "");
    const QSettings written(share->served_settings(), QSettings::IniFormat);
    EXPECT_EQ(written.value("export_name").toString().toStdString(), "mine");
    EXPECT_TRUE(written.contains("images_horizontal")) << "the option panels' keys";
}

INSTANTIATE_TEST_SUITE_P(crowds, programs_at_once, ::testing::ValuesIn(on_one_mount));
INSTANTIATE_TEST_SUITE_P(two_mounts, programs_at_once, ::testing::ValuesIn(through_two_mounts));
INSTANTIATE_TEST_SUITE_P(busy, programs_at_once, ::testing::ValuesIn(beside_busy_processes));
INSTANTIATE_TEST_SUITE_P(many_files, programs_at_once, ::testing::ValuesIn(beside_many_files));

// ---- A program waiting for its turn ----

class waiting_program : public app_test::program_among_savers {};

// Four programs that only save take the export counter again and again, each the moment it let go
// of it. A program exporting beside them, one export after the other (after a first on its own),
// gets its turn before any of them has taken the counter twice while it waited (the counter tells
// whose turns came between the program's coming to the lock and its number; what it does before, as
// it loads the photographs, takes longer on a busy machine and is no wait): one that waits is not
// overtaken again and again by programs that take the lock the moment it is free. Every export is
// "ok", and nothing is left beside the settings.
TEST_P(waiting_program, gets_its_turn_while_others_only_save) {
    constexpr int saving = 4;
    savers only_saving(saving, *share, 1, scratch.filePath("savers"), "rotavue_id");
    // The counter as the server has it while the others save: a save through smbnetfs removes the
    // file and then renames its own into place (libsmbclient), and a read between the two finds no
    // file, which would count from 0.
    const auto counter_now = [&] {
        int counter = -1;
        EXPECT_TRUE(app_test::wait_until([&] {
            counter = QSettings(share->served_settings(), QSettings::IniFormat).value("rotavue_id", -1).toInt();
            return counter >= 0;
        })) << "the settings file stayed missing";
        return counter;
    };

    int seen_at_the_lock = 0;
    for (int i = 0; i < 6; ++i) {
        program.ask_export();
        const qint64 pid = program.program->pid();
        ASSERT_TRUE(program.wait([&] { return program.export_answered() || app_test::at_the_settings_lock(pid); }))
            << program.why_not("no answer");
        // Not seen at the lock (-1) where it was through before a look: its wait was too short to count.
        const int before = program.export_answered() ? -1 : counter_now();
        ASSERT_TRUE(program.wait([&] { return program.export_answered(); })) << program.why_not("no answer");
        const QVariantMap answer = program.export_answer();
        ASSERT_EQ(answer.value("Result").toString().toStdString(), "ok") << answer.value("Message").toString().toStdString();
        const int number = app_test::viewer_export_number(program.home.path("www/shoe.html"));
        if (before >= 0) {
            ++seen_at_the_lock;
            EXPECT_LE(number - before, 2 * saving) << "turns of the others while export " << i + 1 << " waited";
        }
    }
    EXPECT_GT(seen_at_the_lock, 0) << "the program was never seen at the lock while the others saved";
    const std::multiset<int> counted = only_saving.let_go();
    EXPECT_FALSE(counted.empty()) << "the others saved meanwhile";
    ASSERT_NO_FATAL_FAILURE(program.close());
    EXPECT_EQ(share->locks_left(), "");
}

INSTANTIATE_TEST_SUITE_P(places, waiting_program, ::testing::ValuesIn(app_test::places_among_savers),
                         [](const ::testing::TestParamInfo<app_test::settings_place>& info) {
                             return app_test::kind_name(info.param);
                         });

// ---- A program killed inside its settings write ----

struct killed_case {
    const char* what;
    bool on_a_share;
    share_kind kind;
};

void PrintTo(const killed_case& c, std::ostream* out) {
    *out << c.what;
}

const killed_case killed_cases[] = {
    {"a folder of this machine's disk", false, share_kind::smb},
    {"sshfs", true, share_kind::sshfs},
    {"SMB", true, share_kind::smb},
};

class killed_writer : public ::testing::TestWithParam<killed_case> {
protected:
    QTemporaryDir scratch;
};

// Program A is stopped at the rename that commits the settings file in its export, holding the
// store's lock and Qt's, and is killed there (SIGKILL, as the system ends a frozen program).
// Program B, on the same settings, exports at once and again: both "ok", numbered 1 and 2 (A's
// export was never stored); B's close saves; nothing is left beside the settings file.
TEST_P(killed_writer, leaves_nothing_that_keeps_the_others_out) {
    std::unique_ptr<settings_on_a_share> share;
    settings_program a;
    settings_program b;
    QString settings = a.settings();
    QStringList left_after;
    if (GetParam().on_a_share) {
        QString why;
        share = settings_on_a_share::make(GetParam().kind, 1, scratch.filePath("served"), why);
        if (!share)
            GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(share->write_settings(users_settings));
        share->keep_settings_of(a, 0);
        share->keep_settings_of(b, 0);
        settings = share->settings(0);
    } else {
        ASSERT_TRUE(a.write_settings(users_settings));
        b.share_settings_of(a);
    }
    a.preload(QV_STOP_IN_SETTINGS_WRITE);
    a.environment_changes.insert("QV_STOP_AT_RENAME_TO", settings);
    ASSERT_NO_FATAL_FAILURE(a.start());
    ASSERT_NO_FATAL_FAILURE(b.start());

    a.ask_export();
    ASSERT_TRUE(a.wait([&] { return a.stopped(); })) << a.why_not("not stopped in its settings write");
    ASSERT_TRUE(QFile::exists(settings + ".lock")) << "Qt's lock held";
    ASSERT_EQ(::kill(static_cast<pid_t>(a.program->pid()), SIGKILL), 0);
    ASSERT_TRUE(app_test::wait_until([&] { return !a.program->running(); }));

    EXPECT_EQ(b.export_photos(), 1) << b.program->output();
    EXPECT_EQ(b.export_photos(), 2) << b.program->output();
    ASSERT_NO_FATAL_FAILURE(b.close());
    const QSettings written(settings, QSettings::IniFormat);
    EXPECT_EQ(written.value("rotavue_id").toInt(), 3);
    EXPECT_TRUE(written.contains("images_horizontal")) << "B's close saved";
    EXPECT_EQ(locks_beside(share ? share->served_settings() : settings), "");
    EXPECT_EQ(b.times_named(settings), 0) << b.program->output();
}

INSTANTIATE_TEST_SUITE_P(killed_writers, killed_writer, ::testing::ValuesIn(killed_cases));

// ---- A program stopped for longer than the bound, seen through another mount ----

struct stopped_case {
    const char* what;
    const char* stop_variable;  // of the stop shim
    const char* stop_at;        // beside the settings file
    bool holds_its_guard;       // stopped while it makes its lock, under the guard beside it
};

void PrintTo(const stopped_case& c, std::ostream* out) {
    *out << c.what;
}

const stopped_case stopped_cases[] = {
    {"after taking its lock", "QV_STOP_AFTER_LOCKING", ".write-lock", true},
    {"at the rename that commits its write", "QV_STOP_AT_RENAME_TO", "", false},
};

class stopped_writers_on_shares : public ::testing::TestWithParam<stopped_case> {};

// Program A is stopped inside the settings write of its export, holding the store's lock (and Qt's
// at the rename), through one mount of an sshfs share; program B reaches the settings through
// another mount, where A's locks can't be asked of their holder. Once they are older than the
// bound no write comes near (the test dates them back instead of waiting), B takes them as left
// behind: sshfs lets it remove files A has open. B exports (number 1). A, let go on, finds its lock
// taken, before or after Qt wrote its file, and refuses its export, naming the lock, rather than
// publish B's number, and its log says after how long it found that; a guard that a third program
// holds at that moment stays that program's. A keeps no number it was refused: B exports 2 and 3,
// and the counter ends at 4 once both have closed (A's close saves its option panel).
TEST_P(stopped_writers_on_shares, through_another_mount_publish_no_number_the_others_use) {
    QTemporaryDir scratch;
    QString why;
    const std::unique_ptr<settings_on_a_share> share = settings_on_a_share::make(share_kind::sshfs, 2, scratch.filePath("served"), why);
    if (!share)
        GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(share->write_settings(users_settings));
    settings_program a;
    settings_program b;
    share->keep_settings_of(a, 0);
    share->keep_settings_of(b, 1);
    a.preload(QV_STOP_IN_SETTINGS_WRITE);
    a.environment_changes.insert(GetParam().stop_variable, share->settings(0) + GetParam().stop_at);
    ASSERT_NO_FATAL_FAILURE(a.start());
    ASSERT_NO_FATAL_FAILURE(b.start());

    a.ask_export();
    ASSERT_TRUE(a.wait([&] { return a.stopped(); })) << a.why_not("not stopped in its settings write");
    for (const char* beside : {".write-lock", ".write-lock.guard", ".write-lock.guard/token", ".lock"})
        if (QFile::exists(share->served_settings() + beside)) {
            EXPECT_TRUE(date_back(share->served_settings() + beside, 60)) << beside;
        }
    EXPECT_EQ(b.export_photos(), 1) << b.program->output();

    const QString guard = share->served_settings() + ".write-lock.guard";
    const QByteArray thirds_guard = "a third program's guard\n";
    if (GetParam().holds_its_guard) {
        ASSERT_TRUE(app_test::write_bytes(guard, thirds_guard));
    }
    a.go_on();
    const QVariantMap refused = a.export_answer();
    EXPECT_EQ(refused.value("Result").toString().toStdString(), "error");
    EXPECT_TRUE(refused.value("Message").toString().contains("\"" + share->settings(0) + ".write-lock\""))
        << refused.value("Message").toString().toStdString();
    // Its log says what happened, measured: not a bound it was held up for longer than.
    const std::string said = app_test::lines_naming(a.program->output(), share->settings(0));
    EXPECT_NE(said.find("seconds after this program took it"), std::string::npos) << said;
    EXPECT_EQ(said.find("longer than"), std::string::npos) << said;
    if (GetParam().holds_its_guard) {
        EXPECT_TRUE(app_test::holds(guard, thirds_guard)) << "A let go of its own guard only";
        QFile::remove(guard);  // the third program is done
    }
    EXPECT_EQ(share->export_counter(), 2);

    EXPECT_EQ(b.export_photos(), 2) << b.program->output();
    EXPECT_EQ(b.export_photos(), 3) << b.program->output();
    ASSERT_NO_FATAL_FAILURE(b.close());
    ASSERT_NO_FATAL_FAILURE(a.close());
    EXPECT_EQ(share->export_counter(), 4) << "the counter never goes back";
    EXPECT_EQ(share->locks_left(), "");
}

INSTANTIATE_TEST_SUITE_P(stopped_writers_on_shares, stopped_writers_on_shares, ::testing::ValuesIn(stopped_cases));

// ---- A machine whose clock is off from the server's ----

// Program A is stopped at the rename that commits its settings write, holding the store's lock and
// Qt's, through one mount of an sshfs share; program B, through another mount, runs on a clock a
// minute ahead of the server's, as another machine's may. To B's clock A's fresh locks are a minute
// old: judged by the server's own clock, they keep B's export out, naming the store's lock. Once
// A's store lock is older than its bound (the test dates it back) but Qt's is younger than Qt's 30
// s, Qt's lock keeps B out, named. (The test keeps A's locks as fresh as each step wants them while
// B's export runs, however long that takes.) A, let go on, finds its lock taken and refuses its export
// (number 1 is never published); B's next export is numbered past what A wrote, and nothing is
// left beside the settings file.
TEST(clock_ahead_of_the_server, takes_no_fresh_lock_for_an_old_one) {
    QTemporaryDir scratch;
    QString why;
    const std::unique_ptr<settings_on_a_share> share = settings_on_a_share::make(share_kind::sshfs, 2, scratch.filePath("served"), why);
    if (!share)
        GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(share->write_settings(users_settings));
    settings_program a;
    settings_program b;
    share->keep_settings_of(a, 0);
    share->keep_settings_of(b, 1);
    a.preload(QV_STOP_IN_SETTINGS_WRITE);
    a.environment_changes.insert("QV_STOP_AT_RENAME_TO", share->settings(0));
    b.preload(QV_CLOCK_AHEAD);
    b.environment_changes.insert("QV_CLOCK_AHEAD_S", "60");
    ASSERT_NO_FATAL_FAILURE(a.start());
    ASSERT_NO_FATAL_FAILURE(b.start());

    a.ask_export();
    ASSERT_TRUE(a.wait([&] { return a.stopped(); })) << a.why_not("not stopped in its settings write");
    // A's locks are kept as fresh as the test wants them however long B's export takes on a
    // loaded machine: dated now, over and over, while B is asked.
    QStringList kept_fresh{share->served_settings() + ".write-lock", share->served_settings() + ".lock"};
    QTimer freshen;
    QObject::connect(&freshen, &QTimer::timeout, [&kept_fresh] {
        for (const QString& lock : kept_fresh)
            date_back(lock, 0);
    });
    freshen.start(250);
    for (const char* lock : {".write-lock", ".lock"}) {
        SCOPED_TRACE(lock);
        if (std::string(lock) == ".lock") {
            kept_fresh.removeFirst();
            ASSERT_TRUE(date_back(share->served_settings() + ".write-lock", 20));
        }
        b.ask_export();
        const QVariantMap kept_out = b.export_answer();
        EXPECT_EQ(kept_out.value("Result").toString().toStdString(), "error");
        EXPECT_TRUE(kept_out.value("Message").toString().contains("\"" + share->settings(1) + lock + "\""))
            << kept_out.value("Message").toString().toStdString();
        EXPECT_EQ(share->export_counter(), 1);
    }

    freshen.stop();
    a.go_on();
    EXPECT_EQ(a.export_answer().value("Result").toString().toStdString(), "error");
    EXPECT_EQ(share->export_counter(), 2) << "what A wrote stands: nobody saved meanwhile";
    EXPECT_EQ(b.export_photos(), 2) << b.program->output();
    ASSERT_NO_FATAL_FAILURE(b.close());
    ASSERT_NO_FATAL_FAILURE(a.close());
    EXPECT_EQ(share->locks_left(), "");
}

// ---- Qt's lock left by a program of another machine ----

// Qt's lock of a program on another machine, as Qt writes it: its process id, its name, its host
// name, the host's id and its boot's id.
const QByteArray other_machines_lock = "4242\nrotavue\nanother-machine\n3b5e0e4f6d1c4b9e8a7f6e5d4c3b2a19\n"
                                       "0d9e8f7a-6b5c-4d3e-2f1a-0b9c8d7e6f5a\n";

// On an SMB share, a lock of Qt's beside the settings file, of a program on another machine, which
// Qt judges by its age alone (30 s). Fresh, it keeps the writes out: the export is refused, naming
// it, and it stays; once it is older (its time set back, as if two minutes had gone by), the next
// export removes it and is "ok". Left empty (a program that died while it made it) and two
// minutes old, or with its contents and two minutes old, it is removed at once.
TEST(another_machines_qt_lock, is_judged_by_qts_rules_and_removed_where_qt_cant) {
    QTemporaryDir scratch;
    QString why;
    const std::unique_ptr<settings_on_a_share> share = settings_on_a_share::make(share_kind::smb, 1, scratch.filePath("served"), why);
    if (!share)
        GTEST_SKIP() << why.toStdString();
    const struct {
        const char* what;
        QByteArray contents;
        int age_s;
        bool kept_out;  // the first export is refused, naming the lock
    } cases[] = {
        {"fresh", other_machines_lock, 0, true},
        {"empty, two minutes old", {}, 120, false},
        {"two minutes old", other_machines_lock, 120, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(share->write_settings(users_settings));
        const QString lock = share->served_settings() + ".lock";
        ASSERT_TRUE(app_test::write_bytes(lock, c.contents));
        ASSERT_TRUE(date_back(lock, c.age_s));
        settings_program program;
        share->keep_settings_of(program, 0);
        const QString shown_lock = share->settings(0) + ".lock";
        ASSERT_NO_FATAL_FAILURE(program.start());
        program.ask_export();
        const QVariantMap first = program.export_answer();
        if (c.kept_out) {
            EXPECT_EQ(first.value("Result").toString().toStdString(), "error");
            EXPECT_TRUE(first.value("Message").toString().contains("\"" + shown_lock + "\""))
                << first.value("Message").toString().toStdString();
            EXPECT_TRUE(QFile::exists(lock));
            EXPECT_EQ(share->export_counter(), 1);
            ASSERT_TRUE(date_back(lock, 120));
            EXPECT_EQ(program.export_photos(), 1) << program.program->output();
        } else {
            EXPECT_EQ(first.value("Result").toString().toStdString(), "ok") << first.value("Message").toString().toStdString();
            EXPECT_EQ(app_test::viewer_export_number(program.home.path("www/shoe.html")), 1);
        }
        EXPECT_EQ(share->export_counter(), 2);
        ASSERT_NO_FATAL_FAILURE(program.close());
        EXPECT_EQ(share->locks_left(), "");
        EXPECT_TRUE(QSettings(share->served_settings(), QSettings::IniFormat).contains("images_horizontal"))
            << "the close saved";
    }
}

// ---- Qt's lock that SMB kept after its program let go of it ----

// On an SMB share, another program has Qt's lock open (to look at it) while program A's write
// ends: the server refuses its removal, to Qt and to A, and it stays while A runs on. Once that
// program has closed it, the next export, A's own or program B's, takes the lock for what it is,
// let go of (A has it open no longer), and removes it, rather than keep the writes out for 30 s
// as if A held it.
class qt_lock_left_on_smb : public ::testing::TestWithParam<bool>, protected app_test::kept_settings {};

TEST_P(qt_lock_left_on_smb, keeps_no_later_write_out) {
    const bool by_another = GetParam();
    const QString skip = keep_settings(users_settings, share_kind::smb);
    if (!settings)
        GTEST_SKIP() << skip.toStdString();
    settings_program a;
    settings_program b;
    settings->keep_settings_of(a, 0);
    settings->keep_settings_of(b, 0);
    a.preload(QV_STOP_IN_SETTINGS_WRITE);
    a.environment_changes.insert("QV_STOP_AT_RENAME_TO", settings->settings(0));
    ASSERT_NO_FATAL_FAILURE(a.start());
    if (by_another) {
        ASSERT_NO_FATAL_FAILURE(b.start());
    }

    a.ask_export();
    ASSERT_TRUE(a.wait([&] { return a.stopped(); })) << a.why_not("not stopped in its settings write");
    QFile looking(settings->settings(0) + ".lock");
    ASSERT_TRUE(looking.open(QIODevice::ReadOnly)) << "Qt's lock held";
    a.go_on();
    EXPECT_EQ(a.exported_number(), 1);
    EXPECT_TRUE(QFile::exists(settings->served_settings() + ".lock")) << "kept by the server while it was open";
    looking.close();

    settings_program& next = by_another ? b : a;
    EXPECT_EQ(next.export_photos(), 2) << next.program->output();
    ASSERT_NO_FATAL_FAILURE(a.close());
    if (by_another) {
        ASSERT_NO_FATAL_FAILURE(b.close());
    }
    EXPECT_EQ(settings->export_counter(), 3);
    EXPECT_EQ(settings->locks_left(), "");
}

INSTANTIATE_TEST_SUITE_P(next_export, qt_lock_left_on_smb, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "of_another_program" : "of_its_own_program");
                         });

// A program of this machine holds Qt's lock through one mount of an sshfs share (where its flock
// can't be seen from another mount, and the server lets anyone remove the file): the real program
// through the other mount keeps out of it while it is held, it has the lock open, and exports once
// it is let go of.
class qt_lock_held_through_another_mount : public ::testing::Test, protected app_test::kept_settings {};

TEST_F(qt_lock_held_through_another_mount, keeps_the_writes_out_while_it_is_held) {
    const QString skip = keep_settings(users_settings, share_kind::sshfs, 2);
    if (!settings)
        GTEST_SKIP() << skip.toStdString();
    QProcess holder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", settings->config_home(0));
    holder.setProcessEnvironment(environment);
    holder.start(QV_SETTINGS_COUNTER_PEER, {"hold-qt-lock"});
    ASSERT_TRUE(holder.waitForReadyRead(app_test::program_timeout_ms)) << holder.readAllStandardError().toStdString();
    ASSERT_EQ(holder.readAllStandardOutput().trimmed().toStdString(), "held");
    settings_program program;
    settings->keep_settings_of(program, 1);
    ASSERT_NO_FATAL_FAILURE(program.start());

    program.ask_export();
    const QVariantMap held = program.export_answer();
    EXPECT_EQ(held.value("Result").toString().toStdString(), "error");
    EXPECT_TRUE(held.value("Message").toString().contains("\"" + settings->settings(1) + ".lock\""))
        << held.value("Message").toString().toStdString();
    EXPECT_TRUE(QFile::exists(settings->served_settings() + ".lock"));
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(app_test::program_timeout_ms));
    EXPECT_EQ(program.export_photos(), 1) << program.program->output();
    ASSERT_NO_FATAL_FAILURE(program.close());
    EXPECT_EQ(settings->locks_left(), "");
}

// ---- What the server decides ----

class claims_through_two_mounts : public ::testing::TestWithParam<share_kind> {};

// Two programs that take the settings' claim through two mounts of one served folder at the same
// moment, over and over, never hold it both at once: an flock stays with its mount, and through
// smbnetfs even an exclusive create is won by both mounts when they create at the same moment.
// (Two threads, each through a mount of its own, stand for the two programs.)
TEST_P(claims_through_two_mounts, are_held_by_one_at_a_time) {
    QTemporaryDir scratch;
    QString why;
    const std::unique_ptr<served_share> share = served_share::make(GetParam(), scratch.filePath("served"), 2, why);
    if (!share)
        GTEST_SKIP() << why.toStdString();
    std::atomic<int> holders{0};
    std::atomic<int> both{0};
    std::atomic<int> not_had{0};
    const auto take_turns = [&](int mount) {
        for (int i = 0; i < 20; ++i) {
            const qv::exclusive_claim claim(share->mount(mount) + "/" + settings_name + ".write-lock", 5000);
            if (claim.status() != qv::exclusive_claim::state::held) {
                ++not_had;
                continue;
            }
            if (++holders > 1)
                ++both;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (!claim.still_stands())
                ++both;
            --holders;
        }
    };
    std::thread first(take_turns, 0);
    std::thread second(take_turns, 1);
    first.join();
    second.join();
    EXPECT_EQ(both.load(), 0);
    EXPECT_EQ(not_had.load(), 0);
    EXPECT_EQ(locks_beside(share->served() + "/" + settings_name), "");
}

INSTANTIATE_TEST_SUITE_P(shares, claims_through_two_mounts, ::testing::Values(share_kind::sshfs, share_kind::smb),
                         [](const ::testing::TestParamInfo<share_kind>& info) {
                             return std::string(info.param == share_kind::smb ? "smb" : "sshfs");
                         });

}  // namespace

