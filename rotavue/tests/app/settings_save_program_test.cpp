// The real program saving a well-formed settings file where a save meets something outside the
// file: a cache folder it can't write, a full disk, a file or folder it may not write, a link to
// a missing folder, a disk made read-only while it runs, no home; and two programs on one
// settings file. Each run exports (the export stores its next number) and is closed as a window
// manager closes it (which saves the option panel).
#include "scratch_mounts.h"
#include "settings_program.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <gtest/gtest.h>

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
using app_test::program_user;
using app_test::settings_file;
using app_test::settings_program;
using app_test::write_bytes;

using app_test::users_settings;

bool set_mode(const QString& path, mode_t mode) {
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// What a folder holds, hidden files too; "(no folder)" where there is none.
QStringList entries_of(const QString& folder) {
    if (!QFileInfo(folder).isDir())
        return {"(no folder)"};
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A test whose program may run as a user, on a disk of its own, or with a settings file of its
// own choosing; its cases make it so.
class settings_save : public settings_file {
public:
    // Runs the program as a user from now on; why the test is to be skipped where it can't.
    QString as_user() {
        QString skip;
        const std::optional<program_user> user = app_test::user_to_run_as(skip);
        if (user)
            run_as(*user);
        return skip;
    }

    // A small disk mounted on `folder`; why the test is to be skipped where none can be.
    QString mount_small_disk(const QString& folder) {
        QString why;
        disk = app_test::mounted_folder::small_memory_disk(folder, why);
        return why;
    }

    std::unique_ptr<app_test::mounted_folder> disk;  // taken away before the home
    QString path;                      // the settings file the program uses
    QStringList wrapper;               // in front of the program, after the user's

protected:
    void TearDown() override {
        // Folders a case made unwritable, so that the home can be removed by a user too.
        for (QDirIterator it(home.path("."), QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
             it.hasNext();)
            set_mode(it.next(), 0700);
    }
};

// ---- The copy of the settings file that Qt judges ----

struct cache_case {
    const char* what;
    // Makes the case in the fixture; why the test is to be skipped, else empty.
    std::function<QString(settings_save& test, const QString& cache)> make;
};

void PrintTo(const cache_case& c, std::ostream* out) {
    *out << c.what;
}

const cache_case caches_that_cant_be_written[] = {
    {"a cache folder that belongs to root, the program run by a user",
     [](settings_save& test, const QString& cache) {
         const QString skip = test.as_user();
         if (!skip.isEmpty())
             return skip;
         // Made after the home was given to the user: root's, as a run with sudo leaves it.
         if (!QDir().mkpath(cache) || !QFile::setPermissions(cache, QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                                        QFileDevice::ReadOther | QFileDevice::ExeOther))
             ADD_FAILURE() << "can't make " << cache.toStdString();
         return QString();
     }},
    {"a full disk under the cache",
     [](settings_save& test, const QString& cache) {
         if (!QDir().mkpath(cache))
             ADD_FAILURE() << "can't make " << cache.toStdString();
         const QString skip = test.mount_small_disk(cache);
         if (skip.isEmpty() && !test.disk->fill())
             ADD_FAILURE() << "can't fill the disk";
         return skip;
     }},
};

class cache_cant_be_written : public settings_save, public ::testing::WithParamInterface<cache_case> {};

// Whether a well-formed settings file is saved depends on that file alone: the copy Qt judges
// goes where the program can write, and is removed after. An export and a close, twice.
TEST_P(cache_cant_be_written, a_well_formed_settings_file_is_saved_all_the_same) {
    ASSERT_TRUE(write_bytes(settings(), users_settings));
    const QString cache = home.path("cache/Quorvane/Rotavue v2");
    const QString skip = GetParam().make(*this, cache);
    if (!skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    ASSERT_FALSE(HasFailure());
    const QStringList cache_before = entries_of(cache);

    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        ASSERT_NO_FATAL_FAILURE(start());
        EXPECT_EQ(export_photos(), run);
        ASSERT_NO_FATAL_FAILURE(close());
        const QSettings written(settings(), QSettings::IniFormat);
        EXPECT_EQ(written.value("rotavue_id").toInt(), run + 1) << file_bytes(settings()).toStdString();
        EXPECT_TRUE(written.contains("images_horizontal")) << "the option panel's keys";
        EXPECT_EQ(written.value("export_name").toString().toStdString(), "mine");
        EXPECT_EQ(times_named(settings()), 0) << program->output();
        EXPECT_EQ(entries_of(cache), cache_before);
        for (const char* folder : {"runtime", "tmp"}) {
            const QStringList copies = QDir(home.path(folder)).entryList({"settings-*"}, QDir::Files | QDir::Hidden);
            EXPECT_TRUE(copies.isEmpty()) << folder << ": " << copies.join(", ").toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(caches, cache_cant_be_written, ::testing::ValuesIn(caches_that_cant_be_written));

// Where no folder can be written at all (the user's cache and temporary folder are root's, the
// runtime folder is missing in one of root's), the settings file is used for this run only, left
// as it is, and the log names the folders the copy could not be made in. Run by a user (as root,
// Qt itself would make a runtime folder in / for a temporary folder it can't use); without remote
// mode, whose socket would need the temporary folder.
TEST_F(settings_save, without_a_folder_for_the_copy_the_file_is_used_for_the_run_and_the_folders_named) {
    ASSERT_TRUE(write_bytes(settings(), users_settings));
    const QString skip = as_user();
    if (!skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    const QString locked = home.path("locked");
    const QStringList folders{locked + "/cache/Quorvane/Rotavue v2", locked + "/runtime", locked + "/tmp"};
    ASSERT_TRUE(QDir().mkpath(folders.at(0)) && QDir().mkpath(folders.at(2)));
    for (const QString& folder : {locked, locked + "/cache", locked + "/cache/Quorvane", folders.at(0), folders.at(2)})
        ASSERT_TRUE(set_mode(folder, 0555)) << folder.toStdString();
    environment_changes.insert("XDG_CACHE_HOME", locked + "/cache");
    environment_changes.insert("XDG_RUNTIME_DIR", folders.at(1));
    environment_changes.insert("TMPDIR", folders.at(2));

    ASSERT_NO_FATAL_FAILURE(start_without_remote());
    ASSERT_NO_FATAL_FAILURE(close());
    EXPECT_TRUE(holds(settings(), users_settings));
    EXPECT_EQ(times_named(settings()), 1) << program->output();
    const std::string said = lines_naming(program->output(), settings());
    for (const QString& folder : folders)
        EXPECT_NE(said.find("\"" + folder.toStdString() + "\""), std::string::npos) << folder.toStdString() << ": " << said;
}

// ---- Saves that fail ----

struct failing_save {
    const char* what;
    const char* why;  // the system's words for it, which the log gives
    // Makes the case in the fixture; why the test is to be skipped, else empty.
    std::function<QString(settings_save& test)> make;
    // Done once the program runs, where the case needs it.
    std::function<bool(settings_save& test)> while_it_runs;
};

void PrintTo(const failing_save& c, std::ostream* out) {
    *out << c.what;
}

const failing_save failing_saves[] = {
    {"the settings file mode 0444, the program run by a user", "Permission denied",
     [](settings_save& test) {
         if (!write_bytes(test.settings(), users_settings))
             ADD_FAILURE() << "can't write the settings file";
         const QString skip = test.as_user();
         if (skip.isEmpty() && !set_mode(test.settings(), 0444))
             ADD_FAILURE() << "can't make the settings file read-only";
         return skip;
     },
     nullptr},
    {"its folder mode 0500, the program run by a user", "Permission denied",
     [](settings_save& test) {
         if (!write_bytes(test.settings(), users_settings))
             ADD_FAILURE() << "can't write the settings file";
         const QString skip = test.as_user();
         if (skip.isEmpty() && !set_mode(test.home.path("config/Quorvane"), 0500))
             ADD_FAILURE() << "can't make the settings folder read-only";
         return skip;
     },
     nullptr},
    {"a link to a missing folder", "No such file or directory",
     [](settings_save& test) {
         if (!QFile::link(test.home.path("gone/Rotavue v2.conf"), test.settings()))
             ADD_FAILURE() << "can't make the link";
         return QString();
     },
     nullptr},
    {"the settings folder on a full disk", "No space left on device",
     [](settings_save& test) {
         const QString skip = test.mount_small_disk(test.home.path("config/Quorvane"));
         if (skip.isEmpty() && !(write_bytes(test.settings(), users_settings) && test.disk->fill()))
             ADD_FAILURE() << "can't write the settings file and fill the disk";
         return skip;
     },
     nullptr},
    {"that disk remounted read-only while the program runs", "Read-only file system",
     [](settings_save& test) {
         const QString skip = test.mount_small_disk(test.home.path("config/Quorvane"));
         if (skip.isEmpty() && !write_bytes(test.settings(), users_settings))
             ADD_FAILURE() << "can't write the settings file";
         return skip;
     },
     [](settings_save& test) { return test.disk->make_read_only(); }},
    {"HOME unset and no XDG_CONFIG_HOME, the program run by a user", "Permission denied",
     [](settings_save& test) {
         if (QFileInfo::exists("/.config"))
             return QString("/.config exists here, where the program would look for its settings without a home");
         test.path = "/.config/Quorvane/Rotavue v2.conf";
         test.wrapper = QStringList{"env", "-u", "HOME", "-u", "XDG_CONFIG_HOME"};
         return test.as_user();
     },
     nullptr},
};

class save_fails : public settings_save, public ::testing::WithParamInterface<failing_save> {};

// Each write looks at whether it was made: the first that was not is said once, naming the file
// and why; what was changed is kept for the run (the second export is numbered 2); later failed
// writes, the close's among them, add no line. The old file stays whole and nothing is left beside
// it.
TEST_P(save_fails, is_said_once_and_what_was_changed_kept_for_the_run) {
    path = settings();
    const QString skip = GetParam().make(*this);
    if (!skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    ASSERT_FALSE(HasFailure());
    const QString folder = QFileInfo(path).absolutePath();
    const QByteArray before = file_bytes(path);
    const QStringList beside = entries_of(folder);

    ASSERT_NO_FATAL_FAILURE(start(wrapper));
    if (GetParam().while_it_runs) {
        ASSERT_TRUE(GetParam().while_it_runs(*this));
    }
    EXPECT_EQ(export_photos(), 1);
    EXPECT_EQ(export_photos(), 2) << "the first export's number kept for the run";
    ASSERT_NO_FATAL_FAILURE(close());

    EXPECT_EQ(times_named(path), 1) << program->output();
    const std::string said = lines_naming(program->output(), path);
    EXPECT_NE(said.find(GetParam().why), std::string::npos) << said;
    EXPECT_EQ(file_bytes(path), before) << "the old file stays whole";
    EXPECT_EQ(entries_of(folder), beside) << "nothing is left beside it";
    EXPECT_FALSE(QFileInfo::exists(home.path("gone")));
}

INSTANTIATE_TEST_SUITE_P(cases, save_fails, ::testing::ValuesIn(failing_saves));

// ---- Two programs on one settings file ----

struct two_programs_case {
    const char* what;
    bool at_once;            // both asked to export at the same moment, else one after the other
    bool first_closes_first;
};

void PrintTo(const two_programs_case& c, std::ostream* out) {
    *out << c.what;
}

class two_programs : public ::testing::TestWithParam<two_programs_case> {};

// Two programs share one configuration folder, each with a home of its own (so both take remote
// commands); the file starts at rotavue_id=1. The export counter is read from the file as it is
// when it is stored: the exports are numbered 1 and 2 (the viewer's prefix says so), and the
// file ends at 3 whichever closes first.
TEST_P(two_programs, number_their_exports_one_after_the_other) {
    settings_program first;
    settings_program second;
    ASSERT_TRUE(first.write_settings(users_settings));
    second.share_settings_of(first);
    ASSERT_NO_FATAL_FAILURE(first.start());
    ASSERT_NO_FATAL_FAILURE(second.start());

    if (GetParam().at_once) {
        first.ask_export();
        second.ask_export();
        const std::multiset<int> numbers{first.exported_number(), second.exported_number()};
        EXPECT_EQ(numbers, (std::multiset<int>{1, 2}));
    } else {
        EXPECT_EQ(first.export_photos(), 1);
        EXPECT_EQ(second.export_photos(), 2);
    }
    EXPECT_EQ(first.home.export_counter(), 3);

    settings_program& closing_first = GetParam().first_closes_first ? first : second;
    settings_program& closing_last = GetParam().first_closes_first ? second : first;
    ASSERT_NO_FATAL_FAILURE(closing_first.close());
    ASSERT_NO_FATAL_FAILURE(closing_last.close());
    EXPECT_EQ(first.home.export_counter(), 3) << file_bytes(first.settings()).toStdString();
    const QSettings written(first.settings(), QSettings::IniFormat);
    EXPECT_TRUE(written.contains("images_horizontal")) << "the option panel's keys";
    EXPECT_EQ(written.value("export_name").toString().toStdString(), "mine");
}

const two_programs_case two_programs_cases[] = {
    {"one after the other, the first closes first", false, true},
    {"one after the other, the second closes first", false, false},
    {"both at once", true, true},
};

INSTANTIATE_TEST_SUITE_P(orders, two_programs, ::testing::ValuesIn(two_programs_cases));

}  // namespace
