// Loading into the FreeImage storage: every layout ends as 32-bit BGRA, the profile comes from
// the file or its EXIF colour space, and files that don't decode leave an empty image.
#include "fixtures.h"

#include <qv/image/image_freeimage.h>
#include <qv/image/monitor_profile_helper.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <thread>
#include <vector>

namespace {

using qv::image_freeimage;

// Reads the loaded profile's description as a std::string. Tests compare it with "sRGB built-in"
// or with the description of the Adobe RGB fixture profile.
std::string description_of(const image_freeimage& image) {
    return qv::monitor_profile_helper::get_profile_description(image.get_profile()).toStdString();
}

// Channels are signed ints so that EXPECT_NEAR and differences such as grey.r - 20 don't wrap the
// way unsigned bytes would.
struct rgba {
    int r, g, b, a;
};

// Unpacks the pixel_argb at (x, y) into its four channels, each 0..255.
rgba pixel_at(const image_freeimage& image, int x, int y) {
    const qv::pixel_argb p = image.get(x, y);
    return {int(qv::argb_red(p)), int(qv::argb_green(p)), int(qv::argb_blue(p)), int(qv::argb_alpha(p))};
}

// Checks each channel on its own, so a failure names both the channel and the case given in what.
void expect_near(const rgba& actual, const rgba& expected, int tolerance, const std::string& what) {
    EXPECT_NEAR(actual.r, expected.r, tolerance) << what << " red";
    EXPECT_NEAR(actual.g, expected.g, tolerance) << what << " green";
    EXPECT_NEAR(actual.b, expected.b, tolerance) << what << " blue";
    EXPECT_NEAR(actual.a, expected.a, tolerance) << what << " alpha";
}

// A bitmap of one colour per row, written top-down.
using bitmap_maker = std::function<qv::freeimage_bitmap()>;

// The bitmap is two pixels wide, with one row per entry of rows: rows[y] is the palette index
// written to both pixels of scan line y. Entries past the end of the given palette are not
// written. Each index must fit bpp, so 1 bit takes 0 or 1 and 4 bits take 0..15.
qv::freeimage_bitmap palette_bitmap(int bpp, const std::vector<RGBQUAD>& palette, const std::vector<int>& rows) {
    qv::freeimage_bitmap dib(FreeImage_Allocate(2, int(rows.size()), bpp));
    std::copy(palette.begin(), palette.end(), FreeImage_GetPalette(dib.get()));
    for (int y = 0; y < int(rows.size()); ++y)
        for (unsigned x = 0; x < 2; ++x) {
            BYTE index = BYTE(rows[std::size_t(y)]);
            FreeImage_SetPixelIndex(dib.get(), x, unsigned(y), &index);
        }
    return dib;
}

// Builds a 2-pixel-wide bitmap of a non-standard FreeImage type. Pixel must be the struct that
// type stores, such as FIRGB16 for FIT_RGB16, because each scan line is reinterpreted as an array
// of Pixel. fill sets each pixel from its row number.
template <typename Pixel, typename Fill>
qv::freeimage_bitmap typed_bitmap(FREE_IMAGE_TYPE type, int rows, Fill fill) {
    qv::freeimage_bitmap dib(FreeImage_AllocateT(type, 2, rows));
    for (int y = 0; y < rows; ++y) {
        auto* line = reinterpret_cast<Pixel*>(FreeImage_GetScanLine(dib.get(), y));
        fill(line[0], y);
        fill(line[1], y);
    }
    return dib;
}

// A 32-bit bitmap of one colour per row (0xAARRGGBB), written as typed_bitmap writes its rows.
qv::freeimage_bitmap bgra_bitmap(const std::vector<std::uint32_t>& rows) {
    // The FI_RGBA_* byte offsets put each channel where this platform's FreeImage expects it, so
    // 0x010A141E becomes alpha 1, red 10, green 20, blue 30.
    qv::freeimage_bitmap dib(
        FreeImage_Allocate(2, int(rows.size()), 32, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK));
    for (int y = 0; y < int(rows.size()); ++y) {
        const std::uint32_t c = rows[std::size_t(y)];
        BYTE* line = FreeImage_GetScanLine(dib.get(), y);
        for (int x = 0; x < 2; ++x) {
            line[4 * x + FI_RGBA_RED] = BYTE(c >> 16);
            line[4 * x + FI_RGBA_GREEN] = BYTE(c >> 8);
            line[4 * x + FI_RGBA_BLUE] = BYTE(c);
            line[4 * x + FI_RGBA_ALPHA] = BYTE(c >> 24);
        }
    }
    return dib;
}

// Describes one round trip: the file name (which also labels a failure), the format to save in,
// the bitmap to save, and the colours expected at row 0 and row 1.
struct layout_case {
    const char* name;
    FREE_IMAGE_FORMAT fif;
    bitmap_maker make;
    rgba top, bottom;
};

const std::vector<layout_case>& layout_cases() {
    // The list is built once on the first call and shared by reference. Expected values are 8-bit:
    // a 16-bit channel keeps its high byte, so 0xC8C8 gives 200 and 0x8000 gives 128.
    static const std::vector<layout_case> cases = {
        {"rgb24.png", FIF_PNG,
         [] { return fixtures::rgb24(2, 2, [](int, int y) { return y == 0 ? 0xC86432u : 0x0A141Eu; }); },
         {200, 100, 50, 255}, {10, 20, 30, 255}},
        {"rgb24.bmp", FIF_BMP,
         [] { return fixtures::rgb24(2, 2, [](int, int y) { return y == 0 ? 0x102030u : 0x405060u; }); },
         {16, 32, 48, 255}, {64, 80, 96, 255}},
        {"rgb24.tif", FIF_TIFF,
         [] { return fixtures::rgb24(2, 2, [](int, int y) { return y == 0 ? 0xFF0000u : 0x0000FFu; }); },
         {255, 0, 0, 255}, {0, 0, 255, 255}},
        {"grey8.png", FIF_PNG,
         [] {
             // Palette entry i is grey i, so index 77 reads back as 77, 77, 77.
             std::vector<RGBQUAD> grey(256);
             for (int i = 0; i < 256; ++i)
                 grey[std::size_t(i)] = {BYTE(i), BYTE(i), BYTE(i), 0};
             return palette_bitmap(8, grey, {77, 200});
         },
         {77, 77, 77, 255}, {200, 200, 200, 255}},
        {"palette8.png", FIF_PNG,
         [] { return palette_bitmap(8, {{0, 0, 0, 0}, {0, 0, 255, 0}, {255, 0, 0, 0}}, {1, 2}); },
         {255, 0, 0, 255}, {0, 0, 255, 255}},
        {"palette4.bmp", FIF_BMP,
         [] { return palette_bitmap(4, {{0, 0, 0, 0}, {0, 255, 0, 0}}, {1, 0}); },
         {0, 255, 0, 255}, {0, 0, 0, 255}},
        {"mono1.png", FIF_PNG,
         [] { return palette_bitmap(1, {{0, 0, 0, 0}, {255, 255, 255, 0}}, {1, 0}); },
         {255, 255, 255, 255}, {0, 0, 0, 255}},
        {"rgb48.png", FIF_PNG,
         [] {
             return typed_bitmap<FIRGB16>(FIT_RGB16, 2, [](FIRGB16& p, int y) {
                 p = y == 0 ? FIRGB16{0xC8C8, 0x6464, 0x3232} : FIRGB16{0x0A0A, 0x1414, 0x1E1E};
             });
         },
         {200, 100, 50, 255}, {10, 20, 30, 255}},
        {"rgb48.tif", FIF_TIFF,
         [] {
             return typed_bitmap<FIRGB16>(FIT_RGB16, 2, [](FIRGB16& p, int y) {
                 p = y == 0 ? FIRGB16{0xFFFF, 0, 0} : FIRGB16{0, 0x8000, 0xFFFF};
             });
         },
         {255, 0, 0, 255}, {0, 128, 255, 255}},
        {"rgba64.png", FIF_PNG,
         [] {
             return typed_bitmap<FIRGBA16>(FIT_RGBA16, 2, [](FIRGBA16& p, int y) {
                 // Alpha 0x8080 is partial rather than zero, so it stays as transparency and reads
                 // 128.
                 p = y == 0 ? FIRGBA16{0xFFFF, 0, 0, 0x8080} : FIRGBA16{0, 0, 0xFFFF, 0xFFFF};
             });
         },
         {255, 0, 0, 128}, {0, 0, 255, 255}},
        // An alpha 0 everywhere is an unused channel, at 8 and at 16 bits; 0 in places, it is
        // transparency.
        {"alpha0.png", FIF_PNG, [] { return bgra_bitmap({0x00C86432, 0x000A141E}); }, {200, 100, 50, 255}, {10, 20, 30, 255}},
        {"alpha0_64.png", FIF_PNG,
         [] {
             return typed_bitmap<FIRGBA16>(FIT_RGBA16, 2, [](FIRGBA16& p, int y) {
                 // Every alpha is 0 here too, at 16 bits, so the channel counts as unused and
                 // reads back 255.
                 p = y == 0 ? FIRGBA16{0xFFFF, 0, 0, 0} : FIRGBA16{0, 0, 0xFFFF, 0};
             });
         },
         {255, 0, 0, 255}, {0, 0, 255, 255}},
        {"alpha0_above.png", FIF_PNG, [] { return bgra_bitmap({0x00C86432, 0x010A141E}); }, {200, 100, 50, 0}, {10, 20, 30, 1}},
        // 16-bit grey keeps its tones: no stretching between the darkest and the brightest pixel.
        {"grey16.png", FIF_PNG,
         [] {
             // 0x4000 and 0x8000 give 64 and 128, their high bytes, rather than a stretch of the
             // two values to 0 and 255.
             return typed_bitmap<WORD>(FIT_UINT16, 2, [](WORD& p, int y) { p = y == 0 ? 0x4000 : 0x8000; });
         },
         {64, 64, 64, 255}, {128, 128, 128, 255}},
        // Float channels are clamped to 0..1, never wrapped.
        {"float.tif", FIF_TIFF,
         [] {
             return typed_bitmap<FIRGBF>(FIT_RGBF, 2, [](FIRGBF& p, int y) {
                 // 0.5 and 0.25 times 255 are 127.5 and 63.75, and are expected as 127 and 63
                 // within one unit. 1.5 and -0.5 clamp to 255 and 0.
                 p = y == 0 ? FIRGBF{0.5f, 1.0f, 0.0f} : FIRGBF{1.5f, -0.5f, 0.25f};
             });
         },
         {127, 255, 0, 255}, {255, 0, 63, 255}},
    };
    return cases;
}

// Saves each layout, loads it back, and checks four things: the bitmap type, 4 bytes per pixel,
// the colours at (1,0) and (0,1) within one unit, and that the colour transform reads TYPE_BGRA_8
// to match the stored pixels.
TEST(ImageLoad, EveryLayoutEndsAs32BitBgraTopDown) {
    fixtures::scratch files;
    for (const layout_case& c : layout_cases()) {
        qv::freeimage_bitmap dib = c.make();
        fixtures::save(dib.get(), c.fif, files.path(c.name));
        const image_freeimage image(files.path(c.name), false, {});
        ASSERT_TRUE(image) << c.name;
        EXPECT_EQ(FreeImage_GetImageType(image.get_bitmap()), FIT_BITMAP) << c.name;
        ASSERT_EQ(image.bytes_per_pixel(), 4) << c.name;
        expect_near(pixel_at(image, 1, 0), c.top, 1, std::string(c.name) + " top");
        expect_near(pixel_at(image, 0, 1), c.bottom, 1, std::string(c.name) + " bottom");
        EXPECT_EQ(cmsGetTransformInputFormat(image.get_icc_profile_transform()), cmsUInt32Number(TYPE_BGRA_8))
            << c.name;
    }
}

// With keep_16_bit_channels the load stops at FIT_RGBA16 instead of 8-bit BGRA, and the
// transform's input format follows it to TYPE_RGBA_16.
TEST(ImageLoad, KeepingSixteenBitChannelsGivesRgba16) {
    fixtures::scratch files;
    qv::freeimage_bitmap deep = typed_bitmap<FIRGB16>(FIT_RGB16, 1, [](FIRGB16& p, int) { p = {1234, 40000, 65535}; });
    fixtures::save(deep.get(), FIF_TIFF, files.path("deep.tif"));
    qv::freeimage_bitmap floats =
        typed_bitmap<FIRGBF>(FIT_RGBF, 1, [](FIRGBF& p, int) { p = {0.5f, 1.0f, 1.5f}; });
    fixtures::save(floats.get(), FIF_TIFF, files.path("float.tif"));

    const image_freeimage tiff(files.path("deep.tif"), qv::metadata_map(), qv::load_depth::keep_16_bit_channels);
    ASSERT_EQ(FreeImage_GetImageType(tiff.get_bitmap()), FIT_RGBA16);
    const auto* p = reinterpret_cast<const FIRGBA16*>(tiff.data_row(0));
    // The RGB16 values come through unchanged, and the added alpha is opaque 65535.
    EXPECT_EQ(p->red, 1234);
    EXPECT_EQ(p->green, 40000);
    EXPECT_EQ(p->blue, 65535);
    EXPECT_EQ(p->alpha, 65535);
    EXPECT_EQ(cmsGetTransformInputFormat(tiff.get_icc_profile_transform()), cmsUInt32Number(TYPE_RGBA_16));

    const image_freeimage rgbf(files.path("float.tif"), qv::metadata_map(), qv::load_depth::keep_16_bit_channels);
    ASSERT_EQ(FreeImage_GetImageType(rgbf.get_bitmap()), FIT_RGBA16);
    const auto* f = reinterpret_cast<const FIRGBA16*>(rgbf.data_row(0));
    // Float 0.5 becomes 32767, because 0.5 x 65535 = 32767.5 and the fraction is dropped. Both 1.0
    // and 1.5 end at 65535.
    EXPECT_EQ(f->red, 32767);
    EXPECT_EQ(f->green, 65535);
    EXPECT_EQ(f->blue, 65535);  // 1.5 clamped
    EXPECT_EQ(f->alpha, 65535);
}

// Describes one EXIF lookup: the metadata given to the constructor, the expected end of the
// printed line, and whether Adobe RGB should be chosen.
struct exif_case {
    qv::metadata_map metadata;
    std::string line_end;
    bool adobe;
};

TEST(ImageLoad, WithoutEmbeddedProfileTheExifColourSpaceDecides) {
    fixtures::scratch files;
    qv::freeimage_bitmap dib = fixtures::rgb24(1, 1, [](int, int) { return 0x808080u; });
    fixtures::save(dib.get(), FIF_PNG, files.path("plain.png"));
    // The printed line carries the path in UTF-8, so the expected text is built from the same
    // form.
    const std::string path = files.utf8("plain.png");
    const std::string adobe_description =
        qv::monitor_profile_helper::get_profile_description(
            qv::open_profile(fixtures::adobe_rgb_profile_bytes().data(), fixtures::adobe_rgb_profile_bytes().size())
                .get())
            .toStdString();

    // ColorSpace must be exactly "sRGB"; lowercase "srgb" falls to the can't-figure-out line.
    // Uncalibrated picks Adobe RGB only with the R03 InteropIndex, and R98 or no index falls back
    // to sRGB. An empty map gives the not-available line.
    const exif_case cases[] = {
        {{}, "EXIF profile detection failed or not available. Assuming sRGB", false},
        {{{"ColorSpace", "sRGB"}}, "sRGB profile detected", false},
        {{{"ColorSpace", "srgb"}}, "Can't figure out color profile via EXIF! Assuming sRGB", false},
        {{{"ColorSpace", "Uncalibrated"}, {"InteropIndex", "R03 - DCF option file (Adobe RGB)"}},
         "AdobeRGB profile detected", true},
        {{{"ColorSpace", "Uncalibrated"}, {"InteropIndex", "R98 - DCF basic file (sRGB)"}},
         "Can't figure out color profile via EXIF! Assuming sRGB", false},
        {{{"ColorSpace", "Uncalibrated"}}, "Can't figure out color profile via EXIF! Assuming sRGB", false},
    };
    for (const exif_case& c : cases) {
        testing::internal::CaptureStdout();
        const image_freeimage image(files.path("plain.png"), false, c.metadata);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(printed, path + " has no embedded ICC profile. Trying EXIF... " + c.line_end + "\n");
        EXPECT_EQ(description_of(image), c.adobe ? adobe_description : "sRGB built-in") << c.line_end;
        // In every case only the profile changes: the grey pixel stays 0xFF808080 and a transform
        // is still built.
        EXPECT_EQ(image.get(0, 0), 0xFF808080u) << "pixels are not converted";
        EXPECT_NE(image.get_icc_profile_transform(), nullptr);
    }
}

// An Adobe RGB profile attached to a JPEG is reported by the load and written byte for byte into a
// saved copy.
TEST(ImageLoad, EmbeddedProfileBytesSurviveLoadAndSave) {
    fixtures::scratch files;
    const fixtures::bytes adobe = fixtures::adobe_rgb_profile_bytes();
    qv::freeimage_bitmap dib =
        fixtures::rgb24(4, 4, [](int x, int y) { return 0x204060u + 0x101010u * unsigned(x + y); });
    fixtures::attach_profile(dib.get(), adobe);
    fixtures::save(dib.get(), FIF_JPEG, files.path("adobe.jpg"), JPEG_QUALITYSUPERB);

    testing::internal::CaptureStdout();
    const image_freeimage image(files.path("adobe.jpg"), false, {});
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed,
              files.utf8("adobe.jpg") + " has embedded ICC profile. Description: " + description_of(image) + "\n");
    ASSERT_TRUE(image);

    ASSERT_TRUE(image.save(files.path("copy.jpg"), 90));
    qv::freeimage_bitmap written(FreeImage_Load(FIF_JPEG, files.utf8("copy.jpg").c_str(), 0));
    // The saved copy's profile is read with FreeImage directly rather than through
    // image_freeimage. The size is asserted before the byte comparison reads that many bytes.
    const FIICCPROFILE* icc = FreeImage_GetICCProfile(written.get());
    ASSERT_EQ(std::size_t(icc->size), adobe.size());
    EXPECT_TRUE(std::equal(adobe.begin(), adobe.end(), static_cast<const unsigned char*>(icc->data)));
}

// With an embedded sRGB profile, the image holds the same bytes as FreeImage's own accurate JPEG
// decode.
TEST(ImageLoad, EmbeddedSrgbLeavesThePixelsAsDecoded) {
    fixtures::scratch files;
    qv::freeimage_bitmap dib =
        fixtures::rgb24(3, 2, [](int x, int y) { return 0x305070u + 0x0F0700u * unsigned(x + 3 * y); });
    fixtures::attach_profile(dib.get(), fixtures::srgb_profile_bytes());
    fixtures::save(dib.get(), FIF_JPEG, files.path("srgb.jpg"), JPEG_QUALITYSUPERB);
    qv::freeimage_bitmap decoded(FreeImage_Load(FIF_JPEG, files.utf8("srgb.jpg").c_str(), JPEG_ACCURATE));
    // The reference is flipped so that its scan line y lines up with image row y.
    FreeImage_FlipVertical(decoded.get());

    const image_freeimage image(files.path("srgb.jpg"), false, {});
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            // The reference is 24-bit, 3 bytes per pixel, and is indexed with FreeImage's channel
            // offsets.
            const BYTE* expected = FreeImage_GetScanLine(decoded.get(), y) + 3 * x;
            const qv::pixel_argb actual = image.get(x, y);
            EXPECT_EQ(qv::argb_blue(actual), expected[FI_RGBA_BLUE]);
            EXPECT_EQ(qv::argb_green(actual), expected[FI_RGBA_GREEN]);
            EXPECT_EQ(qv::argb_red(actual), expected[FI_RGBA_RED]);
        }
}

// Writes 1x1 grey TIFFs whose profile has a chosen illuminant X. TearDown puts the static
// non_d50_profile_fallback back to 0, so a test that changes it doesn't carry the setting into
// later tests.
class NonD50Profile : public testing::Test {
protected:
    // In TIFF: libpng refuses to write a profile whose illuminant is not D50.
    void write_grey_tiff(const char* name, std::int32_t illuminant_x) {
        qv::freeimage_bitmap dib = fixtures::rgb24(1, 1, [](int, int) { return 0x808080u; });
        fixtures::attach_profile(dib.get(), fixtures::rgb_profile_with_illuminant_x(illuminant_x));
        fixtures::save(dib.get(), FIF_TIFF, files.path(name));
    }
    void TearDown() override { image_freeimage::non_d50_profile_fallback = 0; }
    fixtures::scratch files;
};

TEST_F(NonD50Profile, IsConvertedToSrgbOneUnitOffAlready) {
    // 63190 is the value this test treats as D50, as the file name d50.tif shows; 63189 is one
    // unit below it.
    write_grey_tiff("d50.tif", 63190);
    write_grey_tiff("off.tif", 63189);

    const image_freeimage kept(files.path("d50.tif"), false, {});
    // The D50 file keeps both its profile and its pixels.
    EXPECT_TRUE(kept.profile_is_d50());
    EXPECT_EQ(kept.get(0, 0), 0xFF808080u);

    testing::internal::CaptureStdout();
    const image_freeimage converted(files.path("off.tif"), false, {});
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Profile does NOT have a D50 illuminant. Converting to sRGB.\n"), std::string::npos);
    EXPECT_EQ(description_of(converted), "sRGB built-in");
    // After the conversion the profile is the built-in sRGB, which itself counts as D50.
    EXPECT_TRUE(converted.profile_is_d50());
    // Mid grey under gamma 1.8 is brighter in sRGB.
    const rgba p = pixel_at(converted, 0, 0);
    EXPECT_NEAR(p.r, 147, 4);
    EXPECT_EQ(p.r, p.g);
    EXPECT_EQ(p.a, 255);
}

// non_d50_profile_fallback 1 picks Adobe RGB, checked by the loaded profile's size matching the
// Adobe fixture. An unknown value such as 7 warns on stderr and uses sRGB.
TEST_F(NonD50Profile, FallbackChoosesAdobeRgbOrWarns) {
    write_grey_tiff("off.tif", 63189);
    image_freeimage::non_d50_profile_fallback = 1;
    testing::internal::CaptureStdout();
    const image_freeimage adobe(files.path("off.tif"), false, {});
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Converting to AdobeRGB."), std::string::npos);
    EXPECT_EQ(std::size_t(adobe.get_icc_profile()->size), fixtures::adobe_rgb_profile_bytes().size());

    image_freeimage::non_d50_profile_fallback = 7;
    testing::internal::CaptureStderr();
    const image_freeimage srgb(files.path("off.tif"), false, {});
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Unknown fallback profile selected. Fallback to sRGB!!!"),
              std::string::npos);
    EXPECT_EQ(description_of(srgb), "sRGB built-in");
}

// A plain CMYK JPEG is converted to sRGB directly. One that carries a CMYK profile goes through
// that profile, so the profile's paper colour shows in the result.
TEST(ImageLoad, CmykJpegIsConvertedWithItsProfileOrPlainly) {
    fixtures::scratch files;
    // Top row: no ink, full cyan; bottom row: full black, full magenta + yellow.
    const auto ink = [](int x, int y) -> std::array<std::uint8_t, 4> {
        if (y == 0)
            return x == 0 ? std::array<std::uint8_t, 4>{0, 0, 0, 0} : std::array<std::uint8_t, 4>{255, 0, 0, 0};
        return x == 0 ? std::array<std::uint8_t, 4>{0, 0, 0, 255} : std::array<std::uint8_t, 4>{0, 255, 255, 0};
    };
    // The empty braces embed no profile.
    fixtures::write_cmyk_jpeg(files.path("plain.jpg"), 2, 2, ink, {});
    // Half black on the profile's darker, yellowish paper (plain conversion: neutral grey 127).
    fixtures::write_cmyk_jpeg(files.path("profiled.jpg"), 1, 1,
                              [](int, int) { return std::array<std::uint8_t, 4>{0, 0, 0, 128}; },
                              fixtures::tinted_cmyk_profile_bytes());

    const image_freeimage plain(files.path("plain.jpg"), false, {});
    ASSERT_EQ(plain.bytes_per_pixel(), 4);
    // Cyan ink removes red, magenta plus yellow leave red, and full black gives black, each within
    // 3.
    expect_near(pixel_at(plain, 0, 0), {255, 255, 255, 255}, 3, "no ink");
    expect_near(pixel_at(plain, 1, 0), {0, 255, 255, 255}, 3, "cyan");
    expect_near(pixel_at(plain, 0, 1), {0, 0, 0, 255}, 3, "black");
    expect_near(pixel_at(plain, 1, 1), {255, 0, 0, 255}, 3, "red");
    EXPECT_EQ(description_of(plain), "sRGB built-in");

    const image_freeimage profiled(files.path("profiled.jpg"), false, {});
    ASSERT_EQ(profiled.bytes_per_pixel(), 4);
    const rgba grey = pixel_at(profiled, 0, 0);
    // Blue well below red shows the yellowish paper, and red below the plain conversion's 127
    // shows the darker paper.
    EXPECT_LT(grey.b, grey.r - 20) << "the profile's yellowish paper shows: " << grey.r << "," << grey.g;
    EXPECT_LT(grey.r, 127) << "and its darker paper";
    EXPECT_EQ(grey.a, 255);
    EXPECT_EQ(description_of(profiled), "sRGB built-in");
    // The converted bitmap is no longer CMYK, and its profile is sRGB.
    EXPECT_NE(FreeImage_GetColorType(profiled.get_bitmap()), FIC_CMYK);
}

// A CMYK TIFF converts exactly, with tolerance 0: no ink is white, and magenta plus yellow is pure
// red.
TEST(ImageLoad, CmykTiffIsConvertedToo) {
    fixtures::scratch files;
    qv::freeimage_bitmap dib(FreeImage_Allocate(2, 1, 32));
    BYTE* inks = FreeImage_GetBits(dib.get());
    const BYTE values[] = {0, 0, 0, 0, 0, 255, 255, 0};  // C, M, Y, K: no ink; magenta + yellow
    std::copy(values, values + 8, inks);
    // The four bytes per pixel are inks, so the bitmap's ICC record is flagged CMYK and the TIFF
    // is saved with TIFF_CMYK.
    FreeImage_GetICCProfile(dib.get())->flags |= FIICC_COLOR_IS_CMYK;
    fixtures::save(dib.get(), FIF_TIFF, files.path("cmyk.tif"), TIFF_CMYK);

    const image_freeimage image(files.path("cmyk.tif"), false, {});
    ASSERT_EQ(image.bytes_per_pixel(), 4);
    expect_near(pixel_at(image, 0, 0), {255, 255, 255, 255}, 0, "no ink");
    expect_near(pixel_at(image, 1, 0), {255, 0, 0, 255}, 0, "red");
}

// A grey profile of gamma 1.0 makes the 8-bit values linear, and the load turns them into sRGB.
// Index 128 reads about 188 and stays neutral, while 0 stays 0.
TEST(ImageLoad, GreyProfileIsAppliedIntoSrgb) {
    fixtures::scratch files;
    std::vector<RGBQUAD> grey(256);
    for (int i = 0; i < 256; ++i)
        grey[std::size_t(i)] = {BYTE(i), BYTE(i), BYTE(i), 0};
    qv::freeimage_bitmap dib = palette_bitmap(8, grey, {128, 0});
    fixtures::attach_profile(dib.get(), fixtures::grey_profile_bytes(1.0));
    fixtures::save(dib.get(), FIF_TIFF, files.path("linear.tif"));

    const image_freeimage image(files.path("linear.tif"), false, {});
    const rgba mid = pixel_at(image, 0, 0);
    EXPECT_NEAR(mid.r, 188, 3);  // linear 0.5 in sRGB
    EXPECT_EQ(mid.r, mid.g);
    EXPECT_EQ(mid.g, mid.b);
    EXPECT_EQ(pixel_at(image, 0, 1).r, 0);
    EXPECT_EQ(description_of(image), "sRGB built-in");
}

// 200 bytes of 0x5A can't be read as a profile. The load warns on stderr, leaves the pixels
// untouched and uses sRGB, which the EXIF ColorSpace also gives.
TEST(ImageLoad, UnreadableEmbeddedProfileIsReplaced) {
    fixtures::scratch files;
    qv::freeimage_bitmap dib = fixtures::rgb24(1, 1, [](int, int) { return 0x336699u; });
    fixtures::attach_profile(dib.get(), fixtures::bytes(200, 0x5A));
    fixtures::save(dib.get(), FIF_TIFF, files.path("junk-profile.tif"));

    testing::internal::CaptureStderr();
    const image_freeimage image(files.path("junk-profile.tif"), false, {{"ColorSpace", "sRGB"}});
    EXPECT_NE(testing::internal::GetCapturedStderr().find("the embedded ICC profile can't be read"), std::string::npos);
    ASSERT_TRUE(image);
    EXPECT_EQ(image.get(0, 0), 0xFF336699u);
    EXPECT_EQ(description_of(image), "sRGB built-in");
}

// A PNG saved under a .jpg name still decodes as a PNG, because its bytes decide the format.
TEST(ImageLoad, ContentsDecideTheFormatNotTheName) {
    fixtures::scratch files;
    qv::freeimage_bitmap dib = fixtures::rgb24(1, 1, [](int, int) { return 0x123456u; });
    fixtures::save(dib.get(), FIF_PNG, files.path("really-a-png.jpg"));
    const image_freeimage image(files.path("really-a-png.jpg"), false, {});
    EXPECT_EQ(image.get(0, 0), 0xFF123456u);
}

// A file with nothing decodable gives an empty image: false, width 0, no profile, and a "Can't
// load <path>: " line on stderr.
TEST(ImageLoad, FilesThatDontDecodeGiveAnEmptyImageAndAMessage) {
    fixtures::scratch files;
    qv::freeimage_bitmap dib =
        fixtures::rgb24(64, 64, [](int x, int y) { return unsigned(x * 4) << 16 | unsigned(y * 4); });
    fixtures::save(dib.get(), FIF_JPEG, files.path("good.jpg"), 90);
    const fixtures::bytes jpeg = fixtures::read_file(files.path("good.jpg"));
    // Keeps only the first 20 bytes, the start of the header with no image data.
    fixtures::bytes header_only(jpeg.begin(), jpeg.begin() + 20);
    const unsigned char start_of_scan[] = {0xFF, 0xDA};
    // The first 0xFF 0xDA pair is JPEG's start-of-scan marker, which separates the header tables
    // from the compressed data.
    const auto scan = std::search(jpeg.begin(), jpeg.end(), std::begin(start_of_scan), std::end(start_of_scan));
    ASSERT_NE(scan, jpeg.end());
    // Garbage to the end from a third of the scan on, or from halfway through the header tables.
    const std::size_t scan_at = std::size_t(scan - jpeg.begin());
    // Copies the JPEG and overwrites every byte from position from up to the last two with the low
    // byte of i * 7919. The last two bytes, the end-of-image marker of a complete JPEG, are kept.
    const auto garbage_from = [&jpeg](std::size_t from) {
        fixtures::bytes garbage = jpeg;
        for (std::size_t i = from; i < jpeg.size() - 2; ++i)
            garbage[i] = static_cast<unsigned char>(i * 7919);
        return garbage;
    };

    fixtures::write_file(files.path("empty.jpg"), fixtures::bytes{});
    fixtures::write_file(files.path("text.jpg"), std::string("This is a text file, not a photograph.\n"));
    fixtures::write_file(files.path("header-only.jpg"), header_only);
    fixtures::write_file(files.path("noise.png"), fixtures::bytes(4096, 0xA7));
    fixtures::write_file(files.path("noise"), fixtures::bytes(100, 0x01));

    // missing.jpg is never written.
    for (const char* name : {"missing.jpg", "empty.jpg", "text.jpg", "header-only.jpg", "noise.png", "noise"}) {
        testing::internal::CaptureStderr();
        const image_freeimage image(files.path(name), false, {});
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(image) << name;
        EXPECT_EQ(image.width(), 0) << name;
        EXPECT_EQ(image.get_profile(), nullptr) << name;
        EXPECT_NE(errors.find("Can't load " + files.utf8(name) + ": "), std::string::npos) << name << ": " << errors;
    }

    // Damage inside the scan: libjpeg reports it and decodes what it can. Garbage in the header
    // tables reads as markers whose segments claim more than is left: refused as damaged before
    // libjpeg sees it. Never a crash.
    fixtures::write_file(files.path("truncated.jpg"), fixtures::bytes(jpeg.begin(), scan + (jpeg.end() - scan) / 2));
    // The first file ends halfway through the scan data. The second is garbage from a third of the
    // way into the scan, and the third from half the scan marker's offset, inside the tables.
    fixtures::write_file(files.path("garbage-scan.jpg"), garbage_from(scan_at + (jpeg.size() - scan_at) / 3));
    fixtures::write_file(files.path("garbage-tables.jpg"), garbage_from(scan_at / 2));
    // Each damaged file gives the stderr text expected and whether part of the picture still
    // decodes.
    const struct {
        const char* name;
        const char* said;
        bool decoded_in_part;
    } damaged[] = {
        {"truncated.jpg", "FreeImage Error (fif=2, format=JPEG Format)", true},
        {"garbage-scan.jpg", "FreeImage Error (fif=2, format=JPEG Format)", true},
        {"garbage-tables.jpg", "the file is damaged: its 0x", false},
    };
    for (const auto& d : damaged) {
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        const image_freeimage image(files.path(d.name), false, {});
        const std::string errors = testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        EXPECT_NE(errors.find(d.said), std::string::npos) << d.name << errors;
        // When the outcome is wrong, the message shows the load's failure text.
        ASSERT_EQ(bool(image), d.decoded_in_part) << d.name << ": " << image.load_failure().toStdString();
        if (image) {
            EXPECT_EQ(image.width(), 64) << d.name;
            EXPECT_EQ(image.bytes_per_pixel(), 4) << d.name;
            // A partial decode keeps its full 64-pixel width and 4 bytes per pixel, and records
            // what the decoder reported.
            EXPECT_FALSE(image.decoder_warnings().empty()) << d.name;
        } else {
            // A refused file's failure names the marker segment whose length runs past the end.
            EXPECT_NE(image.load_failure().indexOf("marker segment claims"), -1) << d.name;
        }
    }
}

// A decode that met the end of the file too early, or corrupt data, still gives a picture; the
// load says so, for that load alone, also while other loads run on other threads.
TEST(ImageLoad, ADecodeThatReadOnlyPartOfTheFileSaysSoForThatLoad) {
    // A JPEG cut to its first 60% of bytes is loaded 40 times on one thread while the whole file
    // is loaded 40 times on another.
    fixtures::scratch files;
    qv::freeimage_bitmap dib =
        fixtures::rgb24(96, 64, [](int x, int y) { return unsigned(x * 37 % 256) << 16 | unsigned(y * 53 % 256); });
    fixtures::save(dib.get(), FIF_JPEG, files.path("whole.jpg"), 95);
    const fixtures::bytes jpeg = fixtures::read_file(files.path("whole.jpg"));
    fixtures::write_file(files.path("cut.jpg"), fixtures::bytes(jpeg.begin(), jpeg.begin() + long(jpeg.size() * 6 / 10)));

    std::atomic<int> wrong{0};
    const auto load_many = [&](const char* name, bool expect_warning) {
        for (int i = 0; i < 40; ++i) {
            const image_freeimage image(files.path(name), false, {});
            // A miss is a failed load, a cut load with no warnings, or a whole load with some.
            // wrong is atomic because both threads add to it.
            if (!image || image.decoder_warnings().empty() == expect_warning)
                ++wrong;
        }
    };
    // Both threads' stderr output is captured together and discarded.
    testing::internal::CaptureStderr();
    std::thread cut_loads(load_many, "cut.jpg", true);
    std::thread whole_loads(load_many, "whole.jpg", false);
    cut_loads.join();
    whole_loads.join();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(wrong, 0);

    testing::internal::CaptureStderr();
    const image_freeimage cut(files.path("cut.jpg"), false, {});
    testing::internal::GetCapturedStderr();
    // libjpeg's own wording reaches decoder_warnings, and a copy of the image keeps the same
    // warnings.
    EXPECT_NE(cut.decoder_warnings().find("Premature end of JPEG file"), std::string::npos) << cut.decoder_warnings();
    EXPECT_EQ(image_freeimage(cut).decoder_warnings(), cut.decoder_warnings()) << "a copy keeps it";
}

}  // namespace
