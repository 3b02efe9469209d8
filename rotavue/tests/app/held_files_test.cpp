// The real program exporting while other programs hold the files it reads open for writing, pause
// half way with them open, write them block by block with an open and a close for each block, or
// write them through a shared mapping: whatever an export answers "ok" is one whole version of
// each source; a file that is not, or that was left out, is named in an "error". Files held open
// for writing are named, not read, and one export waits for them only a couple of seconds in all.
#include "fixtures.h"
#include "rewritten_exports.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using app_test::exports_while_rewritten;
using app_test::held_for_writing;
using app_test::photographs_in_a_row;
using app_test::published_file;
using app_test::rewrite_style;
using export_fixtures::file_bytes;

// A writer that has the files open is seen only where the program takes read leases (the local
// file systems that keep them for every writer).
class exports_where_writers_are_seen : public exports_while_rewritten {
protected:
    void SetUp() override {
        if (!fixtures::read_leases_taken_in(home.path("photos")))
            GTEST_SKIP() << "no read lease is taken on this file system: a writer that has a file open is not seen";
    }
};

TEST_F(exports_where_writers_are_seen, a_writer_that_pauses_half_way_with_the_file_open_gets_no_copy_published_torn) {
    judge_small_copies_while_rewritten("paused half way, copied", rewrite_style::paused_half_way, 8);
}

// Photographs larger than the preview box are saved again: their versions have the same pixels
// and a long comment of their own, which the pictures carry. A writer that pauses in the middle
// of the comment leaves half of one and half of the other there.
TEST_F(exports_where_writers_are_seen, a_writer_that_pauses_half_way_with_the_file_open_gets_no_picture_published_torn) {
    start(0);
    std::array<std::string, 2> comments = {std::string(20000, 'A'), std::string(20000, 'B')};
    auto pictures = photographs_in_a_row(home, home.path("studio/"), 2, [&](const QString& path, int i) {
        export_fixtures::write_tagged_jpeg(path, {800, 500}, QColor::fromHsv(i * 90, 180, 200));
        std::array<QByteArray, 2> versions;
        for (std::size_t v = 0; v < 2; ++v) {
            export_fixtures::set_text_tags(path, {{"UserComment", comments[v]}});
            versions[v] = file_bytes(path);
        }
        return versions;
    });
    ASSERT_EQ(pictures[0].versions[0].size(), pictures[0].versions[1].size());
    for (published_file& picture : pictures)
        picture.whole_version = [comments](const published_file& file) {
            const std::string comment = export_fixtures::text_tags_of(file.published, {"UserComment"})["UserComment"];
            return comment == comments[0] || comment == comments[1];
        };
    load_and_export_at_rest({home.path("studio/")});
    for (const published_file& picture : pictures)
        EXPECT_TRUE(picture.whole_version(picture)) << picture.published.toStdString() << " carries no comment";
    judge_exports_while_rewritten("paused half way, saved again", rewrite_style::paused_half_way, pictures, 6);
}

TEST_F(exports_while_rewritten, a_writer_that_opens_and_closes_the_file_for_each_block_gets_nothing_published_torn) {
    judge_small_copies_while_rewritten("block by block", rewrite_style::blocks_each_opened, 8);
}

TEST_F(exports_where_writers_are_seen, a_writer_through_a_shared_mapping_gets_no_photograph_published_torn) {
    judge_small_copies_while_rewritten("through a shared mapping", rewrite_style::through_shared_mapping, 6);
}

TEST_F(exports_where_writers_are_seen, a_writer_through_a_shared_mapping_gets_no_icon_published_torn) {
    const std::vector<published_file> copies = start_with_a_buttons_folder();
    ASSERT_FALSE(HasFailure());
    judge_exports_while_rewritten("icons through a shared mapping", rewrite_style::through_shared_mapping, copies, 6);
}

// A program that keeps the photographs open for writing, unchanged: nothing tells it from one that
// paused in the middle of them. Each is named; none is published.
TEST_F(exports_where_writers_are_seen, photographs_held_open_for_writing_are_named_and_none_is_published) {
    start(0);
    const auto files = photographs_in_a_row(home, home.path("held/"), 36, [](const QString& path, int i) {
        export_fixtures::write_tagged_jpeg(path, {160, 120}, QColor::fromHsv(i * 10, 180, 200));
        const QByteArray bytes = file_bytes(path);
        return std::array<QByteArray, 2>{bytes, bytes};
    });
    const held_for_writing held(files);
    ASSERT_TRUE(held.holding());
    controller.send("LoadFiles", {{"Files", QStringList{home.path("held/")}}});
    const QVariantMap answer = export_anew();
    EXPECT_EQ(answer.value("Result").toString(), "error");
    const QString message = answer.value("Message").toString();
    for (const QString& photograph : held.paths())
        EXPECT_TRUE(message.contains(photograph + " ")) << photograph.toStdString() << " is not named in: " << message.toStdString();
    for (const published_file& file : files)
        EXPECT_FALSE(QFileInfo::exists(file.published)) << file.published.toStdString();
    EXPECT_TRUE(program->running());
}

// Photographs that a tethering program wrote a moment ago, and left: exported as they are, once
// they have stood unchanged for the time that tells.
TEST_F(exports_while_rewritten, photographs_written_a_moment_before_are_exported_whole) {
    start(0);
    const auto copies = small_copied_photographs(home.path("tethered/"));
    controller.send("LoadFiles", {{"Files", QStringList{home.path("tethered/")}}});
    for (std::size_t i = 0; i < copies.size(); i += 2) {  // written again, as they are, right now
        QFile photograph(copies[i].source);
        ASSERT_TRUE(photograph.open(QIODevice::WriteOnly));
        ASSERT_EQ(photograph.write(copies[i].versions[0]), copies[i].versions[0].size());
    }
    const QVariantMap answer = export_anew();
    EXPECT_EQ(answer.value("Result").toString(), "ok") << answer.value("Message").toString().toStdString();
    for (const published_file& copy : copies) {
        EXPECT_EQ(file_bytes(copy.published), copy.versions[0]) << copy.published.toStdString();
    }
}

}  // namespace
