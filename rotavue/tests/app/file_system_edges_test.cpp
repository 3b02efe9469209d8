// The real program reading one whole version of its files at the edges: on an overlay (a
// container's or a live system's root), on a disk that keeps file times in whole seconds, with
// files dated ahead of the clock (a file server whose clock runs ahead), under another program's
// lease (Samba's oplocks, an NFS server's delegations), with its first photograph being written
// anew, and with a large photograph that a writer opens while it is read.
#include "fixtures.h"
#include "rewritten_exports.h"
#include "scratch_mounts.h"

#include <qv/whole_version.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include <fcntl.h>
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

// Whether the process `pid` holds a lease on the file at `path`.
bool lease_held_by(qint64 pid, const QString& path) {
    const std::optional<qv::file_state> state = qv::file_state_of(path);
    return state && fixtures::lease_listed(pid, state->inode);
}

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
// for six seconds with it open (longer than a slow build's export takes to give it up) and writes
// the rest; the export starts 0.3 s after the first half. Before the photograph is copied up to
// the upper folder, and after.
TEST_F(exports_from_an_overlay, a_writer_that_pauses_with_the_file_open_is_seen_and_nothing_is_published_torn) {
    const QString photograph = files[4].source;  // 03.jpg
    const std::array<QByteArray, 2>& versions = files[4].versions;
    for (const int round : {1, 2}) {
        SCOPED_TRACE(round == 1 ? "before the copy-up" : "after the copy-up");
        const QByteArray& next = versions[std::size_t(round % 2)];
        const int fd = ::open(QFile::encodeName(photograph).constData(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        const int half = next.size() / 2;
        ASSERT_EQ(::pwrite(fd, next.constData(), std::size_t(half), 0), half);
        std::thread writer([&] {
            std::this_thread::sleep_for(milliseconds(6000));
            EXPECT_EQ(::pwrite(fd, next.constData() + half, std::size_t(next.size() - half), half), next.size() - half);
            ::close(fd);
        });
        std::this_thread::sleep_for(milliseconds(300));
        const QVariantMap answered = export_anew();
        writer.join();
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
// taken from its whole version, waited for like the rest. One written within the export's waiting
// is exported; one the writer keeps open is named in the refusal, with what to do.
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
        std::thread writer([&] {
            std::this_thread::sleep_for(milliseconds(500));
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

// A writer that opens a large photograph while the export reads it gets in after a piece of the
// read, not after all of it: the export gives its lease back at once and reads the file again
// once the writer is done. The writer's open returns before the program has read the photograph's
// size in bytes; the version it then wrote is published.
TEST_F(exports_at_the_edges, a_writer_that_opens_a_large_photograph_during_its_read_does_not_wait_for_the_whole_read) {
    start(0);
    const QString photograph = home.path("large/01.jpg");
    QDir().mkpath(home.path("large"));
    constexpr int large = 128 << 20;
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
    // The thumbnail's read done too: nothing else reads meanwhile.
    long long before = fixtures::bytes_read_by_process(program->pid());
    for (long long settled = -1; settled != before;) {
        settled = before;
        std::this_thread::sleep_for(milliseconds(300));
        before = fixtures::bytes_read_by_process(program->pid());
    }
    ASSERT_GE(before, 0);

    ask_export_anew();
    ASSERT_TRUE(app_test::wait_until([&] { return lease_held_by(program->pid(), photograph); }, 60000))
        << "the export took no lease on the photograph";
    QElapsedTimer waited;
    waited.start();
    const int fd = ::open(QFile::encodeName(photograph).constData(), O_WRONLY | O_CLOEXEC);
    const qint64 open_ms = waited.elapsed();
    const long long read_meanwhile = fixtures::bytes_read_by_process(program->pid()) - before;
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::pwrite(fd, versions[1].constData(), std::size_t(versions[1].size()), 0), versions[1].size());
    ::close(fd);
    std::cout << "the writer's open waited " << open_ms << " ms; the program had read " << (read_meanwhile >> 20)
              << " MiB of the photograph's " << (versions[1].size() >> 20) << " MiB\n";
    EXPECT_LT(read_meanwhile, versions[1].size()) << "the writer waited for the whole read";

    const QVariantMap answered = answer();
    EXPECT_EQ(answered.value("Result").toString().toStdString(), "ok") << answered.value("Message").toString().toStdString();
    EXPECT_EQ(export_fixtures::text_tags_of(home.path("www/shoe/0_0.jpg"), {"UserComment"})["UserComment"], "take 2");
}

}  // namespace
