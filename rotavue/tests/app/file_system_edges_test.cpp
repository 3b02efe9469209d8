// The real program reading one whole version of its files at the edges: on an overlay (a
// container's or a live system's root), on FUSE mounts (a share mounted read-only whose server
// rewrites a file, bindfs and fuse-overlayfs with a writer through the mount), on a disk that
// keeps file times in whole seconds, with files dated ahead of the clock (a file server whose
// clock runs ahead), under another program's lease (Samba's oplocks, an NFS server's
// delegations), with its first photograph being written anew, and with a large photograph that a
// writer opens while it is read.
#include "fixtures.h"
#include "rewritten_exports.h"
#include "scratch_mounts.h"
#include "share_mounts.h"

#include <qv/image/whole_version.h>

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <functional>
#include <future>
#include <iostream>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using app_test::held_for_writing;
using app_test::mounted_folder;
using app_test::photograph_versions;
using app_test::photographs_at;
using app_test::photographs_in_a_row;
using app_test::published_file;
using export_fixtures::file_bytes;
using std::chrono::milliseconds;

// The advice an answer gives with a file another program holds.
const QString what_to_do = "then export again";

// Photographs no larger than the preview box, copied as they are, each left at rest.
std::array<QByteArray, 2> photograph_at_rest(const QString& path, int i) {
    export_fixtures::write_tagged_jpeg(path, {200, 150}, QColor::fromHsv(i * 40 % 360, 180, 200));
    const QByteArray bytes = file_bytes(path);
    return {bytes, bytes};
}

// The file written again as it is, as a tethering program or a copy writes it anew: its times
// move, its bytes stay.
void write_again(const QString& path) {
    const QByteArray bytes = file_bytes(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Sleeps until the real-time clock is `into` a second.
void sleep_until_into_a_second(milliseconds into) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const milliseconds into_now(now.tv_nsec / 1000000);
    std::this_thread::sleep_for(into_now < into ? into - into_now : std::chrono::seconds(1) - into_now + into);
}

// A writer that opens `path` for writing, writes the first half of `version` over what is there,
// pauses with the file open, `pause` long or until it is told to go on, and writes the rest, on a
// thread of its own that starts `after` from now; told to go on and joined when it goes.
class paused_writer {
public:
    paused_writer(const QString& path, const QByteArray& version, milliseconds after, milliseconds pause)
        : thread_([this, path, version, after, pause] {
              std::this_thread::sleep_for(after);
              const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
              const int half = version.size() / 2;
              const int rest = version.size() - half;
              bool wrote = fd >= 0 && ::pwrite(fd, version.constData(), std::size_t(half), 0) == half;
              {
                  std::unique_lock<std::mutex> lock(mutex_);
                  half_written_ = wrote;
                  started_ = true;
                  changed_.notify_all();
                  changed_.wait_for(lock, pause, [this] { return told_to_go_on_; });
              }
              if (fd < 0)
                  return;
              wrote = ::pwrite(fd, version.constData() + half, std::size_t(rest), half) == rest && wrote;
              wrote_whole_ = ::close(fd) == 0 && wrote;
          }) {}
    paused_writer(const paused_writer&) = delete;
    paused_writer& operator=(const paused_writer&) = delete;
    ~paused_writer() {
        go_on();
        finished();
    }

    // Waits until it has the file open with the first half written: whether it has.
    bool half_written() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_for(lock, milliseconds(app_test::program_timeout_ms), [this] { return started_; });
        return half_written_;
    }
    // Tells it to write the rest now.
    void go_on() {
        const std::lock_guard<std::mutex> lock(mutex_);
        told_to_go_on_ = true;
        changed_.notify_all();
    }
    // Waits for it: whether it wrote the whole version.
    bool finished() {
        if (thread_.joinable())
            thread_.join();
        return wrote_whole_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool started_ = false;
    bool half_written_ = false;
    bool told_to_go_on_ = false;
    std::atomic<bool> wrote_whole_{false};
    std::thread thread_;  // last: it starts once the rest is made
};

// Tells when some program opens the file at `path`, from the moment it is made (inotify).
class open_watch {
public:
    explicit open_watch(const QString& path) : fd_(::inotify_init1(IN_CLOEXEC)) {
        if (fd_ >= 0 && ::inotify_add_watch(fd_, QFile::encodeName(path).constData(), IN_OPEN) < 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    open_watch(const open_watch&) = delete;
    open_watch& operator=(const open_watch&) = delete;
    ~open_watch() {
        if (fd_ >= 0)
            ::close(fd_);
    }

    // Whether the file was opened within `timeout`.
    bool opened(milliseconds timeout) const {
        pollfd ready{fd_, POLLIN, 0};
        return fd_ >= 0 && ::poll(&ready, 1, int(timeout.count())) == 1;
    }

private:
    int fd_;
};

// The furthest offset of the reads noted in the file at `notes` (one a line); 0 without any.
long long furthest_noted(const QString& notes) {
    long long furthest = 0;
    for (const QByteArray& line : file_bytes(notes).split('\n'))
        furthest = std::max(furthest, line.trimmed().toLongLong());
    return furthest;
}

// Lets the stopped process `pid` go on (SIGCONT) when it goes.
class going_on_at_the_end {
public:
    explicit going_on_at_the_end(qint64 pid) : pid_(pid) {}
    going_on_at_the_end(const going_on_at_the_end&) = delete;
    going_on_at_the_end& operator=(const going_on_at_the_end&) = delete;
    ~going_on_at_the_end() { ::kill(pid_t(pid_), SIGCONT); }

private:
    qint64 pid_;
};

class exports_at_the_edges : public app_test::exports_while_rewritten {
protected:
    // The export of the photographs loaded, as export_anew() asks for it, without waiting for
    // its answer; answer() waits for it.
    void ask_export_anew() {
        ASSERT_TRUE(QDir(home.path("www/shoe")).removeRecursively());
        answers_before = controller.received.size();
        controller.send("SetPath", {{"Name", "ExportLocation"}, {"Value", home.path("www")}});
        controller.send("SetPath", {{"Name", "OutputFolder"}, {"Value", "shoe"}});
        controller.send("DoAction", {{"Name", "Export"}});
    }
    QVariantMap answer() {
        if (!controller.wait_for_messages(answers_before + 1, app_test::program_timeout_ms)) {
            ADD_FAILURE() << "no answer\n" << program->output();
            return {};
        }
        return controller.received.back().args;
    }

    // What the export asked for last answered so far, for a failure's message.
    std::string answered_meanwhile() const {
        if (controller.received.size() > answers_before) {
            const QVariantMap args = controller.received.back().args;
            return "\"" + args.value("Result").toString().toStdString() + "\": " + args.value("Message").toString().toStdString();
        }
        return program->running() ? "nothing yet" : "nothing, and the program ended";
    }

    static QStringList sources_of(const std::vector<published_file>& files) {
        QStringList sources;
        for (const published_file& file : files)
            if (!sources.contains(file.source))
                sources << file.source;
        return sources;
    }

    // An "ok" with every file a whole version of its source.
    static void expect_all_published(const QVariantMap& answer, const std::vector<published_file>& files) {
        EXPECT_EQ(answer.value("Result").toString().toStdString(), "ok") << answer.value("Message").toString().toStdString();
        app_test::judge(answer, files);
    }

    // An "error" that names `source` for `why`, and none of the other sources; the others are
    // published whole.
    static void expect_only_named(const QVariantMap& answer, const std::vector<published_file>& files,
                                  const QString& source, const QString& why) {
        const QString message = answer.value("Message").toString();
        EXPECT_EQ(answer.value("Result").toString().toStdString(), "error");
        EXPECT_TRUE(message.contains(source + " " + why)) << message.toStdString();
        for (const QString& other : sources_of(files))
            if (other != source) {
                EXPECT_FALSE(message.contains(other)) << other.toStdString() << " is at rest, named in: " << message.toStdString();
            }
        app_test::judge(answer, files);
    }

    // Every published file a whole version of its source, or named in an "error"; none of the
    // sources but those `written` (which other programs were writing) named: the rest were at rest.
    static void expect_whole_or_only_written_named(const QVariantMap& answer, const std::vector<published_file>& files,
                                                   const QStringList& written) {
        app_test::judge(answer, files);
        const QString message = answer.value("Message").toString();
        for (const QString& other : sources_of(files))
            if (!written.contains(other)) {
                EXPECT_FALSE(message.contains(other)) << other.toStdString() << " is at rest, named in: " << message.toStdString();
            }
    }

    std::size_t answers_before = 0;
};

// Exports from an overlay, a container's file system: the kernel keeps read leases on it, and a
// writer's open through it breaks them, before the file is copied up and after.
class exports_from_an_overlay : public exports_at_the_edges {
protected:
    // Six small photographs as small_copied_photographs makes them, in the overlay's lower
    // folder, seen (and exported) through the overlay.
    void SetUp() override {
        const QString lower = home.path("overlay/lower/");
        files = small_copied_photographs(lower);
        QString why;
        overlay = mounted_folder::overlay(lower, home.path("overlay/upper"), home.path("overlay/work"),
                                          home.path("overlay/merged"), why);
        if (!overlay)
            GTEST_SKIP() << why.toStdString();
        for (published_file& file : files)
            file.source.replace(lower, home.path("overlay/merged/"));
        start(0);
        load_and_export_at_rest({home.path("overlay/merged/")});
    }
    void TearDown() override {
        program.reset();  // its files on the overlay closed before it goes
        overlay.reset();
    }

    std::vector<published_file> files;
    std::unique_ptr<mounted_folder> overlay;
};

// A writer that opens a photograph through the overlay, writes half of its other version, pauses
// with it open until the export has answered and writes the rest; the export is asked for once the
// first half is written. Before the photograph is copied up to the upper folder, and after.
TEST_F(exports_from_an_overlay, a_writer_that_pauses_with_the_file_open_is_seen_and_nothing_is_published_torn) {
    const QString photograph = files[4].source;  // 03.jpg
    const std::array<QByteArray, 2>& versions = files[4].versions;
    for (const int round : {1, 2}) {
        SCOPED_TRACE(round == 1 ? "before the copy-up" : "after the copy-up");
        paused_writer writer(photograph, versions[std::size_t(round % 2)], milliseconds(0),
                             milliseconds(app_test::program_timeout_ms));
        ASSERT_TRUE(writer.half_written()) << "the writer could not open and write the photograph";
        const QVariantMap answered = export_anew();
        writer.go_on();
        EXPECT_TRUE(writer.finished());
        expect_only_named(answered, files, photograph, "was held open for writing");
        EXPECT_TRUE(answered.value("Message").toString().contains(what_to_do)) << answered.value("Message").toString().toStdString();
    }
    EXPECT_EQ(file_bytes(photograph), versions[0]);
}

// Photographs that another program keeps open for writing through the overlay, unchanged: it may
// be in the middle of them. Named, none published.
TEST_F(exports_from_an_overlay, photographs_held_open_for_writing_are_named_and_none_is_published) {
    const held_for_writing held(files);
    ASSERT_TRUE(held.holding());
    const QVariantMap answered = export_anew();
    EXPECT_EQ(answered.value("Result").toString().toStdString(), "error");
    const QString message = answered.value("Message").toString();
    for (const QString& photograph : held.paths())
        EXPECT_TRUE(message.contains(photograph + " was held open for writing")) << message.toStdString();
    for (const published_file& file : files)
        EXPECT_FALSE(QFileInfo::exists(file.published)) << file.published.toStdString();
}

// Exports from FUSE mounts: 36 small photographs copied as they are, six of them with two
// versions (photograph_versions) that a writer rewrites, the rest at rest.
class exports_from_a_fuse_mount : public exports_at_the_edges {
public:
    // A mount, held until it goes: a mounted_folder or a served_share.
    using mount_maker = std::function<std::shared_ptr<void>(const QString& source, const QString& target, QString& why)>;

protected:
    // The photographs made in `source` (ends in "/"), the program started with them as `mount`
    // shows them at `target` (ends in "/"), loaded and exported at rest; skipped where the mount
    // can't be had.
    void start_with_photographs_through(const mount_maker& mount, const QString& source, const QString& target) {
        files = photographs_in_a_row(home, source, 36, [](const QString& path, int i) {
            return i % 6 == 4 ? photograph_versions(path, {280, 180}, QColor::fromHsv(i * 10, 180, 200), 240 << 10)
                              : photograph_at_rest(path, i);
        });
        QString why;
        mounted = mount(source, target, why);
        if (!mounted)
            GTEST_SKIP() << why.toStdString();
        for (published_file& file : files)
            file.source.replace(source, target);
        start(0);
        load_and_export_at_rest({target});
    }
    void TearDown() override {
        program.reset();  // its files on the mount closed before it goes
        mounted.reset();
    }

    // The photographs that have two versions.
    std::vector<const published_file*> rewritten() const {
        std::vector<const published_file*> photographs;
        for (const published_file& file : files)
            if (file.versions[0] != file.versions[1] && !file.published.contains("/full_"))
                photographs.push_back(&file);
        return photographs;
    }

    std::vector<published_file> files;
    std::shared_ptr<void> mounted;
};

struct fuse_mount_case {
    const char* name;
    exports_from_a_fuse_mount::mount_maker mount;
};

void PrintTo(const fuse_mount_case& mount, std::ostream* out) {
    *out << mount.name;
}

class writers_on_a_shares_server : public exports_from_a_fuse_mount,
                                   public ::testing::WithParamInterface<fuse_mount_case> {};

// A share whose server rewrites photographs where the kernel at the mount does not see it:
// writers on the server's side open the six photographs shortly into the export, write half of
// their other version, pause 0.6 s with them open and write the rest. The kernel keeps the files'
// times and sizes for a second; a pause shorter than the second a file must stand unchanged is
// seen all the same. The writers start right after the export has looked at every file and opens
// the first, and 0.2 s into the export. Mounted read-only by bindfs, and by sshfs to an sshd of
// the test's own with its cache of files' state switched off (dir_cache=no), as the README tells
// users to mount a share whose photographs are written on the server's side.
TEST_P(writers_on_a_shares_server, that_pause_with_the_files_open_get_nothing_published_torn) {
    const QString served = home.path("served/");
    const QString share = home.path("share/");
    start_with_photographs_through(GetParam().mount, served, share);
    ASSERT_FALSE(HasFatalFailure());
    QStringList written;
    for (const published_file* photograph : rewritten())
        written << photograph->source;
    std::size_t next = 1;
    for (const bool after_the_first_open : {true, false, true}) {
        SCOPED_TRACE(after_the_first_open ? "right after the first photograph's open" : "0.2 s into the export");
        const open_watch first_opened(served + "01.jpg");
        ask_export_anew();
        if (after_the_first_open) {
            ASSERT_TRUE(first_opened.opened(milliseconds(app_test::program_timeout_ms))) << "the export opened nothing";
        }
        std::vector<std::unique_ptr<paused_writer>> writers;
        for (const published_file* photograph : rewritten())
            writers.push_back(std::make_unique<paused_writer>(QString(photograph->source).replace(share, served),
                                                              photograph->versions[next],
                                                              milliseconds(after_the_first_open ? 0 : 200),
                                                              milliseconds(600)));
        const QVariantMap answered = answer();
        for (const std::unique_ptr<paused_writer>& writer : writers)
            EXPECT_TRUE(writer->finished());
        expect_whole_or_only_written_named(answered, files, written);
        next = 1 - next;
    }
}

INSTANTIATE_TEST_SUITE_P(
    servers, writers_on_a_shares_server,
    ::testing::Values(fuse_mount_case{"bindfs_read_only",
                                      [](const QString& source, const QString& target, QString& why) {
                                          return mounted_folder::bindfs(source, target, true, why);
                                      }},
                      fuse_mount_case{"sshfs_without_dir_cache",
                                      [](const QString& source, const QString& target, QString& why) {
                                          return app_test::served_share::make(app_test::served_share::kind::sshfs, source,
                                                                              1, why, {"-o", "dir_cache=no"}, {target});
                                      }}),
    [](const ::testing::TestParamInfo<fuse_mount_case>& info) { return std::string(info.param.name); });

class writers_through_a_fuse_mount : public exports_from_a_fuse_mount,
                                     public ::testing::WithParamInterface<fuse_mount_case> {};

// A writer that opens a photograph through the mount, writes half of its other version and stalls
// three seconds with it open, the export asked for once the first half is written: the kernel
// grants read leases on FUSE and sees that writer, as on a disk of its own. The photograph is
// named, or read whole once the writer is done. Twice with the same photograph (on fuse-overlayfs,
// before its copy-up to the upper folder and after).
TEST_P(writers_through_a_fuse_mount, a_writer_that_stalls_with_the_file_open_gets_nothing_published_torn) {
    start_with_photographs_through(GetParam().mount, home.path("beneath/"), home.path("mounted/"));
    ASSERT_FALSE(HasFatalFailure());
    const published_file& photograph = *rewritten()[2];
    for (const std::size_t next : {1, 0}) {
        SCOPED_TRACE(next == 1 ? "first round" : "second round");
        paused_writer writer(photograph.source, photograph.versions[next], milliseconds(0), milliseconds(3000));
        ASSERT_TRUE(writer.half_written()) << "the writer could not open and write the photograph";
        const QVariantMap answered = export_anew();
        EXPECT_TRUE(writer.finished());
        expect_whole_or_only_written_named(answered, files, {photograph.source});
        if (answered.value("Result").toString() == "ok") {
            EXPECT_EQ(file_bytes(photograph.published), photograph.versions[next]) << "not read after the writer";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    mounts, writers_through_a_fuse_mount,
    ::testing::Values(fuse_mount_case{"bindfs",
                                      [](const QString& source, const QString& target, QString& why) {
                                          return mounted_folder::bindfs(source, target, false, why);
                                      }},
                      fuse_mount_case{"fuse_overlayfs",
                                      [](const QString& source, const QString& target, QString& why) {
                                          return mounted_folder::fuse_overlay(source, QDir::cleanPath(target + "../upper"),
                                                                              QDir::cleanPath(target + "../work"), target, why);
                                      }}),
    [](const ::testing::TestParamInfo<fuse_mount_case>& info) { return std::string(info.param.name); });

// A disk whose file times come in whole seconds (FAT, exFAT and ext4 with small inodes keep them
// so) dates a change up to a second early: its files must stand unchanged for longer. One export
// waits long enough for them, also after another file used some of its waiting.
class exports_from_a_disk_of_whole_seconds : public exports_at_the_edges {
protected:
    void SetUp() override {
        QString why;
        disk = mounted_folder::ext4_image(home.path("whole_seconds.img"), {"-I", "128"}, home.path("whole_seconds"), why);
        if (!disk)
            GTEST_SKIP() << why.toStdString();
    }
    void TearDown() override {
        program.reset();
        disk.reset();
    }

    std::unique_ptr<mounted_folder> disk;
};

// Four photographs on that disk written again half a second before the export, listed after one
// of the local disk written 0.2 s before it: all of them are at rest, and exported.
TEST_F(exports_from_a_disk_of_whole_seconds, files_written_a_moment_before_are_exported_after_another_one_waited) {
    start(0);
    QStringList paths{home.path("local/01.jpg")};
    for (int i = 2; i <= 5; ++i)
        paths << home.path(QStringLiteral("whole_seconds/%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
    const std::vector<published_file> files = photographs_at(home, paths, photograph_at_rest);
    std::this_thread::sleep_for(milliseconds(3100));  // at rest, also by the disk's whole seconds
    load_and_export_at_rest(paths);
    ASSERT_FALSE(HasFatalFailure());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The disk's four dated the second they are written in, the local one 0.3 s later.
        sleep_until_into_a_second(milliseconds(50));
        for (int i = 1; i < paths.size(); ++i)
            write_again(paths[i]);
        std::this_thread::sleep_for(milliseconds(300));
        write_again(paths[0]);
        std::this_thread::sleep_for(milliseconds(200));
        expect_all_published(export_anew(), files);
    }
}

// Photographs on a disk whose status-change times lie ahead of this machine's clock, as a file
// server whose clock runs ahead leaves them: an hour and five years ahead, with a fraction of a
// second and without. They are read once they have stood in one state long enough; two of the
// local disk written a moment before are listed first. With one of those held open for writing,
// only that one is named.
TEST_F(exports_from_a_disk_of_whole_seconds, files_dated_ahead_of_the_clock_are_exported_and_only_a_held_one_is_named) {
    disk.reset();
    QString why;
    disk = mounted_folder::ext4_image(home.path("server.img"), {}, home.path("server"), why);
    if (!disk)
        GTEST_SKIP() << why.toStdString();
    start(0);
    QStringList paths{home.path("local/01.jpg"), home.path("local/02.jpg")};
    for (int i = 3; i <= 6; ++i)
        paths << home.path(QStringLiteral("server/%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
    const std::vector<published_file> files = photographs_at(home, paths, photograph_at_rest);
    const long long now = std::time(nullptr);
    const struct {
        long long ahead;
        long long nanoseconds;
    } dates[] = {{3600, 250000000}, {5LL * 365 * 24 * 3600, 750000000}, {3600, 0}, {5LL * 365 * 24 * 3600, 0}};
    QStringList dating;
    for (int i = 0; i < 4; ++i) {
        const QString name = QFileInfo(paths[i + 2]).fileName();
        dating << QStringLiteral("set_inode_field /%1 ctime @%2").arg(name).arg(now + dates[i].ahead)
               << QStringLiteral("set_inode_field /%1 ctime_extra %2").arg(name).arg(dates[i].nanoseconds << 2);
    }
    const QString undated = disk->change_unmounted(dating);
    ASSERT_TRUE(undated.isEmpty()) << undated.toStdString();
    for (int i = 0; i < 4; ++i) {
        const QString name = QFileInfo(paths[i + 2]).fileName();
        const std::optional<qv::file_state> state = qv::file_state_of(paths[i + 2]);
        ASSERT_TRUE(state.has_value());
        EXPECT_EQ(state->changed.count() % 1000000000, dates[i].nanoseconds) << name.toStdString();
        EXPECT_GT(state->changed.count() / 1000000000, now + 3000) << name.toStdString();
    }
    controller.send("LoadFiles", {{"Files", paths}});
    write_again(paths[0]);
    write_again(paths[1]);
    expect_all_published(export_anew(), files);

    const held_for_writing held({files[0]});
    ASSERT_TRUE(held.holding());
    expect_only_named(export_anew(), files, paths[0], "was held open for writing");
}

// Another program's write lease on a photograph, given back 50 ms after the kernel tells it of
// the export's open: the open is refused meanwhile, which is a holder, not an unreadable file.
// Kept, it is named as held.
TEST_F(exports_at_the_edges, a_photograph_under_another_programs_lease_is_read_once_it_is_given_back) {
    start(0);
    const std::vector<published_file> files = photographs_in_a_row(home, home.path("leased/"), 6, photograph_at_rest);
    load_and_export_at_rest({home.path("leased/")});
    ASSERT_FALSE(HasFatalFailure());
    const QString photograph = files[4].source;
    {
        const fixtures::another_programs_lease lease(photograph, fixtures::another_programs_lease::given_back::after_break);
        ASSERT_TRUE(lease.held()) << "no write lease can be taken here";
        expect_all_published(export_anew(), files);
    }
    const fixtures::another_programs_lease lease(photograph, fixtures::another_programs_lease::given_back::never);
    ASSERT_TRUE(lease.held());
    const QVariantMap answered = export_anew();
    expect_only_named(answered, files, photograph, "was held open for writing");
    EXPECT_TRUE(answered.value("Message").toString().contains(what_to_do));
}

// The first photograph opened anew by a writer (truncated, nothing written yet): its size is
// taken from its whole version, waited for like the rest. One that the writer writes and lets go
// once the export has opened it is exported; one the writer keeps open is named in the refusal,
// with what to do.
TEST_F(exports_at_the_edges, the_first_photograph_being_written_anew_is_waited_for) {
    start(0);
    const std::vector<published_file> files = photographs_in_a_row(home, home.path("tethered/"), 4, [](const QString& path, int i) {
        return photograph_versions(path, {280, 180}, QColor::fromHsv(i * 60, 180, 200), 64 << 10);
    });
    load_and_export_at_rest({home.path("tethered/")});
    ASSERT_FALSE(HasFatalFailure());
    const QString first = files[0].source;
    const std::array<QByteArray, 2>& versions = files[0].versions;
    {
        const int fd = ::open(QFile::encodeName(first).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        const open_watch first_opened(first);
        std::thread writer([&] {
            EXPECT_TRUE(first_opened.opened(milliseconds(app_test::program_timeout_ms))) << "the export did not open it";
            EXPECT_EQ(::write(fd, versions[1].constData(), std::size_t(versions[1].size())), versions[1].size());
            ::close(fd);
        });
        const QVariantMap answered = export_anew();
        writer.join();
        EXPECT_EQ(answered.value("Result").toString().toStdString(), "ok") << answered.value("Message").toString().toStdString();
        EXPECT_EQ(file_bytes(files[0].published), versions[1]);
        EXPECT_EQ(file_bytes(files[1].published), versions[1]);
    }
    const int fd = ::open(QFile::encodeName(first).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const QVariantMap answered = export_anew();
    ::close(fd);
    const QString message = answered.value("Message").toString();
    EXPECT_EQ(answered.value("Result").toString().toStdString(), "error");
    EXPECT_TRUE(message.contains("The first photograph " + first + " was held open for writing")) << message.toStdString();
    EXPECT_TRUE(message.contains(what_to_do)) << message.toStdString();
    EXPECT_FALSE(QFileInfo::exists(home.path("www/shoe"))) << "a refused export wrote files";
}

// A writer that opens a large photograph while the export reads it gets in after a megabyte of
// the read, not after all of it: the export gives its lease back at once and reads the file again
// once the writer is done. The export's read is held after its first megabyte (a preloaded shim
// stops the program there), its lease held, until the writer's open waits on that lease; from
// there, the writer's open returns once the megabyte then being read is read, however long each
// step took. Nothing is published torn: the version the writer wrote, answered "ok", or, where
// writing it and letting it settle took longer than the export may wait (a loaded machine), the
// photograph named.
TEST_F(exports_at_the_edges, a_writer_that_opens_a_large_photograph_during_its_read_does_not_wait_for_the_whole_read) {
    const QString photograph = home.path("large/01.jpg");
    const QString stop_reading = home.path("stop_reading");
    const QString reads_noted = home.path("reads_noted");
    constexpr int block = 1 << 20;  // what the export reads under its lease between two looks at it
    QProcessEnvironment stopping = app_test::preloading(QV_STOP_IN_READ);
    stopping.insert("QV_STOP_READING", photograph);
    stopping.insert("QV_STOP_READING_AT", QString::number(block));
    stopping.insert("QV_STOP_READING_WHEN", stop_reading);
    stopping.insert("QV_STOP_READING_NOTES", reads_noted);
    start(0, stopping);
    ASSERT_FALSE(HasFatalFailure());
    QDir().mkpath(home.path("large"));
    constexpr int large = 32 << 20;
    std::array<QByteArray, 2> versions;
    {
        export_fixtures::write_tagged_jpeg(photograph, {1600, 1200}, QColor(200, 120, 60));
        std::array<QByteArray, 2> pictures;
        for (std::size_t v = 0; v < 2; ++v) {
            export_fixtures::set_text_tags(photograph, {{"UserComment", "take " + std::to_string(v + 1)}});
            pictures[v] = file_bytes(photograph);
        }
        versions = export_fixtures::versions_with_tails(photograph, pictures, large);
    }
    if (!fixtures::read_leases_taken_in(home.path("large")))
        GTEST_SKIP() << "no read lease is taken on this file system";
    load_and_export_at_rest({photograph});
    ASSERT_FALSE(HasFatalFailure());
    const qint64 pid = program->pid();
    const std::optional<qv::file_state> state = qv::file_state_of(photograph);
    ASSERT_TRUE(state.has_value());

    ASSERT_TRUE(QFile(stop_reading).open(QIODevice::WriteOnly));
    ask_export_anew();
    ASSERT_TRUE(app_test::wait_until([&] {
        return fixtures::process_stopped(pid) || controller.received.size() > answers_before || !program->running();
    })) << "the export neither answered nor read the photograph's second megabyte";
    ASSERT_TRUE(fixtures::process_stopped(pid)) << "the export did not read the photograph's second megabyte; it answered "
                                                << answered_meanwhile() << "\n" << program->output();
    ASSERT_TRUE(fixtures::lease_listed(pid, state->inode)) << "the export reads the photograph without a lease";

    // The writer's open, on a thread of its own, waits on the lease: how far the export's read had
    // got when it returned.
    int writing = -1;
    std::future<long long> read_when_opened = std::async(std::launch::async, [&] {
        writing = ::open(QFile::encodeName(photograph).constData(), O_WRONLY | O_CLOEXEC);
        return furthest_noted(reads_noted);
    });
    const going_on_at_the_end go_on(pid);  // before the open is waited for, in every way out
    ASSERT_TRUE(app_test::wait_until([&] { return fixtures::lease_listed(pid, state->inode, true); }))
        << "the writer's open did not wait on the export's lease";
    ASSERT_TRUE(fixtures::process_stopped(pid));
    ASSERT_EQ(::kill(pid, SIGCONT), 0);
    ASSERT_TRUE(app_test::wait_until([&] {
        return read_when_opened.wait_for(milliseconds(0)) == std::future_status::ready || !program->running();
    })) << "the writer's open still waits; the export answered " << answered_meanwhile();
    const long long read = read_when_opened.get();
    ASSERT_GE(writing, 0);
    EXPECT_EQ(::pwrite(writing, versions[1].constData(), std::size_t(versions[1].size()), 0), versions[1].size());
    EXPECT_EQ(::close(writing), 0);
    std::cout << "the writer's open returned once the export had read " << read << " bytes of the photograph's "
              << versions[1].size() << "\n";
    EXPECT_LE(read, 2 * block) << "the writer waited for more than the megabyte being read";

    const QVariantMap answered = answer();
    std::cout << "the export answered \"" << answered.value("Result").toString().toStdString() << "\"\n";
    if (answered.value("Result").toString() == "ok") {
        EXPECT_EQ(export_fixtures::text_tags_of(home.path("www/shoe/0_0.jpg"), {"UserComment"})["UserComment"], "take 2");
    } else {
        EXPECT_EQ(answered.value("Result").toString().toStdString(), "error");
        EXPECT_TRUE(answered.value("Message").toString().contains(photograph)) << answered.value("Message").toString().toStdString();
        EXPECT_FALSE(QFileInfo::exists(home.path("www/shoe/0_0.jpg")));
    }
}

}  // namespace
