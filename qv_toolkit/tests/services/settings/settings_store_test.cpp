// The settings store: the file QSettings' default scope keeps, used only while it is a regular
// file (or none yet); a copy of a file Qt can't parse kept beside it under a name no other file
// has; writes that are not made, a value two programs read and write back at once, and writes
// while another program holds a lock of the settings' writes; and a quiet look at one key that
// waits for no FIFO.
#include "file_size_limit.h"
#include "fixtures.h"
#include "services_test_support.h"

#include <qt_wait.h>

#include <qv/services/language.h>
#include <qv/services/settings/settings_files.h>
#include <qv/services/settings/settings_store.h>
#include <qv/services/settings/unparsable_settings.h>
#include <qv/services/settings/written_whole.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <numeric>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using services_test::message_capture;

QString settings_path() {
    return qv::default_scope_files().front();
}

QByteArray bytes_of(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(can't be read)");
}

bool write_bytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

std::string warnings(const message_capture& log) {
    std::string text;
    for (const services_test::logged_message& message : log.all())
        text += message.text.toStdString() + "\n";
    return text;
}

// Every test starts and ends with a settings file that holds one key of the user's.
class settings_store_test : public ::testing::Test {
protected:
    void SetUp() override { restore(); }
    void TearDown() override { restore(); }

    void restore() {
        QFileInfo place(settings_path());
        if (place.isDir() && !place.isSymLink())
            QDir(settings_path()).removeRecursively();
        else
            QFile::remove(settings_path());
        ASSERT_TRUE(QDir().mkpath(place.absolutePath()));
        ASSERT_TRUE(write_bytes(settings_path(), "[General]\nexport_name=mine\n"));
    }
};

TEST_F(settings_store_test, is_the_file_qt_keeps_for_the_application_and_writes_each_change_at_once) {
    EXPECT_EQ(settings_path(), QSettings().fileName());
    qv::settings_store store;
    EXPECT_FALSE(store.kept_in_memory());
    EXPECT_EQ(store.value("export_name").toString(), "mine");
    store.set_values({{"images_horizontal", "12"}, {"show_play", false}});
    const QSettings written(settings_path(), QSettings::IniFormat);
    EXPECT_EQ(written.value("images_horizontal").toString(), "12");
    EXPECT_TRUE(bytes_of(settings_path()).contains("show_play=false")) << "on disk, not only in the process";
    EXPECT_EQ(store.value("export_name").toString(), "mine");
}

// A FIFO, anywhere QSettings' default scope would read, is never opened: neither the store nor a
// look at one key (the language, the help page) waits there; the store keeps its settings in
// memory and says so once.
TEST_F(settings_store_test, a_fifo_is_neither_opened_nor_written) {
    const QString organisation = QFileInfo(settings_path()).absolutePath() + ".conf";
    for (const QString& fifo : {settings_path(), organisation}) {
        restore();
        QFile::remove(fifo);
        ASSERT_TRUE(fixtures::make_fifo(fifo));
        message_capture log;
        bool kept_in_memory = false;
        QVariant value;
        const bool waited = fixtures::waited_for_a_writer(fifo, [&] {
            qv::settings_store store;
            store.set_value("images_vertical", "3");
            kept_in_memory = store.kept_in_memory();
            value = store.value("images_vertical");
            qv::look_up_setting("lang");
            qv::get_language_suffix("lang");
        });
        EXPECT_FALSE(waited) << fifo.toStdString();
        EXPECT_EQ(kept_in_memory, fifo == settings_path());
        EXPECT_EQ(value.toString(), "3");
        struct stat info {};
        EXPECT_TRUE(::lstat(QFile::encodeName(fifo).constData(), &info) == 0 && S_ISFIFO(info.st_mode));
        EXPECT_EQ(log.count(QtWarningMsg), 1) << fifo.toStdString() << ": " << warnings(log);
        EXPECT_TRUE(log.has(QtWarningMsg, "\"" + fifo + "\"")) << fifo.toStdString();
        QFile::remove(fifo);
    }
}

// The file is a regular file when the store opens it and a folder by the next write: the store
// goes on in memory with what it had and what is written, and the folder stays as it was.
TEST_F(settings_store_test, a_file_that_is_a_folder_by_the_next_write_is_left_alone) {
    qv::settings_store store;
    ASSERT_FALSE(store.kept_in_memory());
    ASSERT_TRUE(QFile::remove(settings_path()));
    ASSERT_TRUE(QDir().mkdir(settings_path()));
    message_capture log;
    store.set_value("images_vertical", "3");
    EXPECT_TRUE(store.kept_in_memory());
    EXPECT_EQ(store.value("export_name").toString(), "mine");
    EXPECT_EQ(store.value("images_vertical").toString(), "3");
    store.set_value("images_vertical", "4");
    EXPECT_EQ(store.value("images_vertical").toString(), "4");
    EXPECT_TRUE(QDir(settings_path()).isEmpty());
    EXPECT_EQ(log.count(QtWarningMsg), 1) << warnings(log);
}

// A copy is a new file: a name something already has (a file, a link, a folder) is passed over,
// and what stands there is left as it was; the very same bytes kept before are that copy.
TEST(unparsable_settings, a_copy_never_takes_the_place_of_anything) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Rotavue v2.conf");
    const QByteArray contents = "\x01\x02[broken\nexport_name=mine\n";
    ASSERT_TRUE(write_bytes(dir.filePath("precious"), "the user's own"));
    struct taken_case {
        const char* what;
        std::function<bool(const QString& name)> take;
        bool same_copy;
    };
    const taken_case cases[] = {
        {"a copy of other bytes", [](const QString& name) { return write_bytes(name, "an older copy"); }, false},
        {"a link", [&](const QString& name) { return QFile::link(dir.filePath("precious"), name); }, false},
        {"a link to nowhere", [&](const QString& name) { return QFile::link(dir.filePath("gone"), name); }, false},
        {"a folder", [](const QString& name) { return QDir().mkdir(name); }, false},
        {"a copy of these bytes", [&](const QString& name) { return write_bytes(name, contents); }, true},
    };
    for (const taken_case& c : cases) {
        const QString first = path + ".unreadable";
        ASSERT_TRUE(c.take(first)) << c.what;
        const QFileInfo before(first);
        const qv::kept_copy copy = qv::keep_unparsable_copy(path, contents, 0640);
        EXPECT_EQ(copy.path, c.same_copy ? first : path + ".unreadable.2") << c.what << ": " << copy.why_not.toStdString();
        EXPECT_EQ(bytes_of(copy.path), contents) << c.what;
        EXPECT_EQ(QFileInfo(first).isSymLink(), before.isSymLink()) << c.what;
        EXPECT_EQ(bytes_of(dir.filePath("precious")), "the user's own") << c.what;
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("gone"))) << c.what;
        struct stat info {};
        if (!c.same_copy && ::stat(QFile::encodeName(copy.path).constData(), &info) == 0) {
            EXPECT_EQ(info.st_mode & 0777, 0640u) << c.what << ": the settings file's own permissions";
        }
        QFile::remove(path + ".unreadable.2");
        if (QFileInfo(first).isDir() && !QFileInfo(first).isSymLink())
            QDir().rmdir(first);
        else
            QFile::remove(first);
    }
}

TEST(unparsable_settings, qt_judges_the_bytes_themselves) {
    using outcome = qv::settings_parse::outcome;
    const struct {
        QByteArray contents;
        outcome expected;
    } cases[] = {{"[General]\nexport_name=mine\n", outcome::well_formed},
                 {"", outcome::well_formed},
                 {"[General\nexport_name=mine\n", outcome::not_well_formed},
                 {"[General]\nno value here\nexport_name=mine\n", outcome::not_well_formed}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contents.toStdString());
        EXPECT_EQ(qv::qt_parse_of_settings(c.contents).result, c.expected);
    }
}

// What Qt wrote of values of each kind counts as whole; every part of it cut short (but for its last
// line's end) does not, a boolean cut to "t" neither, though Qt converts that to true.
TEST(written_whole, every_value_is_read_back_as_it_was_written) {
    const QVariantMap values{{"count", 101},
                             {"name", "mine"},
                             {"one", QStringList{"only"}},
                             {"two", QStringList{"a", "b"}},
                             {"none", QStringList{}},
                             {"ratio", 1.5},
                             {"nan", std::nan("")},
                             {"z/flag", true}};
    QTemporaryDir folder;
    {
        QSettings written(folder.filePath("written.conf"), QSettings::IniFormat);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            written.setValue(it.key(), it.value());
    }
    const QByteArray whole = bytes_of(folder.filePath("written.conf"));
    ASSERT_TRUE(whole.endsWith("flag=true\n")) << whole.toStdString();
    EXPECT_EQ(qv::why_not_whole(whole, values).toStdString(), "");
    EXPECT_EQ(qv::why_not_whole(whole.chopped(1), values).toStdString(), "");
    for (int size = 0; size < whole.size() - 1; ++size)
        EXPECT_NE(qv::why_not_whole(whole.left(size), values).toStdString(), "") << whole.left(size).toStdString();
    QVariantMap another = values;
    another.insert("name", "yours");
    EXPECT_NE(qv::why_not_whole(whole, another).toStdString(), "");
}

// An environment variable set for as long as one lives.
class environment_change {
public:
    environment_change(const char* name, const QString& value) : name_(name), before_(qgetenv(name)) {
        qputenv(name, QFile::encodeName(value));
    }
    ~environment_change() { qputenv(name_, before_); }
    environment_change(const environment_change&) = delete;
    environment_change& operator=(const environment_change&) = delete;

private:
    const char* name_;
    QByteArray before_;
};

// The copy Qt judges goes to the first of the cache, runtime and temporary folder it can be
// written in, and is removed after; where none can take it, nothing is told of the bytes and each
// folder is named with why.
TEST(unparsable_settings, the_copy_goes_where_it_can_be_written_and_is_removed_after) {
    QTemporaryDir scratch;
    const QString not_a_folder = scratch.filePath("file");
    ASSERT_TRUE(write_bytes(not_a_folder, "x"));
    ASSERT_TRUE(QDir().mkpath(scratch.filePath("runtime")) && QDir().mkpath(scratch.filePath("tmp")));
    const QByteArray broken = "[General\nexport_name=mine\n";
    const environment_change cache("XDG_CACHE_HOME", not_a_folder + "/cache");
    const environment_change runtime("XDG_RUNTIME_DIR", scratch.filePath("runtime"));
    const environment_change temporary("TMPDIR", scratch.filePath("tmp"));
    const auto left_in = [&](const char* folder) { return QDir(scratch.filePath(folder)).entryList(QDir::Files | QDir::Hidden); };

    qv::settings_parse parse = qv::qt_parse_of_settings(broken);
    EXPECT_EQ(parse.result, qv::settings_parse::outcome::not_well_formed) << "the runtime folder: " << parse.why_unknown.toStdString();
    EXPECT_EQ(parse.values.value("export_name").toString(), "mine") << "what Qt reads of it";
    EXPECT_TRUE(left_in("runtime").isEmpty()) << left_in("runtime").join(", ").toStdString();
    {
        const environment_change no_runtime("XDG_RUNTIME_DIR", not_a_folder + "/runtime");
        parse = qv::qt_parse_of_settings(broken);
        EXPECT_EQ(parse.result, qv::settings_parse::outcome::not_well_formed) << "the temporary folder";
        EXPECT_TRUE(left_in("tmp").isEmpty()) << left_in("tmp").join(", ").toStdString();

        const environment_change no_temporary("TMPDIR", not_a_folder + "/tmp");
        parse = qv::qt_parse_of_settings(broken);
    }
    EXPECT_EQ(parse.result, qv::settings_parse::outcome::unknown);
    for (const char* folder : {"/cache/Quorvane/Rotavue v2", "/runtime", "/tmp"})
        EXPECT_TRUE(parse.why_unknown.contains("\"" + not_a_folder + folder + "\": Not a directory"))
            << folder << ": " << parse.why_unknown.toStdString();
}

// A write that is not made (the file a link into a folder that is missing) is said once, with the
// file's name and why. What it changed is kept for the run, a value read and written back in one
// step counts it, and the first later write that is made writes it too; nothing is left beside
// the file.
TEST_F(settings_store_test, a_write_that_is_not_made_is_said_once_and_tried_again) {
    const QString folder = QFileInfo(settings_path()).absolutePath();
    const QString missing = folder + "/gone";
    ASSERT_TRUE(QFile::remove(settings_path()));
    ASSERT_TRUE(QFile::link(missing + "/settings.conf", settings_path()));
    const QStringList beside = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    const auto advance = [](const QVariant& now) { return now.isValid() ? now.toInt() + 1 : 2; };
    message_capture log;
    qv::settings_store store;
    store.set_value("images_vertical", "3");
    EXPECT_TRUE(store.update_value("rotavue_id", advance).isEmpty()) << "counted in the run";
    EXPECT_TRUE(store.update_value("rotavue_id", advance).isEmpty());
    EXPECT_FALSE(store.kept_in_memory()) << "the next write tries the file again";
    EXPECT_EQ(store.value("images_vertical").toString(), "3");
    EXPECT_EQ(store.value("rotavue_id").toInt(), 3);
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), beside);
    ASSERT_EQ(log.count(QtWarningMsg), 1) << warnings(log);
    EXPECT_TRUE(log.has(QtWarningMsg, "\"" + settings_path() + "\" could not be written (\"" + missing +
                                          "\": No such file or directory)"))
        << warnings(log);

    ASSERT_TRUE(QDir().mkdir(missing));
    store.set_value("show_play", false);
    const QSettings written(missing + "/settings.conf", QSettings::IniFormat);
    EXPECT_EQ(written.value("images_vertical").toString(), "3");
    EXPECT_EQ(written.value("rotavue_id").toInt(), 3);
    EXPECT_EQ(written.value("show_play").toString(), "false");
    EXPECT_EQ(log.count(QtWarningMsg), 1) << warnings(log);
    QDir(missing).removeRecursively();
}

// Settings whose folder went away after they were read (a share's bare mount point) are not made
// anew there: a change is kept for the run and said once, a value read and written back in one step
// is refused naming the folder, and nothing is made; once the folder is back, the next write counts
// from its file and writes what was kept.
TEST_F(settings_store_test, settings_whose_folder_went_away_are_not_made_anew_in_its_place) {
    const QString folder = QFileInfo(settings_path()).absolutePath();
    const auto advance = [](const QVariant& now) { return now.toInt() + 1; };
    qv::settings_store store;
    ASSERT_TRUE(store.update_value("rotavue_id", [](const QVariant&) { return 5; }).isEmpty());
    const QString away = folder + ".away";
    ASSERT_TRUE(QDir().rename(folder, away));
    message_capture log;
    store.set_value("images_vertical", "3");
    const QString refused = store.update_value("rotavue_id", advance);
    EXPECT_NE(refused.indexOf("\"" + folder + "\""), -1) << refused.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder)) << "nothing made in its place";
    EXPECT_EQ(store.value("images_vertical").toString(), "3") << "kept for the run";
    EXPECT_EQ(log.count(QtWarningMsg), 1) << warnings(log);

    ASSERT_TRUE(QDir().rename(away, folder));
    EXPECT_TRUE(store.update_value("rotavue_id", advance).isEmpty());
    const QSettings written(settings_path(), QSettings::IniFormat);
    EXPECT_EQ(written.value("rotavue_id").toInt(), 6);
    EXPECT_EQ(written.value("images_vertical").toString(), "3");
    EXPECT_EQ(written.value("export_name").toString(), "mine");
}

// Two programs take a counter from one settings file at the same moment, each through a store of
// its own: every number is taken once, and the file ends past the last.
TEST_F(settings_store_test, a_value_read_and_written_back_in_one_step_counts_another_programs_writes) {
    constexpr int times = 40;
    QProcess first;
    QProcess second;
    for (QProcess* peer : {&first, &second})
        peer->start(QV_SETTINGS_COUNTER_PEER, {QString::number(times)});
    std::vector<int> taken;
    for (QProcess* peer : {&first, &second}) {
        // Waited for as long as it goes on taking numbers: each save forces the file to the disk,
        // which a machine busy writing can hold up for a second or more (80 saves took 117 s beside
        // disk workers). A minute without a number is a peer that is stuck.
        QByteArray output;
        while (peer->state() != QProcess::NotRunning) {
            const bool said_more = peer->waitForReadyRead(60000);
            output += peer->readAllStandardOutput();
            ASSERT_TRUE(said_more || peer->state() == QProcess::NotRunning)
                << "a peer took no number for a minute after " << output.count('\n') << ": "
                << peer->readAllStandardError().toStdString();
        }
        output += peer->readAllStandardOutput();
        EXPECT_EQ(peer->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(peer->exitCode(), 0) << peer->readAllStandardError().toStdString();
        for (const QByteArray& line : output.split('\n'))
            if (!line.isEmpty())
                taken.push_back(line.toInt());
    }
    std::sort(taken.begin(), taken.end());
    std::vector<int> each_once(2 * times);
    std::iota(each_once.begin(), each_once.end(), 1);
    EXPECT_EQ(taken, each_once);
    EXPECT_EQ(QSettings(settings_path(), QSettings::IniFormat).value("count").toInt(), 2 * times + 1);
}

// Another program holds a lock of the settings' writes: stopped inside its write (holding the
// store's lock, or at the rename that commits the file, holding Qt's lock too), or holding Qt's
// lock alone. This program's writes are not made past it, nor do they wait for it: what they
// change is kept and answered, a value read and written back in one step is not taken (the answer
// names the lock), and that is said once. Once the other program goes on, the next write writes
// it all, and the counter goes on from the other program's number.
TEST_F(settings_store_test, a_lock_another_program_holds_holds_no_write_of_this_one) {
    const struct {
        const char* what;
        QStringList peer_arguments;
        const char* stop_variable;  // of the library that stops it (stop_in_settings_write.cpp)
        const char* stop_at;        // the file it names, beside the settings file's name
        const char* lock;           // the lock that stands in the way, beside the settings file's name
        int count_after;            // the counter's next number once the other program is done
    } cases[] = {
        {"stopped holding the store's lock", {"1"}, "QV_STOP_AFTER_LOCKING", ".write-lock", ".write-lock", 2},
        {"stopped at the rename that commits the file", {"1"}, "QV_STOP_AT_RENAME_TO", "", ".write-lock", 2},
        {"holding Qt's lock alone", {"hold-qt-lock"}, nullptr, nullptr, ".lock", 1},
    };
    const auto take = [](int& taken) {
        return [&taken](const QVariant& now) {
            taken = now.isValid() ? now.toInt() : 1;
            return taken + 1;
        };
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        restore();
        QProcess peer;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (c.stop_variable != nullptr) {
            environment.insert("LD_PRELOAD", QV_STOP_IN_SETTINGS_WRITE);
            environment.insert(c.stop_variable, settings_path() + c.stop_at);
            environment.insert("ASAN_OPTIONS", qEnvironmentVariable("ASAN_OPTIONS") + ":verify_asan_link_order=0");
        }
        peer.setProcessEnvironment(environment);
        peer.start(QV_SETTINGS_COUNTER_PEER, c.peer_arguments);
        QByteArray said;
        const bool holding = stk_test::wait_until(
            [&] {
                said += peer.readAllStandardOutput();
                return c.stop_variable != nullptr ? fixtures::process_stopped(peer.processId()) : said.contains("held");
            },
            60000);
        ASSERT_TRUE(holding) << peer.readAllStandardError().toStdString();
        const QString lock = settings_path() + c.lock;

        message_capture log;
        qv::settings_store store;
        store.set_value("images_vertical", "3");
        int taken = 0;
        const QString why_not = store.update_value("count", take(taken));
        store.set_value("show_play", false);
        EXPECT_TRUE(why_not.contains("\"" + lock + "\"")) << why_not.toStdString();
        EXPECT_EQ(taken, 0) << "no number taken";
        EXPECT_EQ(store.value("images_vertical").toString(), "3");
        EXPECT_TRUE(store.contains("show_play"));
        EXPECT_FALSE(store.value("show_play").toBool());
        EXPECT_FALSE(bytes_of(settings_path()).contains("images_vertical")) << "nothing written past the lock";
        EXPECT_EQ(log.count(QtWarningMsg), 1) << warnings(log);
        EXPECT_TRUE(log.has(QtWarningMsg, "\"" + lock + "\"")) << warnings(log);

        if (c.stop_variable != nullptr)
            ::kill(static_cast<pid_t>(peer.processId()), SIGCONT);
        else
            peer.closeWriteChannel();
        ASSERT_TRUE(peer.waitForFinished(60000));
        store.set_value("export_name", "later");
        const QVariantMap written = qv::qt_parse_of_settings(bytes_of(settings_path())).values;
        EXPECT_EQ(written.value("images_vertical").toString(), "3");
        EXPECT_EQ(written.value("show_play").toString(), "false");
        EXPECT_EQ(written.value("export_name").toString(), "later");
        EXPECT_TRUE(store.update_value("count", take(taken)).isEmpty());
        EXPECT_EQ(taken, c.count_after);
        EXPECT_EQ(log.count(QtWarningMsg), 1) << warnings(log);
    }
}

// A save that failed (a full disk) leaves what it could not write with Qt, which writes it as the
// next settings object over the file is made, under its lock: a look at one key made then (the
// language, after the settings dialog) while another program holds that lock does not wait for it.
TEST_F(settings_store_test, a_look_at_one_key_after_a_failed_save_waits_for_no_lock) {
    message_capture log;
    qv::settings_store store;
    {
        const stk_test::file_size_limit full_disk(16);
        store.set_value("export_name", QString(4096, 'x'));
    }
    ASSERT_TRUE(log.has(QtWarningMsg, "could not be written")) << warnings(log);
    QProcess peer;
    peer.start(QV_SETTINGS_COUNTER_PEER, {"hold-qt-lock"});
    QByteArray said;
    ASSERT_TRUE(stk_test::wait_until(
        [&] {
            said += peer.readAllStandardOutput();
            return said.contains("held");
        },
        60000))
        << peer.readAllStandardError().toStdString();

    std::atomic<bool> looked{false};
    std::thread look([&looked] {
        qv::look_up_setting("lang");
        looked = true;
    });
    // Only a bound on a wait that would have no end: a look takes milliseconds.
    const bool answered = stk_test::wait_until([&looked] { return looked.load(); }, 30000);
    peer.closeWriteChannel();
    EXPECT_TRUE(peer.waitForFinished(60000));
    look.join();
    EXPECT_TRUE(answered) << "the look waited for the lock another program holds";
}

}  // namespace
