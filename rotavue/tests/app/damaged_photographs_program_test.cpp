// Photographs of a few kilobytes whose structure claims far more than the file holds (a PNG chunk
// of 1.6 GB, pixels that no data of the file could fill, TIFF strips and tiles beyond its end),
// handed to the real program: each is named as damaged, within a series and as the first
// photograph, the others are exported (a preview and a full size each), and the program's memory
// follows the files' sizes, not what they claim (its peak, VmHWM, stays far below what a decoder
// that believed them would fill).
#include "fixtures.h"
#include "remote_program.h"

#include <QDir>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

using app_test::program_timeout_ms;

struct damaged_kind {
    const char* name;
    const char* file;
    std::function<fixtures::bytes()> make;
};

void PrintTo(const damaged_kind& kind, std::ostream* out) {
    *out << kind.name;
}

// About 1.6 GB claimed by each; the program holds some 100 to 300 MB with a few small photographs
// (more in the sanitizer build).
constexpr long memory_bound_mb = 800;

class damaged_photographs : public ::testing::TestWithParam<damaged_kind> {
protected:
    app_test::program_home home;
    std::unique_ptr<app_test::rotavue_process> program;
    app_test::remote_test_client controller;
};

TEST_P(damaged_photographs, are_named_as_damaged_and_dont_set_the_programs_memory) {
    const damaged_kind& kind = GetParam();
    home.make_photos(2);
    const QString damaged = home.path("photos/") + kind.file;
    fixtures::write_file(damaged, kind.make());
    const auto names_it = [&damaged](const QVariantMap& answer) {
        const QString message = answer.value("Message").toString();
        return answer.value("Result").toString() == "error" && message.contains(damaged) && message.contains("damaged");
    };

    // Within a series: the others are exported.
    const QVariantMap answer =
        app_test::start_and_export(home, program, controller, {home.path("photos/01.jpg"), damaged, home.path("photos/02.jpg")});
    EXPECT_TRUE(names_it(answer)) << answer.value("Message").toString().toStdString() << "\n" << program->output();
    const QStringList pictures = QDir(home.path("www/shoe")).entryList({"*.jpg"});
    EXPECT_EQ(pictures.size(), 4) << pictures.join(", ").toStdString();
    for (const QString& picture : pictures)
        EXPECT_TRUE(export_fixtures::is_whole_picture(home.path("www/shoe/") + picture)) << picture.toStdString();

    // As the first photograph, the one the sizes are measured from.
    controller.send("DoAction", {{"Name", "Reset"}});
    controller.ask_export({damaged}, home.path("www"), "alone");
    ASSERT_TRUE(controller.wait_for_messages(2, program_timeout_ms)) << program->output();
    EXPECT_TRUE(names_it(controller.received.back().args))
        << controller.received.back().args.value("Message").toString().toStdString();

    ASSERT_TRUE(program->running());
    const long peak = program->peak_memory_mb();
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, memory_bound_mb) << "MB at the most";
}

INSTANTIATE_TEST_SUITE_P(
    kinds, damaged_photographs,
    ::testing::Values(
        damaged_kind{"png_text_chunk", "text.png",
                     [] { return fixtures::png_with_chunk_claiming("tEXt", 1'600'000'000, 16384); }},
        damaged_kind{"png_pixels", "pixels.png", [] { return fixtures::png_claiming_pixels(20000, 20000); }},
        damaged_kind{"jpeg_pixels", "pixels.jpg", [] { return fixtures::jpeg_claiming_pixels(20000, 20000); }},
        damaged_kind{"tiff_strips", "strips.tif", [] { return fixtures::tiff_claiming_pixels(20000, 20000, false); }},
        damaged_kind{"tiff_tiles", "tiles.tif", [] { return fixtures::tiff_claiming_pixels(20000, 20000, true); }}),
    [](const ::testing::TestParamInfo<damaged_kind>& info) { return info.param.name; });

}  // namespace
