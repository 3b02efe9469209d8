// Photographs in the codings whose greatest ratio is not known, as other tools write them, exported
// through the real program: TIFFs compressed with ZSTD, LZMA, WebP and JPEG, JPEGs coded
// arithmetically (sequential and progressive), and a scanned page in CCITT group 4. Each is a
// picture with real detail (noise over four colours, a gradient; lines of text-like marks on a
// page), so it is compressed as a photograph is, far less than a blank picture: none is taken
// for damaged, and every exported picture shows its photograph's colours. Product photographs of
// 6000 × 4000 on a pure white ground, which these codings compress far more than 1032 to 1, export
// as any photograph of that size does.
#include "coded_format_fixtures.h"
#include "fixtures.h"
#include "remote_program.h"
#include "shown_colours.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

namespace {

using app_test::near;
using app_test::rgba;
using app_test::shown_colours;

// Four quarters of these colours, each with noise of ±8 on every channel, and a gradient band
// across the middle.
const rgba quarter_colours[4] = {{224, 80, 32, 255}, {40, 170, 90, 255}, {40, 80, 200, 255}, {230, 200, 60, 255}};
const QPointF quarter_points[4] = {{0.25, 0.2}, {0.75, 0.2}, {0.25, 0.8}, {0.75, 0.8}};

QImage photograph(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    std::mt19937 noise(7);
    std::uniform_int_distribution<int> offset(-8, 8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool band = y > height * 2 / 5 && y < height * 3 / 5;
            const rgba& c = quarter_colours[(y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1)];
            const int shade = 255 * x / width;
            const auto channel = [&](int value) { return std::clamp((band ? shade : value) + offset(noise), 0, 255); };
            image.setPixel(x, y, qRgb(channel(c.red), channel(c.green), channel(c.blue)));
        }
    return image;
}

// A scanned page of 1 bit: lines of black marks of the height of letters on white, with a black
// bar across its lower part.
QImage scanned_page(int width, int height) {
    QImage page(width, height, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    std::mt19937 words(11);
    std::uniform_int_distribution<int> letters(2, 9), letter_width(10, 16);
    for (int line = height / 10; line < height / 2; line += 36) {
        int x = width / 10;
        while (x < width * 9 / 10) {
            const int count = letters(words);
            for (int i = 0; i < count && x < width * 9 / 10; ++i) {
                const int w = letter_width(words);
                painter.fillRect(x, line + (i % 3 == 0 ? 0 : 6), w - 3, i % 3 == 0 ? 24 : 18, Qt::black);
                x += w;
            }
            x += 18;  // between words
        }
    }
    painter.fillRect(0, height * 3 / 4, width, height / 10, Qt::black);
    painter.end();
    return page.convertToFormat(QImage::Format_Mono);
}

class rarer_codings : public ::testing::Test {
protected:
    // `paths` exported as JPEG, scaled to a preview and a full size both smaller than the
    // photographs; the answer is "ok", within `answer_timeout_ms`.
    void export_scaled(const QStringList& paths, int answer_timeout_ms = app_test::program_timeout_ms) {
        home.store_output_boxes(300, 600, true);
        const QVariantMap answer = app_test::start_and_export(home, program, controller, paths, {}, {}, answer_timeout_ms);
        EXPECT_EQ(answer.value("Result").toString(), "ok") << answer.value("Message").toString().toStdString() << "\n"
                                                            << program->output();
    }

    app_test::program_home home;
    std::unique_ptr<app_test::rotavue_process> program;
    app_test::remote_test_client controller;
};

TEST_F(rarer_codings, photographs_export_with_their_colours) {
    const QString source_png = home.path("source.png");
    const QString source_tif = home.path("source.tif");
    const QString source_ppm = home.path("source.ppm");
    ASSERT_TRUE(photograph(900, 600).save(source_png));
    app_test::convert({source_png, "-compress", "none", source_tif});
    app_test::convert({source_png, source_ppm});
    const QString page_pbm = home.path("page.pbm");
    const QString page_tif = home.path("page.tif");
    ASSERT_TRUE(scanned_page(1240, 1754).save(page_pbm));
    app_test::convert({page_pbm, "-compress", "none", page_tif});
    ASSERT_FALSE(HasFailure());

    const QString photos = home.path("photos/");
    struct coded {
        const char* file;
        QString program;
        QStringList arguments;  // the output at the end, or as standard output when `to_output`
        bool to_output = false;
    };
    const std::vector<coded> codings = {
        {"01 zstd.tif", "tiffcp", {"-c", "zstd", source_tif}},
        {"02 lzma.tif", "tiffcp", {"-c", "lzma", source_tif}},
        {"03 webp.tif", "tiffcp", {"-c", "webp", source_tif}},
        {"04 jpeg.tif", "tiffcp", {"-c", "jpeg", source_tif}},
        {"05 jpeg ycbcr.tif", "vips", {"tiffsave", source_tif}},  // with --compression below
        {"06 arithmetic.jpg", "cjpeg", {"-arithmetic", "-quality", "90", source_ppm}, true},
        {"07 arithmetic progressive.jpg", "cjpeg", {"-arithmetic", "-progressive", "-quality", "90", source_ppm}, true},
        {"08 group 4 page.tif", "tiffcp", {"-c", "g4", page_tif}},
    };
    QStringList paths;
    for (const coded& c : codings) {
        paths << photos + c.file;
        QStringList arguments = c.arguments;
        if (!c.to_output)
            arguments << paths.back();
        if (c.program == "vips")
            arguments << "--compression" << "jpeg";
        const std::optional<QByteArray> printed = fixtures::tool_output(c.program, arguments);
        if (printed && c.to_output)
            fixtures::write_file(paths.back(), printed->toStdString());
    }
    ASSERT_FALSE(HasFailure());

    export_scaled(paths);

    const rgba white = {255, 255, 255, 255}, black = {0, 0, 0, 255};
    for (int i = 0; i < paths.size(); ++i)
        for (const char* prefix : {"", "full_"}) {
            const QString picture = home.path(QStringLiteral("www/shoe/%1%2_%3.jpg").arg(prefix).arg(0).arg(i));
            const std::string name = QFileInfo(paths[i]).fileName().toStdString() + " as " + prefix + "picture";
            if (i + 1 == paths.size()) {  // the page
                const std::vector<rgba> shown = shown_colours(picture, {{{0.05, 0.05}}, {{0.5, 0.8}}});
                EXPECT_TRUE(near(shown[0], white, 8)) << name << ": margin shows " << shown[0];
                EXPECT_TRUE(near(shown[1], black, 8)) << name << ": bar shows " << shown[1];
                continue;
            }
            const std::vector<rgba> shown =
                shown_colours(picture, {{quarter_points[0]}, {quarter_points[1]}, {quarter_points[2]}, {quarter_points[3]}});
            for (int q = 0; q < 4; ++q)
                EXPECT_TRUE(near(shown[std::size_t(q)], quarter_colours[q], 16))
                    << name << " shows " << shown[std::size_t(q)] << " in quarter " << q;
        }
}

// Pictures of a camera's size in JPEG 2000 and OpenEXR, the smallest of their kind that the bound
// of codings without a known ratio refused as damaged while it counted 8 bytes a sample for
// OpenJPEG and a float bitmap for OpenEXR, against 1.28 GB: RGB in JPEG 2000 beyond 42.7 million
// pixels (8000 × 5300 exported, 8000 × 5400 was refused), RGB in OpenEXR beyond 106.7 million (so
// 8000 × 6000 exported, 12000 × 9000 was refused; RGBA, refused beyond 80 million, costs as much
// to decode).
constexpr int jpeg_2000_width = 8000, jpeg_2000_height = 5400;
constexpr int openexr_width = 12000, openexr_height = 9000;
// The most the program holds while it exports one of them: its decode, as the README gives it
// (15.1 bytes a pixel of RGB in JPEG 2000, 24 of RGB halves in OpenEXR), twice (the thumbnail
// strip may decode the same photograph on its own thread at the same time), beside the program's
// own 100 to 600 MB.
constexpr long jpeg_2000_peak_bound_mb = 2L * jpeg_2000_width * jpeg_2000_height * 151 / 10 / 1'000'000 + 600;
constexpr long openexr_peak_bound_mb = 2L * openexr_width * openexr_height * 24 / 1'000'000 + 600;
// Their export takes a minute or two on a loaded machine (the OpenEXR picture's 108 million
// pixels go through floats and 16 bits a channel, twice): the answer is waited for longer.
constexpr int heavy_export_timeout_ms = 240000;

// The object's colour at its top edge in a product photograph (fixtures::product_photograph); it
// darkens by 35 % toward its lower edge.
const rgba object_colour = {180, 110, 70, 255};

TEST_F(rarer_codings, product_photographs_on_white_export_as_photographs_do) {
    struct product {
        const char* file;
        double share;  // of the frame the object fills
        QStringList arguments;  // cjpeg's; none: a TIFF in WebP
    };
    const std::vector<product> products = {
        // 17 and 45 KB: 4300 and 1600 to 1; the TIFF 62 KB, 1170 to 1.
        {"01 arithmetic q70 5%.jpg", 0.05, {"-arithmetic", "-quality", "70"}},
        {"02 arithmetic q80 20%.jpg", 0.20, {"-arithmetic", "-quality", "80"}},
        {"03 webp 5%.tif", 0.05, {}},
    };
    QStringList paths;
    const QString source = home.path("product.ppm"), plain = home.path("product.tif");
    for (const product& p : products) {
        fixtures::write_file(source, fixtures::product_photograph(6000, 4000, p.share));
        paths << home.path("photos/") + p.file;
        if (!p.arguments.isEmpty()) {
            if (const std::optional<QByteArray> coded = fixtures::tool_output("cjpeg", p.arguments + QStringList{source}))
                fixtures::write_file(paths.back(), coded->toStdString());
        } else {
            fixtures::tool_output("ppm2tiff", {source, plain});
            fixtures::tool_output("tiffcp", {"-c", "webp", plain, paths.back()});
        }
    }
    QFile::remove(source);
    QFile::remove(plain);
    ASSERT_FALSE(HasFailure());

    export_scaled(paths);

    // In the object's middle row its colour is shaded by 17.5 %.
    const rgba middle = {int(object_colour.red * 0.825), int(object_colour.green * 0.825), int(object_colour.blue * 0.825), 255};
    const std::vector<app_test::looked_at> ground_and_object = {{{0.03, 0.03}}, {{0.5, 0.5}}};
    for (int i = 0; i < paths.size(); ++i) {
        for (const char* prefix : {"", "full_"}) {
            const QString picture = home.path(QStringLiteral("www/shoe/%1%2_%3.jpg").arg(prefix).arg(0).arg(i));
            const std::vector<rgba> shown = shown_colours(picture, ground_and_object);
            const std::string name = QFileInfo(paths[i]).fileName().toStdString() + " as " + prefix + "picture";
            EXPECT_TRUE(near(shown[0], {255, 255, 255, 255}, 3)) << name << ": the ground shows " << shown[0];
            EXPECT_TRUE(near(shown[1], middle, 12)) << name << ": the object shows " << shown[1] << ", not " << middle;
        }
    }
}

// Pictures of a camera's size in JPEG 2000 and OpenEXR, whose codings have no known greatest
// ratio: a product photograph on white coded by opj_compress at 200 to 1 and a flat OpenEXR
// picture in ZIP (some 710 KB) each export with their colours (qv_image_decode_peak_benchmark
// loads RGBA in JPEG 2000 tiles too), as the README says every picture of no more than 160
// million pixels does, whatever its ratio, and the program's memory stays within what their
// decodes take. Heavy (some 20 s of encoding for the JPEG 2000 file, gigabytes to decode; ctest
// runs them one at a time, each on two processors): left out of the sanitizer build, whose
// allocator would hold several times as much.
#if defined(__SANITIZE_ADDRESS__)
#define SKIP_UNDER_SANITIZER() GTEST_SKIP() << "gigabytes to decode: too heavy under the sanitizer"
#else
#define SKIP_UNDER_SANITIZER() (void)0
#endif

TEST_F(rarer_codings, jpeg_2000_picture_of_a_cameras_size_exports) {
    SKIP_UNDER_SANITIZER();
    const QString ppm = home.path("product.ppm");
    fixtures::write_file(ppm, fixtures::product_photograph(jpeg_2000_width, jpeg_2000_height, 0.2));
    const QString path = home.path("photos/r200.j2k");
    fixtures::tool_output("opj_compress", {"-i", ppm, "-o", path, "-r", "200", "-threads", "2"});
    QFile::remove(ppm);
    ASSERT_FALSE(HasFailure());

    export_scaled({path}, heavy_export_timeout_ms);
    EXPECT_LT(program->peak_memory_mb(), jpeg_2000_peak_bound_mb) << "MB at the most";
    const rgba middle = {int(object_colour.red * 0.825), int(object_colour.green * 0.825), int(object_colour.blue * 0.825), 255};
    for (const char* prefix : {"", "full_"}) {
        const QString picture = home.path(QStringLiteral("www/shoe/%1%2_%3.jpg").arg(prefix).arg(0).arg(0));
        const std::vector<rgba> shown = shown_colours(picture, {{{0.03, 0.03}}, {{0.5, 0.5}}});
        EXPECT_TRUE(near(shown[0], {255, 255, 255, 255}, 3)) << prefix << "picture: the ground shows " << shown[0];
        EXPECT_TRUE(near(shown[1], middle, 12)) << prefix << "picture: the object shows " << shown[1] << ", not " << middle;
    }
}

TEST_F(rarer_codings, openexr_picture_of_a_cameras_size_exports) {
    SKIP_UNDER_SANITIZER();
    const QString path = home.path("photos/flat zip.exr");
    // Linear 0.75, 0.5 and 0.25, shown as they are.
    fixtures::write_file(path, fixtures::flat_exr_zip(openexr_width, openexr_height, 0x3A00, 0x3800, 0x3400));
    export_scaled({path}, heavy_export_timeout_ms);
    EXPECT_LT(program->peak_memory_mb(), openexr_peak_bound_mb) << "MB at the most";
    for (const char* prefix : {"", "full_"}) {
        const QString picture = home.path(QStringLiteral("www/shoe/%1%2_%3.jpg").arg(prefix).arg(0).arg(0));
        const rgba shown = app_test::shown_colour(picture);
        EXPECT_TRUE(near(shown, {191, 128, 64, 255}, 3)) << prefix << "picture shows " << shown;
    }
}

}  // namespace
