// The real program where a living program's guard is held open, and where checks and saves cut
// short leave files beside the settings: a program held up at each step of letting go of the
// settings' lock while a program through another mount exports (on this machine's disk, through two
// sshfs and two SMB mounts); the file a check of whether the settings can be written makes; what a
// save that was killed leaves, and such files left with an old time, beside the user's own files of
// names like theirs. A living program is never named as one that ended, nothing a program made
// beside the settings outlives it beyond the lock's bound, and nothing else there is removed.
#include "fixtures.h"
#include "settings_on_a_share.h"
#include "settings_program.h"

#include <qv/services/settings/exclusive_claim.h>

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>

#include <signal.h>

namespace {

using app_test::kept_settings;
using app_test::message_of;
using app_test::quoted;
using app_test::settings_name;
using app_test::settings_place;
using app_test::settings_program;
using share_kind = app_test::served_share::kind;

const QByteArray users_settings = "[General]\nexport_name=mine\nrotavue_id=1\n";
const int bound_s = int(qv::exclusive_claim::unanswered_bound.count());
const char left_by_an_ended_program[] = "left by a program that ended";

const settings_place on_this_disk{"this machine's disk", std::nullopt, 1};
const settings_place on_sshfs{"sshfs", share_kind::sshfs, 1};
const settings_place on_smb{"SMB", share_kind::smb, 1};
const settings_place through_two_sshfs_mounts{"two sshfs mounts", share_kind::sshfs, 2};
const settings_place through_two_smb_mounts{"two SMB mounts", share_kind::smb, 2};

// The start of the names of the files a save of the settings makes beside them: its new file
// ("Rotavue v2.conf.saving-<16 hexadecimal digits>"), with Qt's temporary file and lock of that
// ("….XXXXXX", "….lock").
const QString saving = settings_name + ".saving-";

// The user's own files beside the settings: copies of them, and names of the program's forms but
// for a letter.
const QStringList users_files{settings_name + ".backup",
                              settings_name + ".Backup",
                              settings_name + ".QwErTy",
                              settings_name + ".JHRVib",  // as Qt names its temporary file of a save
                              settings_name + ".bak",
                              settings_name + "JHRVib",
                              "Other.conf.JHRVib",
                              saving + "0123456789abcde",
                              saving + "0123456789ABCDEF",
                              saving + "0123456789abcdef.JHRVi",
                              saving + "0123456789abcdef.lock.old",
                              "Other.conf.saving-0123456789abcdef",
                              ".qv-writing-4244-00000000000000cc.conf.bak"};

// What checks and saves cut short leave beside the settings file at `served`, as the server has
// it: the files of a check of whether it can be written (".qv-writing-…"), and those of a save
// (not the user's own files above).
QStringList checks_and_saves_left(const QString& served) {
    QStringList left;
    for (const QString& name : QDir(QFileInfo(served).path()).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if ((name.startsWith(".qv-writing-") || name.startsWith(saving)) && !users_files.contains(name))
            left << name;
    return left;
}

// Every file beside the settings file at `served` (not the file itself, and what is in a guard
// folder too) dated `seconds` back, as if that long had gone by since it was made.
void date_back_all_beside(const QString& served, int seconds) {
    const QDir folder(QFileInfo(served).path());
    for (const QString& name : folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (name == settings_name)
            continue;
        if (QFileInfo(folder.filePath(name)).isDir())
            for (const QString& inside : QDir(folder.filePath(name)).entryList(QDir::Files | QDir::Hidden | QDir::System))
                fixtures::date_back(folder.filePath(name) + "/" + inside, seconds);
        fixtures::date_back(folder.filePath(name), seconds);
    }
}

// ---- A program held up while it lets go of its lock, another exporting through another mount ----

struct letting_go_step {
    const char* what;
    const char* stop_variable;  // of the stop shim, with the lock's path
};

const letting_go_step moved_aside{"just after it moved its lock aside", "QV_STOP_AFTER_MOVING_AWAY"};
const letting_go_step opened_there{"just after it opened its lock there", "QV_STOP_AFTER_OPENING_MOVED"};

struct held_case {
    settings_place where;
    letting_go_step step;
};

void PrintTo(const held_case& c, std::ostream* out) {
    *out << c.where.what << ", held " << c.step.what;
}

const held_case held_cases[] = {
    {on_this_disk, moved_aside},           {on_this_disk, opened_there},
    {through_two_sshfs_mounts, moved_aside}, {through_two_sshfs_mounts, opened_there},
    {through_two_smb_mounts, moved_aside},   {through_two_smb_mounts, opened_there},
};

class held_while_letting_go : public ::testing::TestWithParam<held_case>, protected kept_settings {};

// Program A is held up (stopped) at a step of letting go of the settings' lock after its export's
// save, under the lock's guard, whose token it keeps open. Program B, through the other mount where
// there are two, exports again and again meanwhile, until A has been held for longer than the bound
// (or B is answered "ok"). B's refusals and its log name what stands and never call A's guard left by
// a program that ended: on SMB, whose server keeps a file that is open, B can't take it, and once
// it is older than the bound B says that it is held open by a program that may still run. A, let go
// on, answers "ok"; B's next exports are "ok" too; no number is used twice, and nothing is left
// beside the settings.
TEST_P(held_while_letting_go, a_living_programs_guard_is_never_named_as_left_by_one_that_ended) {
    const QString skip = keep_settings(users_settings, GetParam().where.kind, GetParam().where.mounts);
    if (!settings)
        GTEST_SKIP() << skip.toStdString();
    settings_program a;
    settings_program b;
    const int other_mount = GetParam().where.mounts - 1;
    settings->keep_settings_of(a, 0);
    settings->keep_settings_of(b, other_mount);
    a.preload(QV_STOP_IN_SETTINGS_WRITE);
    a.environment_changes.insert(GetParam().step.stop_variable, settings->settings(0) + ".write-lock");
    ASSERT_NO_FATAL_FAILURE(a.start());
    ASSERT_NO_FATAL_FAILURE(b.start());

    a.ask_export();
    ASSERT_TRUE(a.wait([&] { return a.stopped(); })) << a.why_not("not stopped letting go of its lock");
    QElapsedTimer held;
    held.start();
    ASSERT_TRUE(QFileInfo::exists(settings->served_settings() + ".write-lock.guard")) << "A holds the lock's guard";

    const QString guard = settings->settings(other_mount) + ".write-lock.guard";
    std::optional<int> b_number;
    std::string last_refusal;
    while (!b_number && held.elapsed() < (bound_s + 3) * 1000) {
        b.ask_export();
        const QVariantMap answer = b.export_answer();
        if (answer.value("Result") == "ok") {
            b_number = app_test::viewer_export_number(b.home.path("www/shoe.html"));
            break;
        }
        last_refusal = message_of(answer);
        EXPECT_EQ(last_refusal.find(left_by_an_ended_program), std::string::npos) << last_refusal;
        EXPECT_NE(last_refusal.find(quoted(guard).toStdString()), std::string::npos) << "names the guard: " << last_refusal;
        QTest::qWait(500);
    }
    EXPECT_EQ(b.program->output().find(left_by_an_ended_program), std::string::npos) << b.program->output();
    if (GetParam().where.kind == share_kind::smb) {
        EXPECT_FALSE(b_number) << "A keeps its guard's token open";
        EXPECT_NE(last_refusal.find("held open by a program that may still run"), std::string::npos) << last_refusal;
    }

    a.go_on();
    const QVariantMap a_answer = a.export_answer();
    EXPECT_EQ(a_answer.value("Result").toString().toStdString(), "ok") << message_of(a_answer) << a.program->output();
    const int a_number = app_test::viewer_export_number(a.home.path("www/shoe.html"));
    EXPECT_NE(std::optional<int>(a_number), b_number) << "a number used twice";

    // B's next export waits only a moment (its last wait was in vain): A's let go by then.
    QVariantMap after;
    for (int tries = 0; tries < 3 && after.value("Result") != "ok"; ++tries) {
        if (tries > 0)
            QTest::qWait(1000);
        b.ask_export();
        after = b.export_answer();
        EXPECT_EQ(message_of(after).find(left_by_an_ended_program), std::string::npos) << message_of(after);
    }
    EXPECT_EQ(after.value("Result").toString().toStdString(), "ok") << message_of(after) << b.program->output();
    const int b_next = app_test::viewer_export_number(b.home.path("www/shoe.html"));
    EXPECT_GT(b_next, std::max(a_number, b_number.value_or(0)));

    for (settings_program* program : {&a, &b})
        ASSERT_NO_FATAL_FAILURE(program->close());
    EXPECT_EQ(settings->export_counter(), b_next + 1);
    EXPECT_EQ(settings->locks_left(), "");
    EXPECT_EQ(checks_and_saves_left(settings->served_settings()).join(", ").toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P(held_letting_go, held_while_letting_go, ::testing::ValuesIn(held_cases),
                         [](const ::testing::TestParamInfo<held_case>& info) {
                             return app_test::kind_name(info.param.where) + "_" + std::to_string(info.index % 2);
                         });

// ---- A program's own lock held open by another's look as it lets go of it ----

class own_lock_looked_at_on_smb : public ::testing::Test, protected kept_settings {};

// On an SMB share mounted twice, the program is stopped (SIGSTOP) as it lets go of the settings' lock
// at the end of its export's save, once it has moved the lock aside under a name of its own; another
// program opens it there through the other mount, as one that looks at it does: the SMB server then
// refuses its removal, and moving it back, as it does for a moment after every close until the
// release reaches it, which a busy server may take a second or more for. The program goes on, and
// the test lets go of the file once the program has tried to remove it 100 times (5 ms apart; it
// gave up after 200 ms, and the lock was left beside the settings, where a program that saves no
// more leaves it for good): the program removes it, its export is "ok", and nothing is left, once
// its export is answered and once it has closed.
TEST_F(own_lock_looked_at_on_smb, is_removed_once_the_server_lets_go_of_it) {
    const QString skip = keep_settings(users_settings, share_kind::smb, 2);
    if (!settings)
        GTEST_SKIP() << skip.toStdString();
    settings_program program;
    settings->keep_settings_of(program, 0);
    const QString lock = settings->settings(0) + ".write-lock";
    const QString removals = scratch.filePath("removals");
    program.preload(QString(QV_STOP_IN_SETTINGS_WRITE) + ":" + QV_NOTE_OPENS);
    program.environment_changes.insert("QV_STOP_AFTER_MOVING_AWAY", lock);
    program.environment_changes.insert("QV_NOTE_REMOVALS_OF", "*/" + settings_name + ".write-lock.taken-*");
    program.environment_changes.insert("QV_NOTE_OPENS_TO", removals);
    ASSERT_NO_FATAL_FAILURE(program.start());

    program.ask_export();
    ASSERT_TRUE(program.wait([&] { return program.stopped(); })) << program.why_not("not stopped letting go of its lock");
    const QStringList moved =
        QDir(settings->served_folder()).entryList({settings_name + ".write-lock.taken-*"}, QDir::Files);
    ASSERT_EQ(moved.size(), 1) << moved.join(", ").toStdString();
    QFile looking(QFileInfo(settings->settings(1)).path() + "/" + moved.front());
    ASSERT_TRUE(looking.open(QIODevice::ReadOnly));
    program.go_on();
    const auto tries = [&] { return app_test::file_bytes(removals).count("removing"); };
    const bool went_on_trying = program.wait([&] { return tries() >= 100; });
    looking.close();
    EXPECT_TRUE(went_on_trying) << "it tried to remove it " << tries() << " times";
    const QVariantMap answer = program.export_answer();
    EXPECT_EQ(answer.value("Result").toString().toStdString(), "ok") << message_of(answer);
    EXPECT_EQ(settings->locks_left(), "") << "once its export was answered";
    ASSERT_NO_FATAL_FAILURE(program.close());
    EXPECT_EQ(settings->locks_left(), "");
}

// ---- What checks and saves cut short leave beside the settings ----

class left_beside_the_settings : public ::testing::TestWithParam<settings_place>, protected kept_settings {};

// A check of whether the settings can be written (made where the settings' lock can't be used: a
// folder stands at its name) leaves nothing beside them once it is done.
TEST_P(left_beside_the_settings, a_check_leaves_nothing) {
    const QString skip = keep_settings(users_settings, GetParam().kind, 1);
    if (!settings)
        GTEST_SKIP() << skip.toStdString();
    ASSERT_TRUE(QDir().mkdir(settings->served_settings() + ".write-lock"));
    settings_program program;
    settings->keep_settings_of(program, 0);
    ASSERT_NO_FATAL_FAILURE(program.start());
    program.ask_export();
    const QVariantMap refused = program.export_answer();
    EXPECT_EQ(refused.value("Result").toString().toStdString(), "error");
    EXPECT_NE(message_of(refused).find("it is a folder"), std::string::npos) << message_of(refused);
    EXPECT_EQ(checks_and_saves_left(settings->served_settings()).join(", ").toStdString(), "");
    ASSERT_NO_FATAL_FAILURE(program.close());
    EXPECT_EQ(checks_and_saves_left(settings->served_settings()).join(", ").toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P(checks_left, left_beside_the_settings, ::testing::Values(on_this_disk, on_sshfs, on_smb),
                         [](const ::testing::TestParamInfo<settings_place>& info) { return app_test::kind_name(info.param); });

// ---- What a save cut short leaves, beside the user's own files ----

struct cut_short {
    const char* what;
    const char* stop_variable;  // of the stop shim
    const char* stop_at;        // after the settings file's path
};

const cut_short at_its_commit{"at the rename that commits its save", "QV_STOP_AT_RENAME_TO", ""};
const cut_short inside_qts_write{"inside Qt's write of its new file", "QV_STOP_AT_COMMIT_ONTO_START", ".saving-"};

struct cut_short_case {
    settings_place where;
    cut_short step;
};

void PrintTo(const cut_short_case& c, std::ostream* out) {
    *out << c.where.what << ", killed " << c.step.what;
}

const cut_short_case cut_short_cases[] = {
    {on_this_disk, at_its_commit}, {on_this_disk, inside_qts_write}, {on_sshfs, at_its_commit},
    {on_sshfs, inside_qts_write},  {on_smb, at_its_commit},          {on_smb, inside_qts_write},
};

// The files beside the settings of names of the user's (not checks' or saves' files) that a case
// made, which are not there, or do not hold what the user wrote.
std::string users_files_lost(const QString& folder) {
    QStringList lost;
    for (const QString& name : users_files)
        if (!app_test::holds(folder + name, "mine\n"))
            lost << name;
    return lost.join(", ").toStdString();
}

class cut_short_beside_the_settings : public ::testing::TestWithParam<cut_short_case>, protected kept_settings {};

// Program A is killed inside the save of its export, at a step of the case, leaving what it made
// beside the settings. Beside them also lie a check's files and a save's files of programs that
// ended, all older than the bound by the server's clock (dated back, with what A left), a save's
// file younger than the bound (a save going on now, as far as anyone can tell), and the user's own
// files, an hour old, of names like those: copies ("Rotavue v2.conf.backup", ".QwErTy", and as Qt
// names a temporary file), names of the program's forms but for a letter, another file's. Program B
// exports again and again, until it has looked beside the settings twice (a save looks at most
// once a bound), each export "ok". What A left and the old files go; the young one and every file
// of the user's stay, whatever its name.
TEST_P(cut_short_beside_the_settings, goes_within_the_bound_and_the_users_files_stay) {
    const QString skip = keep_settings(users_settings, GetParam().where.kind, 1);
    if (!settings)
        GTEST_SKIP() << skip.toStdString();
    const QString served = settings->served_settings();
    const QString folder = settings->served_folder() + "/";
    const auto date_users_files = [&] {
        for (const QString& name : users_files)
            fixtures::date_back(folder + name, 3600);
    };
    for (const QString& name : users_files)
        ASSERT_TRUE(app_test::write_bytes(folder + name, "mine\n"));
    date_users_files();
    settings_program a;
    settings_program b;
    settings->keep_settings_of(a, 0);
    settings->keep_settings_of(b, 0);
    a.preload(QV_STOP_IN_SETTINGS_WRITE);
    a.environment_changes.insert(GetParam().step.stop_variable, settings->settings(0) + GetParam().step.stop_at);
    ASSERT_NO_FATAL_FAILURE(a.start());
    ASSERT_NO_FATAL_FAILURE(b.start());
    a.ask_export();
    ASSERT_TRUE(a.wait([&] { return a.stopped(); })) << a.why_not("not stopped in its save");
    ASSERT_EQ(::kill(static_cast<pid_t>(a.program->pid()), SIGKILL), 0);
    ASSERT_TRUE(app_test::wait_until([&] { return !a.program->running(); }));
    const QStringList left_by_a = checks_and_saves_left(served);
    EXPECT_FALSE(left_by_a.isEmpty()) << "A's save left its files";

    const QStringList old_ones{".qv-writing-4242-00000000000000aa-lock", ".qv-writing-4243-00000000000000bb.conf",
                               ".qv-writing-4243-00000000000000bb-lock", saving + "00000000000000cc",
                               saving + "00000000000000dd.JHRVib", saving + "00000000000000dd.lock"};
    for (const QString& name : old_ones)
        ASSERT_TRUE(app_test::write_bytes(folder + name, name.endsWith("lock") ? QByteArray() : QByteArray("[General]\n")));
    date_back_all_beside(served, 6 * bound_s);
    date_users_files();
    // Dated now, over and over: younger than the bound all through the test, however long it takes.
    const QString young = saving + "00000000000000ee.FreshQ";
    ASSERT_TRUE(app_test::write_bytes(folder + young, "[General]\n"));
    QTimer freshen;
    QObject::connect(&freshen, &QTimer::timeout, [&] { fixtures::date_back(folder + young, 0); });
    freshen.start(250);

    int ok = 0;
    QElapsedTimer since_the_first;
    const auto export_until_ok = [&] {
        for (int tries = 0; tries < 6; ++tries) {
            if (tries > 0)
                QTest::qWait(1000);
            b.ask_export();
            const QVariantMap answer = b.export_answer();
            EXPECT_EQ(answer.value("Result").toString().toStdString(), "ok") << message_of(answer);
            if (answer.value("Result") == "ok") {
                if (ok++ == 0)
                    since_the_first.start();
                return;
            }
        }
    };
    export_until_ok();
    export_until_ok();
    EXPECT_EQ(users_files_lost(folder), "") << "after B's first look";
    // B looks again once the bound has gone by since it looked first.
    if (since_the_first.isValid())
        QTest::qWait(int(std::max<qint64>(0, (bound_s + 1) * 1000 - since_the_first.elapsed())));
    export_until_ok();
    export_until_ok();
    EXPECT_EQ(ok, 4) << b.program->output();
    ASSERT_NO_FATAL_FAILURE(b.close());
    EXPECT_EQ(checks_and_saves_left(served).join(", ").toStdString(), young.toStdString())
        << "A left " << left_by_a.join(", ").toStdString();
    EXPECT_EQ(users_files_lost(folder), "");
    EXPECT_EQ(settings->locks_left(), "");
    EXPECT_EQ(QSettings(served, QSettings::IniFormat).value("export_name").toString().toStdString(), "mine");
}

INSTANTIATE_TEST_SUITE_P(checks_and_saves_left, cut_short_beside_the_settings, ::testing::ValuesIn(cut_short_cases),
                         [](const ::testing::TestParamInfo<cut_short_case>& info) {
                             return app_test::kind_name(info.param.where) + "_" + std::to_string(info.index % 2);
                         });

}  // namespace
