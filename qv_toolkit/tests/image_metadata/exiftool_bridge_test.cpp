// The ExifTool bridge with the real ExifTool: reading, writing, failures reported, and text from
// outside that must never become arguments of its own.
#include "fixtures.h"
#include "metadata_fixtures.h"

#include <qv/image/exiftool.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <pwd.h>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using metadata_fixtures::exiftool_cli;
using metadata_fixtures::set_tags;
using metadata_fixtures::tag_of;

// An 8x6 picture saved at quality 90; the width is checked as "8" when tags are read.
void write_jpeg(const QString& path) {
    const qv::freeimage_bitmap dib = fixtures::rgb24(8, 6, [](int x, int y) { return std::uint32_t(x * 30 + y); });
    fixtures::save(dib.get(), FIF_JPEG, path, 90);
}

// Each test gets a fresh scratch folder and a bridge from the default constructor.
class exiftool_bridge : public testing::Test {
protected:
    fixtures::scratch dir;
    qv::exiftool bridge;
};

TEST_F(exiftool_bridge, reads_every_tag_into_the_map) {
    const QString photo = dir.path("photo.jpg");
    write_jpeg(photo);
    // The values hold UTF-8, '=' and '&' signs, and text that looks like a ready marker, and each
    // must come back whole.
    set_tags(photo, {"-Artist=J\xC3\xBCrgen \xC3\x9C", "-ImageDescription=x=1&y=2", "-Orientation=Rotate 90 CW",
                     "-Copyright=ends with {ready}"});

    const qv::metadata_map tags = bridge.read_exif_data(photo);
    EXPECT_EQ(tags.at("Artist"), "J\xC3\xBCrgen \xC3\x9C");
    EXPECT_EQ(tags.at("ImageDescription"), "x=1&y=2");
    EXPECT_EQ(tags.at("Orientation"), "Rotate 90 CW");
    EXPECT_EQ(tags.at("Copyright"), "ends with {ready}");
    // Tags ExifTool works out from the file itself, such as the name and width, come back along
    // with the stored ones.
    EXPECT_EQ(tags.at("FileName"), "photo.jpg");
    EXPECT_EQ(tags.at("ImageWidth"), "8");
    // No tag name may contain "ready", so the bridge's own marker line never ends up in the map.
    for (const auto& [name, value] : tags)
        EXPECT_EQ(name.find("ready"), std::string::npos) << name;

    // With the second argument true, names carry their group, here "IFD0:".
    const qv::metadata_map grouped = bridge.read_exif_data(photo, true);
    EXPECT_EQ(grouped.at("IFD0:Artist"), "J\xC3\xBCrgen \xC3\x9C");
}

TEST_F(exiftool_bridge, a_missing_file_gives_an_empty_map) {
    // A missing file yields an empty map rather than an error.
    EXPECT_TRUE(bridge.read_exif_data(dir.path("missing.jpg")).empty());
    // The bridge goes on working after the error.
    const QString photo = dir.path("photo.jpg");
    write_jpeg(photo);
    EXPECT_EQ(bridge.read_exif_data(photo).at("FileName"), "photo.jpg");
}

TEST_F(exiftool_bridge, writes_tags_in_place_without_a_backup) {
    const QString photo = dir.path("photo.jpg");
    write_jpeg(photo);
    // "Orientation#" writes the number 6, which reads back as "Rotate 90 CW". The XPComment line
    // feed is checked with -b so the raw bytes are compared.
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
    // Neither a backup copy nor a temporary file may remain beside the photo.
    EXPECT_FALSE(QFile::exists(photo + "_original"));
    EXPECT_EQ(QDir(dir.path(".")).entryList(QDir::Files), QStringList{"photo.jpg"});
}

// The map holds values C-escaped, each one line; a write undoes the escape.
TEST_F(exiftool_bridge, control_characters_and_backslashes_are_read_escaped_and_written_back_as_they_were) {
    const QString source = dir.path("source.jpg");
    const QString copy = dir.path("copy.jpg");
    write_jpeg(source);
    write_jpeg(copy);
    set_tags(source, {"-UserComment=Studio North\nask studio@example.com", "-Copyright=C:\\new\ttab\x07"});

    const qv::metadata_map tags = bridge.read_exif_data(source);
    // When read, a line feed turns into "\n", a backslash is doubled, a tab becomes "\t" and BEL
    // becomes "\x07", so each value stays on one line.
    EXPECT_EQ(tags.at("UserComment"), "Studio North\\nask studio@example.com");
    EXPECT_EQ(tags.at("Copyright"), "C:\\\\new\\ttab\\x07");
    // Writing the escaped values back restores the original bytes. The Artist row shows that
    // escapes written by hand are decoded too: "\x41" becomes 'A'.
    ASSERT_TRUE(bridge.write_exif_data(copy, {{"UserComment", tags.at("UserComment")},
                                             {"Copyright", tags.at("Copyright")},
                                             {"Artist", "a\\tb \\x41"}}));
    EXPECT_EQ(exiftool_cli({"-b", "-UserComment", copy}), "Studio North\nask studio@example.com");
    EXPECT_EQ(exiftool_cli({"-b", "-Copyright", copy}), "C:\\new\ttab\x07");
    EXPECT_EQ(exiftool_cli({"-b", "-Artist", copy}), "a\tb A");
}

TEST_F(exiftool_bridge, reports_a_write_that_failed) {
    const QString broken = dir.path("broken.jpg");
    // A file that isn't a JPEG can't take tags, so the write must report false.
    fixtures::write_file(broken, std::string("not a JPEG at all"));
    EXPECT_FALSE(bridge.write_exif_data(broken, {{"Artist", "x"}}));
    EXPECT_FALSE(bridge.write_exif_data(dir.path("missing.jpg"), {{"Artist", "x"}}));
    // The raw command fails the same way as the mapped write.
    EXPECT_FALSE(bridge.execute_raw_command(broken, "-Artist=x\n"));

    // Names that ExifTool would read as something else are refused; the rest is written.
    const QString photo = dir.path("photo.jpg");
    write_jpeg(photo);
    EXPECT_FALSE(bridge.write_exif_data(photo, {{"Artist", "kept"}, {"Copyright<", "/etc/passwd"}}));
    EXPECT_EQ(tag_of(photo, "Artist"), "kept");
    EXPECT_EQ(tag_of(photo, "Copyright"), "");
    // A raw command carrying a "-if" line is refused whole: Artist keeps its value.
    EXPECT_FALSE(bridge.execute_raw_command(photo, "-Artist=x\n-if\n1\n"));
    EXPECT_EQ(tag_of(photo, "Artist"), "kept");
}

// A photo its writer may change in a folder it may not write in: ExifTool's temporary file
// can't be made beside it. Root may write anywhere, so under root ExifTool runs as "nobody",
// the photos belong to nobody, and only the second folder is nobody's too.
class exiftool_folder_rights : public exiftool_bridge {
protected:
    // Both folders get a photo tagged "Before". As a normal user, the locked folder loses its
    // owner's write right, so no new file can be made in it while the photo inside stays writable.
    void SetUp() override {
        writable = dir.path("writable");
        locked = dir.path("locked");
        ASSERT_TRUE(QDir().mkdir(writable));
        ASSERT_TRUE(QDir().mkdir(locked));
        for (const QString& folder : {writable, locked}) {
            write_jpeg(folder + "/photo.jpg");
            set_tags(folder + "/photo.jpg", {"-Artist=Before"});
        }
        if (::geteuid() == 0)
            run_exiftool_as_nobody();
        else
            ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
    }
    // Gives the owner back write rights on the locked folder, which SetUp took away outside root.
    void TearDown() override {
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void run_exiftool_as_nobody() {
        const passwd* nobody = ::getpwnam("nobody");
        const QString setpriv = QStandardPaths::findExecutable("setpriv");
        const QString perl = QStandardPaths::findExecutable("perl");
        // GTEST_SKIP returns only from this helper; SetUp then ends and the test body is skipped.
        if (nobody == nullptr || setpriv.isEmpty() || perl.isEmpty())
            GTEST_SKIP() << "under root this needs the user \"nobody\" and setpriv";
        const QFile::Permissions everyone_reads = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                  QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                  QFile::ExeOther;
        // The scratch folder and the locked folder must be readable and traversable by nobody. The
        // locked folder stays root's, so nobody can't create files in it.
        ASSERT_TRUE(QFile::setPermissions(dir.path("."), everyone_reads));
        ASSERT_TRUE(QFile::setPermissions(locked, everyone_reads));
        // The writable folder and both photos belong to nobody. Only the locked folder itself does
        // not.
        for (const QString& path : {writable, writable + "/photo.jpg", locked + "/photo.jpg"})
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), nobody->pw_uid, nobody->pw_gid), 0);

        // The bridge runs its "perl", which becomes nobody and runs the real one.
        const QString wrapper = dir.path("perl-as-nobody");
        // The wrapper uses setpriv to switch to nobody's user and group ids and drop extra groups.
        // It then execs the real perl with every argument it was given.
        fixtures::write_file(wrapper, QStringLiteral("#!/bin/sh\nexec %1 --reuid=%2 --regid=%3 --clear-groups -- %4 \"$@\"\n")
                                          .arg(setpriv)
                                          .arg(nobody->pw_uid)
                                          .arg(nobody->pw_gid)
                                          .arg(perl)
                                          .toStdString());
        ASSERT_TRUE(QFile::setPermissions(wrapper, QFile::ReadOwner | QFile::ExeOwner));
        // A second bridge is built whose options point "perl" at the wrapper, so its ExifTool runs
        // as nobody.
        qv::exiftool::options settings = qv::exiftool::default_options();
        settings.perl = wrapper;
        as_nobody = std::make_unique<qv::exiftool>(settings);
        ASSERT_TRUE(as_nobody->started());
    }

    // Uses the nobody bridge when SetUp made one (under root), and the fixture's bridge otherwise.
    qv::exiftool& writer() { return as_nobody ? *as_nobody : bridge; }

    QString writable, locked;
    std::unique_ptr<qv::exiftool> as_nobody;
};

TEST_F(exiftool_folder_rights, reports_a_folder_it_may_not_write_in) {
    EXPECT_TRUE(writer().write_exif_data(writable + "/photo.jpg", {{"Artist", "After"}}));
    EXPECT_EQ(tag_of(writable + "/photo.jpg", "Artist"), "After");

    EXPECT_FALSE(writer().write_exif_data(locked + "/photo.jpg", {{"Artist", "After"}}));
    EXPECT_EQ(tag_of(locked + "/photo.jpg", "Artist"), "Before");
    // The failed write leaves no temporary file in the locked folder.
    EXPECT_EQ(QDir(locked).entryList(QDir::Files), QStringList{"photo.jpg"});
}

TEST_F(exiftool_bridge, reports_a_full_disk_and_leaves_the_file_as_it_was) {
    const QString photo = dir.path("photo.jpg");
    write_jpeg(photo);
    set_tags(photo, {"-Artist=Before"});
    // The child may write no more than 100 bytes a file: the disk is full for it. With the
    // signal ignored (as the child inherits it), its writes fail instead of ending it.
    struct sigaction ignore {}, previous {};
    // SIGXFSZ is ignored only while the child is started, then restored. An ignored signal stays
    // ignored across exec, so the child keeps it and the test process does not.
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &previous);
    qv::exiftool cramped;
    ::sigaction(SIGXFSZ, &previous, nullptr);
    const rlimit hundred_bytes{100, 100};
    // The 100-byte file size limit is set on the running child by pid. Its writes past that size
    // then fail instead of killing it.
    ASSERT_EQ(::prlimit(pid_t(cramped.child_pid()), RLIMIT_FSIZE, &hundred_bytes, nullptr), 0);

    EXPECT_FALSE(cramped.write_exif_data(photo, {{"Artist", "After"}}));
    // The failed write leaves the earlier value in place.
    EXPECT_EQ(tag_of(photo, "Artist"), "Before");
}

TEST_F(exiftool_bridge, prepares_its_writer_without_a_trace) {
    const QString photo = dir.path("photo.jpg");
    write_jpeg(photo);
    set_tags(photo, {"-Artist=Before", "-Copyright=Quorvane"});
    // Stdout is captured across a read and a write. Any output from the bridge's preparation of
    // its writer would show up in "printed".
    testing::internal::CaptureStdout();
    const qv::metadata_map tags = bridge.read_exif_data(photo);
    const bool written = bridge.write_exif_data(photo, {{"Artist", "After"}});
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(tags.at("Artist"), "Before");
    EXPECT_TRUE(written);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(tag_of(photo, "Artist"), "After");
    // Tags that were not part of the write keep their values, and no extra files are left beside
    // the photo.
    EXPECT_EQ(tag_of(photo, "Copyright"), "Quorvane");
    EXPECT_EQ(QDir(dir.path(".")).entryList(QDir::Files), QStringList{"photo.jpg"});
}

// A PNG's texts under keywords of their own are tags ExifTool reads but can't write: the writer's
// preparation finds so, and they are not sent again (a text may take megabytes). Those it can
// write are written.
TEST_F(exiftool_bridge, names_it_knows_no_tag_of_are_not_sent_to_be_written) {
    const QString png = dir.path("texts.png");
    const QString photo = dir.path("photo.jpg");
    fixtures::write_file(png, fixtures::with_compressed_texts(fixtures::png_with_compressed_texts(2, 1000), 1, 100, "Description"));
    write_jpeg(photo);
    testing::internal::CaptureStdout();
    const qv::metadata_map tags = bridge.read_exif_data(png);
    // The PNG's tags go through remove_nonwriteable_tags before the write. The "is not defined"
    // check shows that the undefined Comment names were not sent, yet Description still arrives
    // with its 100 characters.
    const bool written = bridge.write_exif_data(photo, qv::exiftool::remove_nonwriteable_tags(tags, false));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(tags.at("Comment1"), std::string(1000, 'a'));
    EXPECT_TRUE(written);
    EXPECT_EQ(printed.find("is not defined"), std::string::npos) << printed;
    EXPECT_EQ(tag_of(photo, "Description"), std::string(100, 'a'));
}

// Asked for some tags, it reads those the file has, and nothing else.
TEST_F(exiftool_bridge, reads_only_the_tags_asked_for) {
    const QString photo = dir.path("photo.jpg");
    write_jpeg(photo);
    set_tags(photo, {"-Artist=A", "-Orientation=Rotate 90 CW", "-Copyright=C"});
    // ColorSpace is asked for but missing from the result, so only tags present in the file come
    // back.
    EXPECT_EQ(bridge.read_exif_data(photo, std::vector<std::string>{"Orientation", "Artist", "ColorSpace"}),
              (qv::metadata_map{{"Artist", "A"}, {"Orientation", "Rotate 90 CW"}}));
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
    // Alternating between the two files three times would expose an answer left over from the
    // previous request.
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
                // A missing or wrong Artist adds one to that thread's count.
                wrong[i] += artist == tags.end() || artist->second != std::to_string(i);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // Every thread must have read its own photo's Artist in all five rounds.
    EXPECT_EQ(wrong, std::vector<int>(photos.size(), 0));
}

TEST_F(exiftool_bridge, a_relative_path_is_made_absolute) {
    // The scratch file is named "-if", a name that would be taken as an option if passed as it
    // stands.
    const QString photo = dir.path("-if");  // read as an option if it were passed as it stands
    write_jpeg(photo);
    const QString old = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path(".")));
    const qv::metadata_map tags = bridge.read_exif_data("-if");
    // The working folder is restored before the checks, so a failed expectation can't leave it
    // changed.
    QDir::setCurrent(old);
    // count() guards the lookup, so a missing FileName fails the check instead of throwing.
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
        // The file name holds a "-if" condition that would create "pwned", followed by a line
        // naming other.jpg.
        evil = dir.path("x\n-if\nopen(F,'>pwned') or 1\nother.jpg");
        write_jpeg(evil);
        set_tags(evil, {"-Artist=Evil"});
        // "pwned" appears only if the injected condition runs.
        marker = dir.path("pwned");
    }
    void TearDown() override { QDir::setCurrent(old_folder); }

    QString old_folder, other, evil, marker;
};

TEST_F(exiftool_injection, the_fixture_runs_code_when_the_name_is_passed_as_lines) {
    // Proves the fixture: the same name as plain argument lines makes ExifTool run the code.
    QProcess raw;
    raw.setWorkingDirectory(dir.path("."));
    // Plain perl runs the ExifTool script, reading its arguments one per line from stdin ("-@ -")
    // in the scratch folder. It is not the bridge.
    raw.start("perl", {metadata_fixtures::exiftool_script(), "-@", "-"});
    raw.write((evil + "\n").toUtf8());
    raw.closeWriteChannel();
    // Waits up to 30 seconds for ExifTool to finish.
    ASSERT_TRUE(raw.waitForFinished(30000));
    EXPECT_TRUE(QFile::exists(marker));
    // The injected "other.jpg" line was read as a file of its own, whose Artist "Other" shows up
    // in the output.
    EXPECT_NE(raw.readAllStandardOutput().indexOf("Other"), -1);
}

TEST_F(exiftool_injection, a_name_with_line_feeds_stays_one_argument) {
    // This bridge is built after SetUp changed the working folder, so injected relative names
    // would reach other.jpg.
    qv::exiftool bridge_here;  // started in the folder the injected lines point into
    // The whole name stays one path: the evil file's own Artist comes back, and the condition
    // never runs.
    const qv::metadata_map tags = bridge_here.read_exif_data(evil);
    EXPECT_EQ(tags.count("Artist") ? tags.at("Artist") : "", "Evil");
    EXPECT_FALSE(QFile::exists(marker));

    EXPECT_TRUE(bridge_here.write_exif_data(evil, {{"Copyright", "mine\n-Artist=Changed\nother.jpg"}}));
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_EQ(tag_of(other, "Artist"), "Other");
    EXPECT_EQ(tag_of(other, "Copyright"), "");
    // Reading with -b shows the value stored with real line feeds.
    EXPECT_EQ(exiftool_cli({"-b", "-Copyright", evil}), "mine\n-Artist=Changed\nother.jpg");
}

TEST_F(exiftool_injection, what_cant_be_escaped_is_refused) {
    qv::exiftool bridge_here;
    // A line feed followed by '$' can't be escaped, so this name is refused and the read yields an
    // empty map.
    const QString dollar = dir.path("y\n-if\n$Artist\nother.jpg");
    write_jpeg(dollar);
    EXPECT_TRUE(bridge_here.read_exif_data(dollar).empty());
    EXPECT_FALSE(bridge_here.write_exif_data(other, {{"Copyright", "a\n$b"}}));
    EXPECT_EQ(tag_of(other, "Copyright"), "");
    EXPECT_FALSE(QFile::exists(marker));
}

}  // namespace
