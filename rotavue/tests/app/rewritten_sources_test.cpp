// The real program exporting, over and over, while another program rewrites the files it copies in
// place: its photographs, and the icons of its buttons folder. Whatever an export answers "ok" is
// one whole version of each source, byte for byte; a file that is not, or that was left out, is
// named in an "error".
#include "rewritten_exports.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using app_test::exports_while_rewritten;
using app_test::photograph_versions;
using app_test::photographs_in_a_row;
using app_test::program_timeout_ms;
using app_test::published_file;
using app_test::rewrite_style;
using export_fixtures::file_bytes;

const struct {
    const char* what;
    rewrite_style how;
} rewrite_styles[] = {{"truncated, then written in two halves", rewrite_style::truncated_then_halves},
                      {"one write from the start, not truncated", rewrite_style::one_write_from_start}};

// Grainy photographs smaller than the preview box (copied as they are), emptied and written again
// in halves: each is published as one whole version of its file, or named.
TEST_F(exports_while_rewritten, photographs_rewritten_in_place_during_exports_are_published_whole_or_named) {
    start(0);
    const auto copies = photographs_in_a_row(home, home.path("tethered/"), 4, [](const QString& path, int i) {
        std::array<QByteArray, 2> versions;
        for (int v = 0; v < 2; ++v) {  // grainy: slow to write
            export_fixtures::write_grainy_jpeg(path, {240, 180}, QColor::fromHsv(i * 80 + v * 40, 200, 200));
            versions[std::size_t(v)] = file_bytes(path);
        }
        return versions;
    });
    ask_export("tethered");
    ASSERT_TRUE(controller.wait_for_messages(1, program_timeout_ms)) << program->output();
    ASSERT_EQ(controller.received[0].args.value("Result"), "ok") << program->output();
    judge_exports_while_rewritten("grainy photographs", rewrite_style::truncated_then_halves, copies, 20);
}

// Photographs whose versions differ only in a tag and in the data after the picture's end: a
// read that mixes two versions, or stops in the tail, decodes whole all the same. Each of them is
// published as one whole version of its file, or named.
TEST_F(exports_while_rewritten, photographs_that_decode_whole_when_torn_are_published_as_one_version_or_named) {
    start(0);
    constexpr int photos = 6;
    int folder = 0;
    for (const auto& style : rewrite_styles) {
        SCOPED_TRACE(style.what);
        const QString tethered = home.path(QStringLiteral("tethered%1/").arg(folder++));
        const auto copies = photographs_in_a_row(home, tethered, photos, [](const QString& path, int i) {
            return photograph_versions(path, {280, 180}, QColor::fromHsv(i * 50, 180, 200), 2 << 20);
        });
        load_and_export_at_rest({tethered});
        judge_exports_while_rewritten(style.what, style.how, copies, 16);
    }
}

// The icons of the buttons folder the settings name, rewritten in place: each published icon is
// one whole version of the folder's, or named.
TEST_F(exports_while_rewritten, icons_of_the_buttons_folder_are_published_as_one_version_or_named) {
    const std::vector<published_file> copies = start_with_a_buttons_folder();
    ASSERT_FALSE(HasFailure());
    for (const auto& style : rewrite_styles) {
        SCOPED_TRACE(style.what);
        judge_exports_while_rewritten(style.what, style.how, copies, 15);
    }
}

}  // namespace
