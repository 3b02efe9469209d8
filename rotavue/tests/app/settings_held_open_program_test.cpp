// The real program where a living program's guard is held open, and where checks and saves cut
// short leave files beside the settings: a program held up at each step of letting go of the
// settings' lock while a program through another mount exports (on this machine's disk, through two
// sshfs and two SMB mounts); the file a check of whether the settings can be written makes; Qt's
// temporary file of a save that was killed, and such files left with an old time. A living program is
// never named as one that ended, and nothing a program made beside the settings outlives it beyond
// the lock's bound.
#include "fixtures.h"
#include "settings_on_a_share.h"
#include "settings_program.h"

#include <qv/services/exclusive_claim.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>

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

// What checks and saves cut short leave beside the settings file at `served`, as the server has
// it: the files of a check of whether it can be written (".qv-writing-…"), and Qt's temporary
// files of a save of it ("Rotavue v2.conf.XXXXXX").
QStringList checks_and_saves_left(const QString& served) {
    const QRegularExpression qt_temporary("^" + QRegularExpression::escape(settings_name) + "\\.[A-Za-z0-9]{6}$");
    QStringList left;
    for (const QString& name : QDir(QFileInfo(served).path()).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (name.startsWith(".qv-writing-") || qt_temporary.match(name).hasMatch())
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

// Program A is killed inside Qt's write of its export's save, after Qt wrote the new settings under
// its temporary name and before it renamed it into place; beside it lie a check's files of a program
// that ended and Qt's temporary file of another save cut short, all older than the bound by the
// server's clock (dated back, with what A left). Program B's saves take them away; they leave a fresh
// temporary file of Qt's form (a save going on now, as far as anyone can tell) and names that are
// not of exactly that form, or of another file's, as they are.
TEST_P(left_beside_the_settings, by_programs_that_ended_are_taken_away_by_a_later_save) {
    const QString skip = keep_settings(users_settings, GetParam().kind, 1);
    if (!settings)
        GTEST_SKIP() << skip.toStdString();
    settings_program a;
    settings_program b;
    settings->keep_settings_of(a, 0);
    settings->keep_settings_of(b, 0);
    a.preload(QV_STOP_IN_SETTINGS_WRITE);
    a.environment_changes.insert("QV_STOP_AT_RENAME_TO", settings->settings(0));
    ASSERT_NO_FATAL_FAILURE(a.start());
    ASSERT_NO_FATAL_FAILURE(b.start());
    a.ask_export();
    ASSERT_TRUE(a.wait([&] { return a.stopped(); })) << a.why_not("not stopped before Qt's rename");
    ASSERT_EQ(::kill(static_cast<pid_t>(a.program->pid()), SIGKILL), 0);
    ASSERT_TRUE(app_test::wait_until([&] { return !a.program->running(); }));
    const QString served = settings->served_settings();
    ASSERT_EQ(checks_and_saves_left(served).size(), 1) << "Qt's temporary file of A's save";

    const QString folder = settings->served_folder() + "/";
    const QStringList old_ones{".qv-writing-4242-00000000000000aa-lock", ".qv-writing-4243-00000000000000bb.conf",
                               ".qv-writing-4243-00000000000000bb-lock", settings_name + ".JHRVib"};
    for (const QString& name : old_ones)
        ASSERT_TRUE(app_test::write_bytes(folder + name, name.endsWith("-lock") ? QByteArray() : QByteArray("[General]\n")));
    const QStringList not_of_the_form{settings_name + ".JHRVi", settings_name + ".JHRVibb", settings_name + ".JH-Vib",
                                      settings_name + ".bak", "Other.conf.JHRVib", settings_name + "JHRVib"};
    for (const QString& name : not_of_the_form)
        ASSERT_TRUE(app_test::write_bytes(folder + name, "mine\n"));
    date_back_all_beside(served, 6 * bound_s);
    const QString fresh = settings_name + ".FreshQ";
    ASSERT_TRUE(app_test::write_bytes(folder + fresh, "[General]\n"));

    int ok = 0;
    for (int tries = 0; tries < 6 && ok < 2; ++tries) {
        if (tries > 0)
            QTest::qWait(1000);
        b.ask_export();
        const QVariantMap answer = b.export_answer();
        if (answer.value("Result") == "ok")
            ++ok;
    }
    EXPECT_EQ(ok, 2) << b.program->output();
    ASSERT_NO_FATAL_FAILURE(b.close());
    EXPECT_EQ(checks_and_saves_left(served).join(", ").toStdString(), fresh.toStdString());
    for (const QString& name : not_of_the_form)
        EXPECT_TRUE(QFileInfo::exists(folder + name)) << name.toStdString() << " is not ours to remove";
    EXPECT_EQ(settings->locks_left(), "");
    EXPECT_EQ(QSettings(served, QSettings::IniFormat).value("export_name").toString().toStdString(), "mine");
}

INSTANTIATE_TEST_SUITE_P(checks_and_saves_left, left_beside_the_settings, ::testing::Values(on_this_disk, on_sshfs, on_smb),
                         [](const ::testing::TestParamInfo<settings_place>& info) { return app_test::kind_name(info.param); });

}  // namespace
