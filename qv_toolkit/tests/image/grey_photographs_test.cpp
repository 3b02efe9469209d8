// Grey photographs with transparency. FreeImage decodes grey TIFFs with an extra channel wrong
// (16 bits: coloured stripes; 8 bits: one transparency for each grey); the library decodes them
// with libtiff in every layout, keeps their transparency (unpremultiplied where it is associated),
// takes the second of two samples as alpha where the writer left out the tag that says so, and
// turns white-is-zero values round. Grey PNGs with alpha are decoded into colour channels by
// FreeImage: their grey profile still applies, from the file's own colour type, and the alpha
// stays as it was. Grey PNGs below 8 bits whose tRNS chunk makes one grey transparent keep that
// transparency (FreeImage widens the greys but not the transparent one) and otherwise the greys
// FreeImage gives them.
#include "fixtures.h"

#include <qv/image/image_freeimage.h>
#include <qv/image/monitor_profile_helper.h>
#include <qv/image/png_grey_decoding.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using qv::image_freeimage;

// The grey and alpha channels of pixel (x, y) of a 32-bit or RGBA16 image, as fractions of their
// greatest value, and whether red, green and blue hold the same grey.
struct grey_alpha {
    double grey, alpha;
    bool neutral;
};

grey_alpha pixel_of(const image_freeimage& image, int x, int y) {
    if (image.bytes_per_pixel() == 8) {
        const auto* px = reinterpret_cast<const std::uint16_t*>(image.data_row(y)) + 4 * x;
        return {px[0] / 65535.0, px[3] / 65535.0, px[0] == px[1] && px[1] == px[2]};
    }
    const unsigned char* px = image.data_row(y) + 4 * x;
    return {px[0] / 255.0, px[3] / 255.0, px[0] == px[1] && px[1] == px[2]};
}

std::string described(const image_freeimage& image) {
    return qv::monitor_profile_helper::get_profile_description(image.get_profile()).toStdString();
}

constexpr int width = 40, height = 20;

// Grey across, transparency down: every grey at several transparencies.
double grey_at(int x, int) {
    return x / double(width - 1);
}
double alpha_at(int, int y) {
    return 0.5 + 0.5 * y / double(height - 1);
}

// Every layout of a grey TIFF with an extra sample: 8 and 16 bits, strips and tiles, contiguous
// and separate planes, each kind of extra sample (or none named), black or white as zero; and
// alpha behind another extra sample, and a big-endian file.
std::vector<std::pair<std::string, fixtures::grey_tiff_layout>> grey_tiff_layouts() {
    const struct {
        const char* name;
        std::uint16_t kind;
        bool tagged;
    } extras[] = {{"unassociated", EXTRASAMPLE_UNASSALPHA, true},
                  {"associated", EXTRASAMPLE_ASSOCALPHA, true},
                  {"an extra sample that is no alpha", EXTRASAMPLE_UNSPECIFIED, true},
                  {"two samples without an ExtraSamples tag", EXTRASAMPLE_UNASSALPHA, false}};
    std::vector<std::pair<std::string, fixtures::grey_tiff_layout>> layouts;
    for (const int bits : {8, 16})
        for (const bool tiled : {false, true})
            for (const bool separate : {false, true})
                for (const auto& extra : extras)
                    for (const bool white_is_zero : {false, true}) {
                        fixtures::grey_tiff_layout layout{bits, SAMPLEFORMAT_UINT, separate, tiled, extra.kind, white_is_zero};
                        layout.extras_tagged = extra.tagged;
                        layouts.emplace_back(std::to_string(bits) + " bits, " + (tiled ? "tiles" : "strips") + ", " +
                                                 (separate ? "separate planes, " : "") + extra.name +
                                                 (white_is_zero ? ", white is zero" : ""),
                                             layout);
                    }
    for (const bool separate : {false, true}) {
        fixtures::grey_tiff_layout behind{16, SAMPLEFORMAT_UINT, separate, false, EXTRASAMPLE_ASSOCALPHA};
        behind.extras_before = {EXTRASAMPLE_UNSPECIFIED};
        layouts.emplace_back(std::string("16 bits, associated alpha behind another extra sample") +
                                 (separate ? ", separate planes" : ""),
                             behind);
    }
    fixtures::grey_tiff_layout big_endian{16, SAMPLEFORMAT_UINT, false, true};
    big_endian.big_endian = true;
    layouts.emplace_back("16 bits, tiles, big-endian", big_endian);
    return layouts;
}

// Two grey samples whose writer left out the ExtraSamples tag.
fixtures::grey_tiff_layout untagged_alpha(int bits) {
    fixtures::grey_tiff_layout layout{bits};
    layout.extras_tagged = false;
    return layout;
}

// Two greys that grey PNGs of `bits` bits hold exactly.
double darker_grey(int bits) {
    return bits == 2 ? 1 / 3.0 : 0.2;
}
double lighter_grey(int bits) {
    return bits == 2 ? 2 / 3.0 : 0.6;
}

TEST(GreyPhotographs, GreyTiffsWithAnExtraChannelDecodeAsStoredInEveryLayout) {
    fixtures::scratch files;
    for (const auto& [name, layout] : grey_tiff_layouts()) {
        const QString path = files.path(QString::fromStdString(name) + ".tif");
        fixtures::write_grey_tiff(path, width, height, layout, grey_at, alpha_at);
        testing::internal::CaptureStdout();
        const image_freeimage image(path, qv::metadata_map(), qv::load_depth::keep_16_bit_channels);
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(image) << name;
        ASSERT_EQ(image.bytes_per_pixel(), layout.bits / 2) << name;
        const bool has_alpha = *layout.extra != EXTRASAMPLE_UNSPECIFIED;
        // One step of the stored values; a premultiplied value divided again may be off by another.
        const double step = 1.0 / ((1 << layout.bits) - 1);
        const double tolerance = (*layout.extra == EXTRASAMPLE_ASSOCALPHA ? 2.5 : 0.5) * step;
        int wrong = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const grey_alpha px = pixel_of(image, x, y);
                const double alpha = has_alpha ? alpha_at(x, y) : 1.0;
                if (!px.neutral || std::abs(px.grey - grey_at(x, y)) > tolerance || std::abs(px.alpha - alpha) > 0.5 * step)
                    ++wrong;
            }
        EXPECT_EQ(wrong, 0) << name << ": pixels of " << width * height << " off; (3, 2) is grey "
                            << pixel_of(image, 3, 2).grey << " alpha " << pixel_of(image, 3, 2).alpha;
    }
}

// A strip that does not decode is taken as FreeImage takes one of an RGBA TIFF: the picture is
// decoded as far as it goes, the other strips as stored, and the load says it was read in part
// and why; a tile that does not decode refuses the file, as FreeImage refuses an RGBA one.
TEST(GreyPhotographs, DamagedGreyTiffsDecodeAsFarAsFreeImageDecodesRgbaOnes) {
    fixtures::scratch files;
    fixtures::grey_tiff_layout planes{16};
    planes.separate_planes = true;
    const struct {
        const char* name;
        fixtures::grey_tiff_layout layout;
        fixtures::strile_damage damage;
        std::vector<int> intact_rows;  // in strips of 7 rows: the middle one (of each plane) damaged
    } cases[] = {
        {"8 bits, a corrupt strip", {8}, fixtures::strile_damage::corrupt_one, {0, 6, 14, 19}},
        {"8 bits, a strip of zeros", {8}, fixtures::strile_damage::zeros_one, {0, 6, 14, 19}},
        {"16 bits, separate planes, a corrupt strip of alpha", planes, fixtures::strile_damage::corrupt_one, {7, 13, 14, 19}},
        {"8 bits, byte counts halved", {8}, fixtures::strile_damage::counts_halved, {}},
    };
    for (const auto& c : cases) {
        const QString path = files.path(QString::fromUtf8(c.name) + ".tif");
        fixtures::write_grey_tiff(path, width, height, c.layout, grey_at, alpha_at);
        fixtures::write_file(path, fixtures::with_damaged_striles(fixtures::read_file(path), c.damage));
        testing::internal::CaptureStdout();
        const image_freeimage image(path, qv::metadata_map(), qv::load_depth::keep_16_bit_channels);
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(image) << c.name << ": " << image.load_failure().toStdString();
        EXPECT_NE(image.decoder_warnings().find(" strips did not decode whole (libtiff: "), std::string::npos)
            << c.name << ": " << image.decoder_warnings();
        const double step = 1.0 / ((1 << c.layout.bits) - 1);
        for (const int y : c.intact_rows)
            for (const int x : {0, width / 2, width - 1}) {
                const grey_alpha px = pixel_of(image, x, y);
                EXPECT_TRUE(std::abs(px.grey - grey_at(x, y)) <= step / 2 && std::abs(px.alpha - alpha_at(x, y)) <= step / 2)
                    << c.name << ": (" << x << ", " << y << ") is grey " << px.grey << " alpha " << px.alpha;
            }
    }
    fixtures::grey_tiff_layout tiles{8};
    tiles.tiled = true;
    const QString tiled = files.path("tiles.tif");
    fixtures::write_grey_tiff(tiled, width, height, tiles, grey_at, alpha_at);
    fixtures::write_file(tiled, fixtures::with_damaged_striles(fixtures::read_file(tiled), fixtures::strile_damage::corrupt_one));
    testing::internal::CaptureStderr();
    const image_freeimage refused(tiled, qv::metadata_map(), qv::load_depth::keep_16_bit_channels);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.load_failure().toStdString(), "the file does not decode as TIFF");
}

// Grey with alpha of samples wider than words, named before: RGBA floats (32-bit unsigned samples
// in RGBA16), grey in red, green and blue beside its alpha.
TEST(GreyPhotographs, OtherGreyWithAlphaKindsKeepTheirAlpha) {
    fixtures::scratch files;
    const struct {
        const char* name;
        fixtures::grey_tiff_layout layout;
    } cases[] = {
        {"float", {32, SAMPLEFORMAT_IEEEFP}},
        {"32 bits", {32, SAMPLEFORMAT_UINT}},
        {"32 bits, two samples without an ExtraSamples tag", untagged_alpha(32)},
    };
    for (const auto& c : cases) {
        const QString path = files.path(QString::fromUtf8(c.name) + ".tif");
        fixtures::write_grey_tiff(path, width, height, c.layout, grey_at, alpha_at);
        testing::internal::CaptureStdout();
        const image_freeimage image(path, qv::metadata_map(), qv::load_depth::keep_16_bit_channels);
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(image) << c.name << ": " << image.load_failure().toStdString();
        for (int y = 0; y < height; y += 3)
            for (int x = 0; x < width; x += 5) {
                const grey_alpha px = pixel_of(image, x, y);
                EXPECT_TRUE(px.neutral && std::abs(px.grey - grey_at(x, y)) < 0.002 && std::abs(px.alpha - alpha_at(x, y)) < 0.002)
                    << c.name << ": (" << x << ", " << y << ") is grey " << px.grey << " alpha " << px.alpha;
            }
    }
}

// The pixels of a decoded bitmap (rows bottom-up, as FreeImage keeps them) as 32-bit BGRA,
// top-down; none when there is no bitmap.
std::vector<std::uint32_t> bgra_pixels(FIBITMAP* decoded) {
    const qv::freeimage_bitmap bgra(decoded ? FreeImage_ConvertTo32Bits(decoded) : nullptr);
    std::vector<std::uint32_t> pixels;
    if (!bgra)
        return pixels;
    const int rows = int(FreeImage_GetHeight(bgra.get())), columns = int(FreeImage_GetWidth(bgra.get()));
    for (int y = rows - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(FreeImage_GetScanLine(bgra.get(), y));
        pixels.insert(pixels.end(), row, row + columns);
    }
    return pixels;
}

// The pixels FreeImage itself makes of a PNG file.
std::vector<std::uint32_t> freeimage_pixels(const QString& path) {
    const qv::freeimage_bitmap decoded(FreeImage_Load(FIF_PNG, path.toUtf8().constData(), 0));
    return bgra_pixels(decoded.get());
}

// Grey PNGs of 1, 2 and 4 bits with a transparent grey: the pixels of that grey are transparent,
// the others opaque with the grey FreeImage gives them: as stored, widened to 8 bits, and with a
// file gamma applied where FreeImage applies it (not to interlaced pictures, not with an sRGB
// chunk).
TEST(GreyPhotographs, GreyPngsBelowEightBitsKeepTheirTransparentGrey) {
    fixtures::scratch files;
    constexpr int columns = 19, rows = 11;  // rows that end within a byte, passes of every size
    const struct {
        const char* name;
        fixtures::grey_png_chunks chunks;
    } kinds[] = {{"plain", {}},
                 {"interlaced", {{}, std::nullopt, false, true}},
                 {"linear file gamma", {{}, 1.0}},
                 {"linear file gamma, interlaced", {{}, 1.0, false, true}},
                 {"sRGB beside a linear file gamma", {{}, 1.0, true}}};
    for (const int bits : {1, 2, 4})
        for (const auto& kind : kinds) {
            const int levels = 1 << bits;
            // Every grey the depth holds, the transparent one the second darkest (white at 1 bit).
            const int transparent_level = 1;
            const auto level_at = [levels](int x, int y) { return (x + 3 * y) % levels; };
            const std::string name = std::to_string(bits) + " bits, " + kind.name;
            const QString path = files.path(QString::fromStdString(name) + ".png");
            fixtures::write_file(path, fixtures::grey_png_with_transparent_grey(
                                           columns, rows, bits,
                                           [&](int x, int y) { return level_at(x, y) / double(levels - 1); },
                                           transparent_level / double(levels - 1), kind.chunks));
            const std::vector<std::uint32_t> freeimage = freeimage_pixels(path);
            ASSERT_EQ(freeimage.size(), std::size_t(columns * rows)) << name;
            testing::internal::CaptureStdout();
            const image_freeimage image(path, qv::metadata_map(), qv::load_depth::bgra8);
            testing::internal::GetCapturedStdout();
            ASSERT_TRUE(image) << name;
            int wrong = 0;
            std::string first_wrong;
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < columns; ++x) {
                    const unsigned char* px = image.data_row(y) + 4 * x;
                    const std::uint32_t by_freeimage = freeimage[std::size_t(y * columns + x)];
                    const unsigned freeimage_grey = by_freeimage & 0xFF;
                    const unsigned alpha = level_at(x, y) == transparent_level ? 0 : 255;
                    if (px[0] != freeimage_grey || px[1] != freeimage_grey || px[2] != freeimage_grey || px[3] != alpha) {
                        if (wrong++ == 0)
                            first_wrong = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                                          std::to_string(px[0]) + " alpha " + std::to_string(px[3]) + ", not " +
                                          std::to_string(freeimage_grey) + " alpha " + std::to_string(alpha);
                    }
                }
            EXPECT_EQ(wrong, 0) << name << ": " << first_wrong;
        }
}

// The libpng decode on its own, where the load applies a profile after it: beside a grey profile
// the greys are still FreeImage's (its file gamma applied, as FreeImage applies it). Other kinds
// are left to FreeImage; a file libpng can't read through is a failure.
TEST(GreyPhotographs, TheLibpngDecodeOfGreyPngsBelowEightBitsGivesFreeImagesGreys) {
    fixtures::scratch files;
    const fixtures::bytes profile = fixtures::grey_profile_bytes(1.8);
    const auto grey = [](int x, int y) { return ((x + y) % 4) / 3.0; };
    const struct {
        const char* name;
        int bits;
        fixtures::grey_png_chunks chunks;
    } beside_profiles[] = {{"2 bits, a grey profile beside a linear file gamma", 2, {profile, 1.0}},
                           {"4 bits, interlaced, a grey profile", 4, {profile, std::nullopt, false, true}}};
    for (const auto& c : beside_profiles) {
        const QString path = files.path(QString::fromUtf8(c.name) + ".png");
        const fixtures::bytes png = fixtures::grey_png_with_transparent_grey(7, 5, c.bits, grey, 1 / 3.0, c.chunks);
        fixtures::write_file(path, png);
        const qv::own_decoding decoding = qv::decode_png_grey_with_transparent_grey(png.data(), png.size());
        ASSERT_EQ(decoding.result, qv::own_decoding::outcome::decoded) << c.name;
        const std::vector<std::uint32_t> ours = bgra_pixels(decoding.bitmap.get()), freeimage = freeimage_pixels(path);
        ASSERT_EQ(ours.size(), freeimage.size()) << c.name;
        for (std::size_t i = 0; i < ours.size(); ++i) {
            const bool transparent = grey(int(i % 7), int(i / 7)) == 1 / 3.0;
            EXPECT_EQ(ours[i], (freeimage[i] & 0xFFFFFFu) | (transparent ? 0u : 0xFF000000u)) << c.name << " at " << i;
        }
    }

    const fixtures::bytes eight_bits = fixtures::grey_png_with_transparent_grey(7, 5, 8, grey, 1 / 3.0);
    EXPECT_EQ(qv::decode_png_grey_with_transparent_grey(eight_bits.data(), eight_bits.size()).result,
              qv::own_decoding::outcome::other_kind);
    const fixtures::bytes two_bits = fixtures::grey_png_with_transparent_grey(7, 5, 2, grey, 1 / 3.0);
    const fixtures::bytes cut(two_bits.begin(), two_bits.end() - 20);  // within the image data
    const qv::own_decoding cut_short = qv::decode_png_grey_with_transparent_grey(cut.data(), cut.size());
    EXPECT_EQ(cut_short.result, qv::own_decoding::outcome::failed);
    EXPECT_FALSE(cut_short.bitmap);
}

TEST(GreyPhotographs, TheGreyProfileAppliesAndTheTransparencyStays) {
    fixtures::scratch files;
    const fixtures::bytes linear = fixtures::grey_profile_bytes(1.0);
    const auto half = [](int, int) { return 0.5; };
    const auto transparency = [](int x, int) { return x == 0 ? 0.6 : 1.0; };
    fixtures::write_file(files.path("8.png"), fixtures::grey_alpha_png(2, 2, 8, half, transparency, linear));
    fixtures::write_file(files.path("16.png"), fixtures::grey_alpha_png(2, 2, 16, half, transparency, linear));
    fixtures::write_grey_tiff(files.path("16.tif"), 2, 2, {16}, half, transparency, linear);
    // A transparent grey instead of an alpha channel: FreeImage makes colour channels of 16 bits,
    // and widens 2 and 4 bits to 8.
    const auto transparent_grey = [](int x, int) { return x == 0 ? 0.0 : 1.0; };
    for (const int bits : {2, 4, 8, 16}) {
        fixtures::write_file(files.path(QStringLiteral("%1 transparent grey.png").arg(bits)),
                             fixtures::grey_png_with_transparent_grey(
                                 2, 2, bits, [bits](int x, int) { return x == 0 ? darker_grey(bits) : lighter_grey(bits); },
                                 darker_grey(bits), {linear}));
    }
    fixtures::write_grey_tiff(files.path("8 untagged.tif"), 2, 2, untagged_alpha(8), half, transparency, linear);
    const struct {
        const char* name;
        std::function<double(int, int)> alpha;
        double grey;  // at (1, 1), linear
    } cases[] = {{"8.png", transparency, 0.5},
                 {"16.png", transparency, 0.5},
                 {"16.tif", transparency, 0.5},
                 {"8 untagged.tif", transparency, 0.5},
                 {"2 transparent grey.png", transparent_grey, lighter_grey(2)},
                 {"4 transparent grey.png", transparent_grey, lighter_grey(4)},
                 {"8 transparent grey.png", transparent_grey, lighter_grey(8)},
                 {"16 transparent grey.png", transparent_grey, lighter_grey(16)}};
    for (const auto& [name, alpha, linear_grey] : cases)
        for (const qv::load_depth depth : {qv::load_depth::bgra8, qv::load_depth::keep_16_bit_channels}) {
            const std::string what = std::string(name) + (depth == qv::load_depth::bgra8 ? ", 8 bits" : ", as loaded");
            testing::internal::CaptureStdout();
            testing::internal::CaptureStderr();
            const image_freeimage image(files.path(name), qv::metadata_map(), depth);
            testing::internal::GetCapturedStdout();
            const std::string errors = testing::internal::GetCapturedStderr();
            ASSERT_TRUE(image) << what;
            EXPECT_EQ(errors, "") << what;
            EXPECT_EQ(described(image), "sRGB built-in") << what;
            // The opaque grey; the transparent one's transparency.
            const grey_alpha px = pixel_of(image, 1, 1);
            EXPECT_TRUE(px.neutral) << what;
            const double srgb = linear_grey <= 0.0031308 ? 12.92 * linear_grey : 1.055 * std::pow(linear_grey, 1 / 2.4) - 0.055;
            EXPECT_NEAR(px.grey, srgb, 2 / 255.0) << what << ": linear " << linear_grey << " in sRGB";
            for (int x = 0; x < 2; ++x)
                EXPECT_NEAR(pixel_of(image, x, 1).alpha, alpha(x, 1), 0.5 / 255) << what << " at " << x;
        }
}

}  // namespace
