// The real program in a PID namespace of its own (a sandbox or a container that shares the
// settings' folder, made by `unshare --pid --fork --mount-proc`) beside one of this machine's,
// through two mounts of a share: the process id in Qt's lock of the one in the namespace means
// nothing here, so that lock is held as Qt holds it (for 30 seconds), never taken as let go by
// what this machine's process of that id does. No number is handed out twice.
#include "fixtures.h"
#include "settings_on_a_share.h"
#include "settings_program.h"
#include "share_mounts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <set>
#include <string>

#include <signal.h>

namespace {

using app_test::message_of;
using app_test::quoted;
using app_test::settings_program;
using share_kind = app_test::served_share::kind;

using app_test::users_settings;

// The command line that runs a program in a PID namespace of its own, with a /proc of it, under a
// shell that is the namespace's first process (whose signals the kernel filters: the program must
// be able to stop itself), all ended with the test's process.
const QStringList in_a_pid_namespace{"unshare", "--pid", "--fork", "--mount-proc", "--kill-child", "--",
                                     "sh",      "-c",    "\"$@\" & wait $!", "sh"};

// Why no program can be run in a PID namespace of its own here; empty where it can.
QString why_no_pid_namespace() {
    QProcess trial;
    trial.setProcessChannelMode(QProcess::MergedChannels);
    trial.start(in_a_pid_namespace.front(), in_a_pid_namespace.mid(1) + QStringList{"true"});
    if (!trial.waitForFinished(60000) || trial.exitStatus() != QProcess::NormalExit || trial.exitCode() != 0)
        return "no program can be run in a PID namespace of its own here (unshare needs root; CI runs as root "
               "and checks this case): " +
               QString::fromLocal8Bit(trial.readAll()).trimmed() + trial.errorString();
    return {};
}

// The process below `pid` (its children, theirs, ...) that runs the program; 0 where none does.
qint64 program_below(qint64 pid) {
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    if (!children.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& child : children.readAll().split(' ')) {
        const qint64 id = child.trimmed().toLongLong();
        if (id <= 0)
            continue;
        if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(id)).symLinkTarget() == QFileInfo(ROTAVUE_PROGRAM).canonicalFilePath())
            return id;
        if (const qint64 below = program_below(id))
            return below;
    }
    return 0;
}

// Where the program in the namespace and the one of this machine reach the settings.
struct namespace_case {
    const char* what;
    const char* name;
    share_kind others_kind;  // the kind of the share through which this machine's program reaches them
};

void PrintTo(const namespace_case& c, std::ostream* out) {
    *out << c.what;
}

const namespace_case namespace_cases[] = {
    {"both through sshfs, each through a mount of its own", "sshfs", share_kind::sshfs},
    {"the one in the namespace through sshfs, the other through SMB", "sshfs_beside_smb", share_kind::smb},
};

class in_a_pid_namespace_of_its_own : public ::testing::TestWithParam<namespace_case> {
protected:
    QTemporaryDir scratch;
};

// Program H runs in a PID namespace of its own, through an sshfs mount, and is stopped at the
// rename that commits its export's save, holding the settings' lock and Qt's. Its lock is dated back
// past its bound, as if H had been held up that long: program J, through another mount (sshfs or
// SMB), takes it as left behind, as it can't ask its holder. Qt's lock names H's process id in its
// namespace, which on this machine is another process's or none: J keeps out of it, its two exports
// refused naming it, and the counter stays. H, let go on, finds its lock taken and refuses its
// export; J's next two exports are "ok", numbered on from what H wrote: no number twice, and the
// counter never goes back.
TEST_P(in_a_pid_namespace_of_its_own, its_qt_lock_is_held_as_qt_holds_it) {
    const QString no_namespace = why_no_pid_namespace();
    if (!no_namespace.isEmpty())
        GTEST_SKIP() << no_namespace.toStdString();
    const QString served = scratch.filePath("served");
    QString why;
    const bool two_sshfs_mounts = GetParam().others_kind == share_kind::sshfs;
    const std::unique_ptr<app_test::served_share> sshfs =
        app_test::served_share::make(share_kind::sshfs, served, two_sshfs_mounts ? 2 : 1, why);
    if (!sshfs)
        GTEST_SKIP() << why.toStdString();
    std::unique_ptr<app_test::served_share> smb;
    if (!two_sshfs_mounts) {
        smb = app_test::served_share::make(share_kind::smb, served, 1, why);
        if (!smb)
            GTEST_SKIP() << why.toStdString();
    }
    const app_test::served_share& others_share = two_sshfs_mounts ? *sshfs : *smb;
    const int others_mount = two_sshfs_mounts ? 1 : 0;
    ASSERT_TRUE(QDir().mkpath(served + "/config/Quorvane"));
    const QString served_settings = served + "/config/Quorvane/" + app_test::settings_name;
    ASSERT_TRUE(app_test::write_bytes(served_settings, users_settings));
    const auto counter = [&] { return QSettings(served_settings, QSettings::IniFormat).value("rotavue_id", 0).toInt(); };

    settings_program h;
    settings_program j;
    h.environment_changes.insert("XDG_CONFIG_HOME", sshfs->mount(0) + "/config");
    j.environment_changes.insert("XDG_CONFIG_HOME", others_share.mount(others_mount) + "/config");
    h.preload(QV_STOP_IN_SETTINGS_WRITE);
    h.environment_changes.insert("QV_STOP_AT_RENAME_TO", sshfs->mount(0) + "/config/Quorvane/" + app_test::settings_name);
    ASSERT_NO_FATAL_FAILURE(h.start(in_a_pid_namespace));
    ASSERT_NO_FATAL_FAILURE(j.start());
    const qint64 h_pid = program_below(h.program->pid());
    ASSERT_GT(h_pid, 0) << "the program in the namespace";

    h.ask_export();
    ASSERT_TRUE(h.wait([&] { return fixtures::process_stopped(h_pid); })) << h.why_not("not stopped in its settings write");
    ASSERT_TRUE(QFile::exists(served_settings + ".lock")) << "Qt's lock held";
    ASSERT_TRUE(fixtures::date_back(served_settings + ".write-lock", 60));

    const QString others_qt_lock = others_share.mount(others_mount) + "/config/Quorvane/" + app_test::settings_name + ".lock";
    std::multiset<int> numbers;
    for (int i = 0; i < 2; ++i) {
        j.ask_export();
        const QVariantMap kept_out = j.export_answer();
        EXPECT_EQ(kept_out.value("Result").toString().toStdString(), "error") << "export " << i + 1;
        if (kept_out.value("Result") == "ok")
            numbers.insert(app_test::viewer_export_number(j.home.path("www/shoe.html")));
        EXPECT_NE(message_of(kept_out).find(quoted(others_qt_lock).toStdString()), std::string::npos) << message_of(kept_out);
        EXPECT_EQ(counter(), 1);
    }

    ::kill(pid_t(h_pid), SIGCONT);
    const QVariantMap h_answer = h.export_answer();
    EXPECT_EQ(h_answer.value("Result").toString().toStdString(), "error") << "its lock was taken";
    const int after_h = counter();
    EXPECT_GE(after_h, 1);
    for (int i = 0; i < 2; ++i) {
        const int before = counter();
        const int number = j.export_photos();
        EXPECT_GE(number, after_h) << j.program->output();
        numbers.insert(number);
        EXPECT_GE(counter(), before) << "the counter never goes back";
    }
    for (const int number : numbers)
        EXPECT_EQ(numbers.count(number), 1u) << "number " << number << " handed out twice";
    ASSERT_NO_FATAL_FAILURE(j.close());
    EXPECT_EQ(counter(), *numbers.rbegin() + 1);
    EXPECT_EQ(app_test::locks_beside(served_settings), "");
}

INSTANTIATE_TEST_SUITE_P(pid_namespaces, in_a_pid_namespace_of_its_own, ::testing::ValuesIn(namespace_cases),
                         [](const ::testing::TestParamInfo<namespace_case>& info) { return info.param.name; });

}  // namespace
