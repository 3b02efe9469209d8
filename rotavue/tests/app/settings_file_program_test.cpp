// The real program with its settings file in the shapes a home may give it: a link to a device
// (as people link a program's settings to /dev/null to keep none), a device, a FIFO, a folder, a
// link that leads nowhere, a file Qt can't parse or can't read, and such a shape turning up while
// the program runs. Each run starts in remote mode on a private X server, must answer its
// controller, and is closed as a window manager closes it, which saves the settings.
#include "fixtures.h"
#include "settings_program.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

using app_test::file_bytes;
using app_test::holds;
using app_test::program_home;
using app_test::settings_file;
using app_test::write_bytes;

const QByteArray users_settings = "[General]\nexport_name=mine\nshow_play=false\n";

// A character device of /dev/null's numbers, made here: never the system's own.
bool make_null_device(const QString& path) {
    return ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
}

bool make_link(const QString& target, const QString& link) {
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}

// What stands at a path, links not followed: its kind, a device's numbers, a link's target.
struct node {
    mode_t kind = 0;  // the S_IFMT bits; 0 when nothing is there
    dev_t device = 0;
    QString link_target;
    bool operator==(const node& other) const {
        return kind == other.kind && device == other.device && link_target == other.link_target;
    }
};

node node_at(const QString& path) {
    node n;
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return n;
    n.kind = info.st_mode & S_IFMT;
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        n.device = info.st_rdev;
    if (S_ISLNK(info.st_mode))
        n.link_target = QFileInfo(path).symLinkTarget();
    return n;
}

std::string describe(const node& n);

void PrintTo(const node& n, std::ostream* out) {
    *out << describe(n);
}

std::string describe(const node& n) {
    switch (n.kind) {
    case 0: return "nothing";
    case S_IFREG: return "a regular file";
    case S_IFDIR: return "a folder";
    case S_IFIFO: return "a FIFO";
    case S_IFCHR: return "a character device " + std::to_string(major(n.device)) + "," + std::to_string(minor(n.device));
    case S_IFLNK: return "a link to " + n.link_target.toStdString();
    default: return "something else";
    }
}

// `count` bytes of no meaning, the same for the same seed.
QByteArray stray_bytes(unsigned seed, int count) {
    std::mt19937 random(seed);
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes.append(static_cast<char>(random() & 0xff));
    return bytes;
}

// Whether Qt reports `contents` as a settings file that is not well formed.
bool qt_finds_format_error(const QByteArray& contents) {
    QTemporaryDir dir;
    const QString path = dir.filePath("probe.conf");
    if (!write_bytes(path, contents))
        return false;
    QSettings parsed(path, QSettings::IniFormat);
    parsed.allKeys();
    return parsed.status() == QSettings::FormatError;
}

// A shape put at `settings`, the settings file's path in `home`; false when it can't be made
// here (with the reason in `skip`). FIFOs the program must never open go into `fifos`.
struct shape {
    const char* what;
    std::function<bool(const program_home& home, const QString& settings, QString& skip, QStringList& fifos)> make;
};

void PrintTo(const shape& s, std::ostream* out) {
    *out << s.what;
}

const char* const mknod_needs_root =
    "making a device node needs root (CAP_MKNOD); CI runs as root and checks this shape";

// A device node at `path`; false with the reason in `skip` where none can be made.
bool make_device_or_skip(const QString& path, QString& skip) {
    if (make_null_device(path))
        return true;
    skip = mknod_needs_root;
    return false;
}

const shape shapes_not_regular[] = {
    {"a link to a device",
     [](const program_home& home, const QString& settings, QString& skip, QStringList&) {
         return make_device_or_skip(home.path("null-device"), skip) && make_link(home.path("null-device"), settings);
     }},
    {"a device",
     [](const program_home&, const QString& settings, QString& skip, QStringList&) {
         return make_device_or_skip(settings, skip);
     }},
    {"a FIFO",
     [](const program_home&, const QString& settings, QString&, QStringList& fifos) {
         fifos << settings;
         return fixtures::make_fifo(settings);
     }},
    {"a link to a FIFO",
     [](const program_home& home, const QString& settings, QString&, QStringList& fifos) {
         fifos << home.path("pipe");
         return fixtures::make_fifo(home.path("pipe")) && make_link(home.path("pipe"), settings);
     }},
    {"a folder",
     [](const program_home&, const QString& settings, QString&, QStringList&) { return QDir().mkdir(settings); }},
    {"a link to a folder",
     [](const program_home& home, const QString& settings, QString&, QStringList&) {
         return QDir().mkdir(home.path("folder")) && make_link(home.path("folder"), settings);
     }},
};

// A test of one shape: it is made, and afterwards it must be as it was made.
class shaped_settings_file : public settings_file, public ::testing::WithParamInterface<shape> {
protected:
    // Puts the shape at the settings file's path; why the test is to be skipped where it can't
    // be made here, else empty.
    QString make_shape() {
        QString skip;
        if (!GetParam().make(home, settings(), skip, watched_fifos) && skip.isEmpty())
            ADD_FAILURE() << "can't make " << GetParam().what;
        made_node = node_at(settings());
        made_target = node_at(leads_to());
        return skip;
    }

    // What stands there, and what a link leads to, is as it was made (a folder empty), and the
    // program's log names the settings file once.
    void expect_left_alone() const {
        EXPECT_EQ(node_at(settings()), made_node);
        EXPECT_EQ(node_at(leads_to()), made_target);
        if (made_target.kind == S_IFDIR) {
            EXPECT_TRUE(QDir(leads_to()).isEmpty());
        }
        EXPECT_EQ(times_named(settings()), 1) << program->output();
    }

private:
    QString leads_to() const { return QFileInfo(settings()).canonicalFilePath(); }

    node made_node;
    node made_target;
};

class not_a_regular_file : public shaped_settings_file {};

// The program starts on its defaults, says once that it keeps its settings for this run only,
// and leaves what stands there (and what a link leads to) as it was: nothing is opened, read or
// written there.
TEST_P(not_a_regular_file, starts_says_so_once_and_writes_nothing_there) {
    const QString skip = make_shape();
    if (!skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    ASSERT_FALSE(HasFailure());
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(close());
    expect_left_alone();
}

INSTANTIATE_TEST_SUITE_P(shapes, not_a_regular_file, ::testing::ValuesIn(shapes_not_regular));

// A link that leads to a regular file, or to none yet, is written through: the settings land in
// the file it names, and the link stays.
TEST_F(settings_file, a_link_to_a_regular_file_or_to_none_yet_is_written_through) {
    for (const bool target_exists : {true, false}) {
        SCOPED_TRACE(target_exists ? "a link to a regular file" : "a link that leads nowhere yet");
        const QString target = home.path(target_exists ? "dotfiles/rotavue.conf" : "dotfiles/new.conf");
        ASSERT_TRUE(QDir().mkpath(home.path("dotfiles")));
        if (target_exists) {
            ASSERT_TRUE(write_bytes(target, users_settings));
        }
        QFile::remove(settings());
        ASSERT_TRUE(make_link(target, settings()));

        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_NO_FATAL_FAILURE(close());
        EXPECT_EQ(node_at(settings()).link_target.toStdString(), target.toStdString());
        EXPECT_EQ(node_at(target).kind, mode_t(S_IFREG));
        const QSettings written(target, QSettings::IniFormat);
        EXPECT_EQ(written.value("images_horizontal").toString().toStdString(), "32") << file_bytes(target).toStdString();
        EXPECT_EQ(written.value("export_name").toString().toStdString(), target_exists ? "mine" : "rotavue");
        EXPECT_EQ(times_named(settings()), 0) << program->output();
    }
}

// The other files of the settings are read at the start too: the organisation's beside the
// program's, and both in each system folder ($XDG_CONFIG_DIRS). A FIFO there blocks the start as
// one in the program's own place would.
TEST_F(settings_file, a_fifo_as_another_of_the_settings_files_is_left_alone) {
    environment_changes.insert("XDG_CONFIG_DIRS", home.path("xdg1") + ":" + home.path("xdg2"));
    for (const char* folder : {"xdg1/Quorvane", "xdg2/Quorvane"})
        ASSERT_TRUE(QDir().mkpath(home.path(folder)));
    const char* const others[] = {"config/Quorvane.conf", "xdg1/Quorvane/Rotavue v2.conf", "xdg2/Quorvane.conf"};
    for (const char* other : others) {
        SCOPED_TRACE(other);
        const QString fifo = home.path(other);
        ASSERT_TRUE(fixtures::make_fifo(fifo));
        watched_fifos = QStringList{fifo};
        ASSERT_TRUE(write_bytes(settings(), users_settings));

        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_NO_FATAL_FAILURE(close());
        EXPECT_EQ(node_at(fifo).kind, mode_t(S_IFIFO));
        const QSettings written(settings(), QSettings::IniFormat);
        EXPECT_EQ(written.value("export_name").toString().toStdString(), "mine");
        EXPECT_EQ(written.value("images_horizontal").toString().toStdString(), "32");
        EXPECT_EQ(times_named(fifo), 1) << program->output();
        ASSERT_TRUE(QFile::remove(fifo));
    }
}

const shape shapes_turning_up[] = {
    {"a FIFO",
     [](const program_home&, const QString& settings, QString&, QStringList& fifos) {
         fifos << settings;
         return QFile::remove(settings) && fixtures::make_fifo(settings);
     }},
    {"a link to a device",
     [](const program_home& home, const QString& settings, QString& skip, QStringList&) {
         return make_device_or_skip(home.path("null-device"), skip) && QFile::remove(settings) &&
                make_link(home.path("null-device"), settings);
     }},
};

class turning_up_while_it_runs : public shaped_settings_file {
protected:
    // Starts the program on a regular settings file, then puts the shape in its place; why the
    // test is to be skipped, else empty.
    QString start_then_turn_up() {
        if (!write_bytes(settings(), users_settings)) {
            ADD_FAILURE() << "can't write " << settings().toStdString();
            return {};
        }
        start();
        return HasFatalFailure() ? QString() : make_shape();
    }
};

// The settings file is a regular file at the start and something else by the time the program
// writes: an export's number and the close find it so, and write nothing there.
TEST_P(turning_up_while_it_runs, is_found_at_the_next_write_and_left_alone) {
    const QString skip = start_then_turn_up();
    if (!skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    ASSERT_FALSE(HasFailure());
    ASSERT_NO_FATAL_FAILURE(export_photos());
    ASSERT_NO_FATAL_FAILURE(close());
    expect_left_alone();
}

// The same with nothing written before the close: the close's write finds it.
TEST_P(turning_up_while_it_runs, is_found_at_the_close_and_left_alone) {
    const QString skip = start_then_turn_up();
    if (!skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    ASSERT_FALSE(HasFailure());
    ASSERT_NO_FATAL_FAILURE(close());
    expect_left_alone();
}

INSTANTIATE_TEST_SUITE_P(shapes, turning_up_while_it_runs, ::testing::ValuesIn(shapes_turning_up));

// A file Qt finds not well formed (stray bytes before the user's section) is kept as it was,
// byte for byte, under a name that says so, before the settings are written; a later run with
// another such file keeps that one under a new name and leaves the first copy alone.
TEST_F(settings_file, one_that_cant_be_parsed_is_kept_beside_it_before_it_is_written) {
    const QByteArray first = stray_bytes(39, 4096) + "\n" + users_settings;
    const QByteArray second = stray_bytes(40, 4096) + "\n" + users_settings;
    ASSERT_TRUE(qt_finds_format_error(first));
    ASSERT_TRUE(qt_finds_format_error(second));
    const QString first_copy = settings() + ".unreadable";

    ASSERT_TRUE(write_bytes(settings(), first));
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(export_photos());
    ASSERT_NO_FATAL_FAILURE(close());
    EXPECT_TRUE(holds(first_copy, first)) << program->output();
    EXPECT_EQ(times_named(settings()), 1) << program->output();
    EXPECT_EQ(times_named(first_copy), 1) << program->output();
    EXPECT_FALSE(qt_finds_format_error(file_bytes(settings()))) << "written whole in Qt's form";
    EXPECT_TRUE(QSettings(settings(), QSettings::IniFormat).contains("images_horizontal"));

    ASSERT_TRUE(write_bytes(settings(), second));
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(close());
    EXPECT_TRUE(holds(first_copy, first)) << "the earlier copy stays as it was";
    const QStringList copies = QDir(home.path("config/Quorvane")).entryList({"Rotavue v2.conf.*"}, QDir::Files);
    ASSERT_EQ(copies.size(), 2) << copies.join(", ").toStdString();
    const QString second_copy = home.path("config/Quorvane/" + copies.at(copies.at(0) == "Rotavue v2.conf.unreadable" ? 1 : 0));
    EXPECT_TRUE(holds(second_copy, second));
    EXPECT_EQ(times_named(second_copy), 1) << program->output();
}

// Runs `command`; whether it ended with status 0.
bool succeeds(const QStringList& command) {
    QProcess process;
    process.start(command.front(), command.mid(1));
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A command line in front of a program run as root that takes away root's power to read and
// search what its permissions keep from it.
const QStringList without_reading_any_file = {"setpriv", "--inh-caps=-dac_override,-dac_read_search",
                                              "--bounding-set=-dac_override,-dac_read_search", "--"};

// A settings file the user can't read is named in the log and left as it is. As root, the
// program runs without the capabilities that let root read any file.
TEST_F(settings_file, one_that_cant_be_read_is_named_and_left_as_it_is) {
    ASSERT_TRUE(write_bytes(settings(), users_settings));
    ASSERT_TRUE(QFile::setPermissions(settings(), QFileDevice::Permissions()));
    const QStringList wrapper = ::geteuid() == 0 ? without_reading_any_file : QStringList{};
    if (!succeeds(wrapper + QStringList{"true"}) || succeeds(wrapper + QStringList{"cat", settings()}))
        GTEST_SKIP() << "a file without permissions can be read here: root, and its capabilities to read any file "
                        "can't be dropped";

    ASSERT_NO_FATAL_FAILURE(start(wrapper));
    ASSERT_NO_FATAL_FAILURE(close());
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(settings()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0u);
    ASSERT_TRUE(QFile::setPermissions(settings(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_TRUE(holds(settings(), users_settings));
    EXPECT_EQ(times_named(settings()), 1) << program->output();
}

}  // namespace
