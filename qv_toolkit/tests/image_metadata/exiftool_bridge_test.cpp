// The ExifTool bridge with the real ExifTool: reading, writing, failures reported, and text from
// outside that must never become arguments of its own.
#include "fixtures.h"
#include "metadata_fixtures.h"

#include <qv/exiftool.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using metadata_fixtures::exiftool_cli;
using metadata_fixtures::set_tags;
using metadata_fixtures::tag_of;

void write_jpeg(const QString& path) {
    const qv::freeimage_bitmap dib = fixtures::rgb24(8, 6, [](int x, int y) { return std::uint32_t(x * 30 + y); });
    fixtures::save(dib.get(), FIF_JPEG, path, 90);
}

class exiftool_bridge : public testing::Test {
protected:
    fixtures::scratch dir;
    qv::exiftool bridge;
};

TEST_F(exiftool_bridge, reads_every_tag_into_the_map) {
    const QString photo = dir.path("photo.jpg");
    write_jpeg(photo);
    set_tags(photo, {"-Artist=J\xC3\xBCrgen \xC3\x9C", "-ImageDescription=x=1&y=2", "-Orientation=Rotate 90 CW",
                     "-Copyright=ends with {ready}"});

    const qv::metadata_map tags = bridge.read_exif_data(photo);
    EXPECT_EQ(tags.at("Artist"), "J\xC3\xBCrgen \xC3\x9C");
    EXPECT_EQ(tags.at("ImageDescription"), "x=1&y=2");
    EXPECT_EQ(tags.at("Orientation"), "Rotate 90 CW");
    EXPECT_EQ(tags.at("Copyright"), "ends with {ready}");
    EXPECT_EQ(tags.at("FileName"), "photo.jpg");
    EXPECT_EQ(tags.at("ImageWidth"), "8");
    for (const auto& [name, value] : tags)
        EXPECT_EQ(name.find("ready"), std::string::npos) << name;

    const qv::metadata_map grouped = bridge.read_exif_data(photo, true);
    EXPECT_EQ(grouped.at("IFD0:Artist"), "J\xC3\xBCrgen \xC3\x9C");
}

TEST_F(exiftool_bridge, a_missing_file_gives_an_empty_map) {
    EXPECT_TRUE(bridge.read_exif_data(dir.path("missing.jpg")).empty());
    // The bridge goes on working after the error.
    const QString photo = dir.path("photo.jpg");
    write_jpeg(photo);
    EXPECT_EQ(bridge.read_exif_data(photo).at("FileName"), "photo.jpg");
}

TEST_F(exiftool_bridge, writes_tags_in_place_without_a_backup) {
    const QString photo = dir.path("photo.jpg");
    write_jpeg(photo);
    const qv::metadata_map tags = {{"Artist", "Zo\xC3\xAB"},
                                   {"ImageDescription", "a=b=c"},
                                   {"UserComment", "100% $5 @home"},
                                   {"XPComment", "line one\nline two"},
                                   {"Orientation#", "6"}};
    ASSERT_TRUE(bridge.write_exif_data(photo, tags));

    EXPECT_EQ(tag_of(photo, "Artist"), "Zo\xC3\xAB");
    EXPECT_EQ(tag_of(photo, "ImageDescription"), "a=b=c");
    EXPECT_EQ(tag_of(photo, "UserComment"), "100% $5 @home");
    EXPECT_EQ(exiftool_cli({"-b", "-XPComment", photo}), "line one\nline two");
    EXPECT_EQ(tag_of(photo, "Orientation"), "Rotate 90 CW");
    EXPECT_FALSE(QFile::exists(photo + "_original"));
    EXPECT_EQ(QDir(dir.path(".")).entryList(QDir::Files), QStringList{"photo.jpg"});
}

TEST_F(exiftool_bridge, reports_a_write_that_failed) {
    const QString broken = dir.path("broken.jpg");
    fixtures::write_file(broken, std::string("not a JPEG at all"));
    EXPECT_FALSE(bridge.write_exif_data(broken, {{"Artist", "x"}}));
    EXPECT_FALSE(bridge.write_exif_data(dir.path("missing.jpg"), {{"Artist", "x"}}));
    EXPECT_FALSE(bridge.execute_raw_command(broken, "-Artist=x\n"));

    // Names that ExifTool would read as something else are refused; the rest is written.
    const QString photo = dir.path("photo.jpg");
    write_jpeg(photo);
    EXPECT_FALSE(bridge.write_exif_data(photo, {{"Artist", "kept"}, {"Copyright<", "/etc/passwd"}}));
    EXPECT_EQ(tag_of(photo, "Artist"), "kept");
    EXPECT_EQ(tag_of(photo, "Copyright"), "");
    EXPECT_FALSE(bridge.execute_raw_command(photo, "-Artist=x\n-if\n1\n"));
    EXPECT_EQ(tag_of(photo, "Artist"), "kept");
}

TEST_F(exiftool_bridge, reports_a_folder_it_may_not_write_in) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    const QString folder = dir.path("locked");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString photo = folder + "/photo.jpg";
    write_jpeg(photo);
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    EXPECT_FALSE(bridge.write_exif_data(photo, {{"Artist", "x"}}));
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(exiftool_bridge, reports_a_full_disk_and_leaves_the_file_as_it_was) {
    const QString photo = dir.path("photo.jpg");
    write_jpeg(photo);
    set_tags(photo, {"-Artist=Before"});
    // The child may write no more than 100 bytes a file: the disk is full for it. With the
    // signal ignored (as the child inherits it), its writes fail instead of ending it.
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &previous);
    qv::exiftool cramped;
    ::sigaction(SIGXFSZ, &previous, nullptr);
    const rlimit hundred_bytes{100, 100};
    ASSERT_EQ(::prlimit(pid_t(cramped.child_pid()), RLIMIT_FSIZE, &hundred_bytes, nullptr), 0);

    EXPECT_FALSE(cramped.write_exif_data(photo, {{"Artist", "After"}}));
    EXPECT_EQ(tag_of(photo, "Artist"), "Before");
}

TEST_F(exiftool_bridge, binary_placeholders_are_never_written_as_text) {
    const QString photo = dir.path("photo.jpg");
    write_jpeg(photo);
    EXPECT_TRUE(bridge.write_exif_data(photo, {{"Artist", "A"},
                                              {"ThumbnailImage", "(Binary data 5120 bytes, use -b option to extract)"}}));
    EXPECT_EQ(tag_of(photo, "Artist"), "A");
    EXPECT_EQ(tag_of(photo, "ThumbnailImage"), "");
}

TEST_F(exiftool_bridge, answers_never_shift_between_files) {
    // Values that look like ready markers, and one file read after another many times over.
    const QString a = dir.path("a.jpg");
    const QString b = dir.path("b.jpg");
    write_jpeg(a);
    write_jpeg(b);
    set_tags(a, {"-Artist=A", "-Copyright={ready}", "-ImageDescription={ready2}"});
    set_tags(b, {"-Artist=B", "-Copyright={ready3}"});
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(bridge.read_exif_data(a).at("Artist"), "A");
        EXPECT_EQ(bridge.read_exif_data(b).at("Artist"), "B");
    }
}

TEST_F(exiftool_bridge, serves_several_threads_one_request_at_a_time) {
    std::vector<QString> photos;
    for (int i = 0; i < 4; ++i) {
        photos.push_back(dir.path(QStringLiteral("p%1.jpg").arg(i)));
        write_jpeg(photos.back());
        set_tags(photos.back(), {QStringLiteral("-Artist=%1").arg(i)});
    }
    std::vector<int> wrong(photos.size(), 0);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < photos.size(); ++i)
        threads.emplace_back([&, i] {
            for (int round = 0; round < 5; ++round) {
                const qv::metadata_map tags = bridge.read_exif_data(photos[i]);
                const auto artist = tags.find("Artist");
                wrong[i] += artist == tags.end() || artist->second != std::to_string(i);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<int>(photos.size(), 0));
}

TEST_F(exiftool_bridge, a_relative_path_is_made_absolute) {
    const QString photo = dir.path("-if");  // read as an option if it were passed as it stands
    write_jpeg(photo);
    const QString old = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path(".")));
    const qv::metadata_map tags = bridge.read_exif_data("-if");
    QDir::setCurrent(old);
    EXPECT_EQ(tags.count("FileName") ? tags.at("FileName") : "", "-if");
}

// A file whose name carries line feeds and ExifTool options, next to an ordinary file that the
// injected lines name: nothing may run, and the ordinary file is neither read nor written.
class exiftool_injection : public exiftool_bridge {
protected:
    void SetUp() override {
        old_folder = QDir::currentPath();
        // The injected lines name files relative to the folder ExifTool runs in.
        ASSERT_TRUE(QDir::setCurrent(dir.path(".")));
        other = dir.path("other.jpg");
        write_jpeg(other);
        set_tags(other, {"-Artist=Other"});
        evil = dir.path("x\n-if\nopen(F,'>pwned') or 1\nother.jpg");
        write_jpeg(evil);
        set_tags(evil, {"-Artist=Evil"});
        marker = dir.path("pwned");
    }
    void TearDown() override { QDir::setCurrent(old_folder); }

    QString old_folder, other, evil, marker;
};

TEST_F(exiftool_injection, the_fixture_runs_code_when_the_name_is_passed_as_lines) {
    // Proves the fixture: the same name as plain argument lines makes ExifTool run the code.
    QProcess raw;
    raw.setWorkingDirectory(dir.path("."));
    raw.start("perl", {metadata_fixtures::exiftool_script(), "-@", "-"});
    raw.write((evil + "\n").toUtf8());
    raw.closeWriteChannel();
    ASSERT_TRUE(raw.waitForFinished(30000));
    EXPECT_TRUE(QFile::exists(marker));
    EXPECT_NE(raw.readAllStandardOutput().indexOf("Other"), -1);
}

TEST_F(exiftool_injection, a_name_with_line_feeds_stays_one_argument) {
    qv::exiftool bridge_here;  // started in the folder the injected lines point into
    const qv::metadata_map tags = bridge_here.read_exif_data(evil);
    EXPECT_EQ(tags.count("Artist") ? tags.at("Artist") : "", "Evil");
    EXPECT_FALSE(QFile::exists(marker));

    EXPECT_TRUE(bridge_here.write_exif_data(evil, {{"Copyright", "mine\n-Artist=Changed\nother.jpg"}}));
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_EQ(tag_of(other, "Artist"), "Other");
    EXPECT_EQ(tag_of(other, "Copyright"), "");
    EXPECT_EQ(exiftool_cli({"-b", "-Copyright", evil}), "mine\n-Artist=Changed\nother.jpg");
}

TEST_F(exiftool_injection, what_cant_be_escaped_is_refused) {
    qv::exiftool bridge_here;
    const QString dollar = dir.path("y\n-if\n$Artist\nother.jpg");
    write_jpeg(dollar);
    EXPECT_TRUE(bridge_here.read_exif_data(dollar).empty());
    EXPECT_FALSE(bridge_here.write_exif_data(other, {{"Copyright", "a\n$b"}}));
    EXPECT_EQ(tag_of(other, "Copyright"), "");
    EXPECT_FALSE(QFile::exists(marker));
}

}  // namespace
