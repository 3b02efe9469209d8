// 32-bit pictures whose fourth byte holds no transparency, exported through the real program: BMPs
// whose bit fields give no alpha (a 40-byte header with three masks, a 52-byte one), BMPs whose
// alpha is 0 everywhere (56-, 108- and 124-byte headers, and ImageMagick's), pictures of other
// formats whose alpha is 0 everywhere, and 32-bit Sun rasters, whose fourth byte is a pad, at odd
// widths too. Each shows, opaque, the colours an independent decoder reads from its file. Where
// decoders disagree the format decides: a V2 header (52 bytes) has no alpha mask, as netpbm's
// bmptopnm reads it (ImageMagick reads one from the bytes after it); Sun's rasterfile format
// pads every 32-bit pixel with a byte before its colours, as rasttopnm reads it (ImageMagick
// takes that byte for alpha, and swaps red and blue in an RLE-coded one). An alpha 0 everywhere is
// an unused channel, as web browsers show such BMPs; an alpha 0 only in places is transparency.
#include "fixtures.h"
#include "format_fixtures.h"
#include "older_format_fixtures.h"
#include "remote_program.h"
#include "shown_colours.h"

#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace {

using app_test::near;
using app_test::rgba;
using app_test::shown_colours;

const QRgb quarter_colours[4] = {qRgb(224, 80, 32), qRgb(40, 170, 90), qRgb(40, 80, 200), qRgb(250, 230, 120)};

// The colour of the quarter (x, y) lies in, in a picture of `width` × `height`.
QRgb quarter_colour(int x, int y, int width, int height) {
    return quarter_colours[(y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1)];
}

std::vector<app_test::looked_at> at_quarters(bool over_white = false) {
    std::vector<app_test::looked_at> looks;
    for (const QPointF& where : {QPointF(0.25, 0.25), QPointF(0.75, 0.25), QPointF(0.25, 0.75), QPointF(0.75, 0.75)})
        looks.push_back({where, over_white});
    return looks;
}

// A fourth byte that varies over the picture, 0 in places and not in most.
std::uint32_t varied_fourth_byte(int x, int y) {
    return std::uint32_t((x * 7 + y * 3) & 0xFF) << 24;
}

class fourth_byte : public ::testing::Test {
protected:
    // A picture of four quarters, `width` × `height`, whose alpha is `alpha` everywhere but in its
    // upper left quarter, which has `first_alpha`, as a PNG.
    QString source(int width, int height, int alpha = 255, int first_alpha = 255) const {
        QImage image(width, height, QImage::Format_ARGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const QRgb c = quarter_colour(x, y, width, height);
                const bool first = x < width / 2 && y < height / 2;
                image.setPixel(x, y, qRgba(qRed(c), qGreen(c), qBlue(c), first ? first_alpha : alpha));
            }
        const QString path = home.path(QStringLiteral("source %1x%2 %3 %4.png").arg(width).arg(height).arg(alpha).arg(first_alpha));
        EXPECT_TRUE(image.save(path));
        return path;
    }

    // `source` written by ImageMagick with `arguments` as photos/`name` (a format prefix in
    // `name` stands before the path).
    QString by_magick(const QString& source, const QStringList& arguments, const QString& name) {
        const int prefix = name.indexOf(':') + 1;
        const QString path = home.path("photos/") + name.mid(prefix);
        app_test::convert(QStringList{source} + arguments + QStringList{name.left(prefix) + path});
        return path;
    }

    QString made_here(const QString& name, const fixtures::bytes& file) const {
        const QString path = home.path("photos/") + name;
        fixtures::write_file(path, file);
        return path;
    }

    // The colours another decoder reads of `path` (its transparency left out), as a PPM: netpbm's
    // `tool`, or ImageMagick's where none is given.
    QString judged_by(const QString& path, const QString& tool = {}) const {
        const QString ppm = home.path("judged ") + QFileInfo(path).fileName() + ".ppm";
        const std::optional<QByteArray> read = tool.isEmpty() ? app_test::convert({path + "[0]", "-alpha", "off", "PPM:-"})
                                                              : fixtures::tool_output(tool, {path});
        const QByteArray colours = read.value_or(QByteArray());
        EXPECT_FALSE(colours.isEmpty()) << path.toStdString();
        fixtures::write_file(ppm, fixtures::bytes(colours.begin(), colours.end()));
        return ppm;
    }

    // Exports `photographs` in one row, "ok"; each exported picture shows in each quarter what
    // `expected` gives for its photograph.
    void expect_exported_as(const QStringList& photographs, const std::vector<std::vector<rgba>>& expected) {
        ASSERT_FALSE(HasFailure());
        home.store_output_boxes(300, 500, true);
        const QVariantMap answer = app_test::start_and_export(home, program, controller, photographs);
        EXPECT_EQ(answer.value("Result").toString(), "ok") << answer.value("Message").toString().toStdString() << "\n"
                                                            << program->output();
        for (int i = 0; i < photographs.size(); ++i)
            for (const char* prefix : {"", "full_"}) {
                const QString picture = home.path(QStringLiteral("www/shoe/%1%2_%3.jpg").arg(prefix).arg(0).arg(i));
                const std::vector<rgba> shown = shown_colours(picture, at_quarters());
                for (std::size_t q = 0; q < 4; ++q)
                    EXPECT_TRUE(near(shown[q], expected[std::size_t(i)][q], 12))
                        << QFileInfo(photographs[i]).fileName().toStdString() << " as " << prefix << "picture shows "
                        << shown[q] << " in quarter " << q << ", its file " << expected[std::size_t(i)][q];
            }
    }

    // Each of `photographs` is expected to show what netpbm's `tool` reads of it.
    void expect_exported_as_judged(const QStringList& photographs, const QString& tool) {
        std::vector<std::vector<rgba>> expected;
        for (const QString& photograph : photographs)
            expected.push_back(shown_colours(judged_by(photograph, tool), at_quarters()));
        expect_exported_as(photographs, expected);
    }

    app_test::program_home home;
    std::unique_ptr<app_test::rotavue_process> program;
    app_test::remote_test_client controller;
};

// BMPs of 32 bits in bit fields without an alpha mask, their fourth byte varied (FreeImage took
// it for alpha), and with an alpha mask whose alpha is 0 everywhere (shown all white).
TEST_F(fourth_byte, bmps_whose_fourth_byte_holds_no_transparency_show_their_colours) {
    const int width = 600, height = 400;
    const auto colour = [&](int x, int y) { return std::uint32_t(quarter_colour(x, y, width, height)) & 0xFFFFFF; };
    // The fourth byte of each stored pixel set to `fourth(x, y)`.
    const auto with_fourth_bytes = [&](fixtures::bytes bmp) {
        const std::size_t pixels_at = bmp[10] | bmp[11] << 8 | bmp[12] << 16;
        for (int row = 0; row < height; ++row)
            for (int x = 0; x < width; ++x)
                bmp[pixels_at + 4 * std::size_t(row * width + x) + 3] = std::uint8_t(varied_fourth_byte(x, row) >> 24);
        return bmp;
    };
    // A 52-byte header is a 40-byte one and the three masks that follow it in a file of bit fields.
    const fixtures::bytes v2 = with_fourth_bytes(fixtures::bmp_with_newer_header({52, width, height, 32, 0, {}}, colour));
    fixtures::bytes three_masks = v2;
    three_masks[14] = 40;
    const QStringList photographs = {
        made_here("01 three masks.bmp", three_masks),
        made_here("02 v2.bmp", v2),
        made_here("03 v3 alpha 0.bmp", fixtures::bmp_with_newer_header({56, width, height, 32, 0xFF000000, {}}, colour)),
        made_here("04 v4 alpha 0.bmp", fixtures::bmp_with_newer_header({108, width, height, 32, 0xFF000000, {}}, colour)),
        made_here("05 v5 alpha 0.bmp", fixtures::bmp_with_newer_header({124, width, height, 32, 0xFF000000, {}}, colour)),
        by_magick(source(width, height, 0, 0), {}, "BMP:06 magick alpha 0.bmp"),
    };
    expect_exported_as_judged(photographs, "bmptopnm");
}

// Pictures of other formats whose alpha is 0 everywhere show their colours; one whose alpha is 0
// in a quarter alone shows it transparent (laid over white), its others as they are.
TEST_F(fourth_byte, pictures_whose_alpha_is_0_everywhere_show_their_colours) {
    const QString none_opaque = source(600, 400, 0, 0);
    const QStringList photographs = {
        by_magick(none_opaque, {}, "PNG32:01 rgba.png"),
        by_magick(none_opaque, {}, "PNG64:02 rgba 16 bits.png"),
        by_magick(none_opaque, {}, "TIFF:03 rgba.tif"),
        // ImageMagick writes a Targa's rows top first, and marks them so only when told to.
        by_magick(none_opaque, {"-compress", "none", "-orient", "TopLeft"}, "TGA:04 rgba.tga"),
        by_magick(source(600, 400, 255, 0), {}, "PNG32:05 quarter transparent.png"),
    };
    std::vector<std::vector<rgba>> expected;
    for (int i = 0; i < photographs.size() - 1; ++i)
        expected.push_back(shown_colours(judged_by(photographs[i]), at_quarters()));
    expected.push_back(shown_colours(photographs.back(), at_quarters(true)));
    ASSERT_TRUE(near(expected.back()[0], {255, 255, 255, 255}, 1)) << expected.back()[0];
    expect_exported_as(photographs, expected);
}

// 32-bit Sun rasters, as ImageMagick writes them (RGB order, its alpha in the pad byte: 0
// everywhere, opaque at an odd width) and made here (pad bytes varied, in BGR order stored and RLE-coded,
// and in RGB order), of odd widths whose rows are whole 16-bit words without padding.
TEST_F(fourth_byte, sun_rasters_of_32_bits_show_their_colours_at_every_width) {
    const auto pixel = [](int width, int height) {
        return [width, height](int x, int y) {
            return (std::uint32_t(quarter_colour(x, y, width, height)) & 0xFFFFFF) | varied_fourth_byte(x, y);
        };
    };
    constexpr std::uint32_t stored = 1, rle = 2, rgb_order = 3;
    const QStringList photographs = {
        by_magick(source(600, 400, 0, 0), {}, "SUN:01 magick alpha 0.ras"),
        by_magick(source(301, 201), {"-type", "TrueColorAlpha"}, "SUN:02 magick 301.ras"),
        made_here("03 stored 299.ras", fixtures::sun_raster_32(299, 201, stored, pixel(299, 201))),
        made_here("04 rle 299.ras", fixtures::sun_raster_32(299, 201, rle, pixel(299, 201))),
        made_here("05 rgb 301.ras", fixtures::sun_raster_32(301, 203, rgb_order, pixel(301, 203))),
    };
    expect_exported_as_judged(photographs, "rasttopnm");
}

}  // namespace
