// Grey photographs with transparency. FreeImage decodes grey TIFFs with an extra channel wrong
// (16 bits: coloured stripes; 8 bits: one transparency for each grey); the library decodes them
// with libtiff in every layout, keeps their transparency (unpremultiplied where it is associated)
// and turns white-is-zero values round. Grey PNGs with alpha are decoded into colour channels by
// FreeImage: their grey profile still applies, from the file's own colour type, and the alpha
// stays as it was.
#include "fixtures.h"

#include <qv/image_freeimage.h>
#include <qv/monitor_profile_helper.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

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

TEST(GreyPhotographs, GreyTiffsWithAnExtraChannelDecodeAsStoredInEveryLayout) {
    const std::uint16_t unassociated = EXTRASAMPLE_UNASSALPHA, associated = EXTRASAMPLE_ASSOCALPHA,
                        unspecified = EXTRASAMPLE_UNSPECIFIED;
    const struct {
        const char* name;
        fixtures::grey_tiff_layout layout;
    } cases[] = {
        {"8 bits, strips", {8, SAMPLEFORMAT_UINT, false, false, unassociated, false}},
        {"16 bits, strips", {16, SAMPLEFORMAT_UINT, false, false, unassociated, false}},
        {"8 bits, separate planes", {8, SAMPLEFORMAT_UINT, true, false, unassociated, false}},
        {"16 bits, tiles of separate planes, associated", {16, SAMPLEFORMAT_UINT, true, true, associated, false}},
        {"8 bits, tiles, associated, white is zero", {8, SAMPLEFORMAT_UINT, false, true, associated, true}},
        {"16 bits, white is zero", {16, SAMPLEFORMAT_UINT, false, false, unassociated, true}},
        {"16 bits, an extra channel that is no alpha", {16, SAMPLEFORMAT_UINT, false, false, unspecified, false}},
    };
    fixtures::scratch files;
    for (const auto& c : cases) {
        const QString path = files.path(QString::fromUtf8(c.name) + ".tif");
        fixtures::write_grey_tiff(path, width, height, c.layout, grey_at, alpha_at);
        testing::internal::CaptureStdout();
        const image_freeimage image(path, qv::metadata_map(), qv::load_depth::keep_16_bit_channels);
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(image) << c.name;
        ASSERT_EQ(image.bytes_per_pixel(), c.layout.bits / 2) << c.name;
        const bool has_alpha = *c.layout.extra != unspecified;
        // One step of the stored values; a premultiplied value divided again may be off by another.
        const double step = 1.0 / ((1 << c.layout.bits) - 1);
        const double tolerance = (*c.layout.extra == associated ? 2.5 : 0.5) * step;
        int wrong = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const grey_alpha px = pixel_of(image, x, y);
                const double alpha = has_alpha ? alpha_at(x, y) : 1.0;
                if (!px.neutral || std::abs(px.grey - grey_at(x, y)) > tolerance || std::abs(px.alpha - alpha) > 0.5 * step)
                    ++wrong;
            }
        EXPECT_EQ(wrong, 0) << c.name << ": pixels of " << width * height << " off; (3, 2) is grey "
                            << pixel_of(image, 3, 2).grey << " alpha " << pixel_of(image, 3, 2).alpha;
    }
}

TEST(GreyPhotographs, OtherGreyWithAlphaKindsAreRefusedWithTheirKind) {
    fixtures::scratch files;
    const struct {
        const char* name;
        fixtures::grey_tiff_layout layout;
        const char* kind;
    } cases[] = {
        {"float", {32, SAMPLEFORMAT_IEEEFP}, "grey with an alpha channel in floating point at 32 bits a channel"},
        {"32 bits", {32, SAMPLEFORMAT_UINT}, "grey with an alpha channel at 32 bits a channel"},
    };
    for (const auto& c : cases) {
        const QString path = files.path(QString::fromUtf8(c.name) + ".tif");
        fixtures::write_grey_tiff(path, 8, 4, c.layout, grey_at, alpha_at);
        testing::internal::CaptureStderr();
        const image_freeimage image(path, false, {});
        testing::internal::GetCapturedStderr();
        EXPECT_FALSE(image) << c.name;
        EXPECT_EQ(image.load_failure().toStdString(),
                  std::string("it is a TIFF in ") + c.kind + ", a kind of picture that is not supported");
    }
}

TEST(GreyPhotographs, TheGreyProfileAppliesAndTheTransparencyStays) {
    fixtures::scratch files;
    const fixtures::bytes linear = fixtures::grey_profile_bytes(1.0);
    const auto half = [](int, int) { return 0.5; };
    const auto transparency = [](int x, int) { return x == 0 ? 0.6 : 1.0; };
    fixtures::write_file(files.path("8.png"), fixtures::grey_alpha_png(2, 2, 8, half, transparency, linear));
    fixtures::write_file(files.path("16.png"), fixtures::grey_alpha_png(2, 2, 16, half, transparency, linear));
    fixtures::write_grey_tiff(files.path("16.tif"), 2, 2, {16}, half, transparency, linear);
    // A transparent grey instead of an alpha channel: FreeImage makes colour channels of 16 bits.
    const auto transparent_grey = [](int x, int) { return x == 0 ? 0.0 : 1.0; };
    for (const int bits : {8, 16})
        fixtures::write_file(files.path(QStringLiteral("%1 transparent grey.png").arg(bits)),
                             fixtures::grey_png_with_transparent_grey(
                                 2, 2, bits, [](int x, int) { return x == 0 ? 0.25 : 0.5; }, 0.25, linear));
    const struct {
        const char* name;
        std::function<double(int, int)> alpha;
    } cases[] = {{"8.png", transparency},
                 {"16.png", transparency},
                 {"16.tif", transparency},
                 {"8 transparent grey.png", transparent_grey},
                 {"16 transparent grey.png", transparent_grey}};
    for (const auto& [name, alpha] : cases)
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
            EXPECT_NEAR(px.grey, 188 / 255.0, 2 / 255.0) << what << ": linear 0.5 in sRGB";
            for (int x = 0; x < 2; ++x)
                EXPECT_NEAR(pixel_of(image, x, 1).alpha, alpha(x, 1), 0.5 / 255) << what << " at " << x;
        }
}

}  // namespace
