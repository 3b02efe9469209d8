// load_reduced: the thumbnail's load decodes no more than the picture needs and still gives
// 32-bit BGRA for every file the library reads.
#include "fixtures.h"

#include <qv/image/image_load_reduced.h>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using photo = qv::image_unified<qv::image_freeimage>;

// Adds each pixel's green value into a 64-bit total and divides by the pixel count, giving the
// mean on the 0..255 scale.
double mean_green(const photo& image) {
    std::uint64_t sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += qv::argb_green(image.get(x, y));
    return double(sum) / (double(image.width()) * image.height());
}

// Each case is the long edge asked for, then the width and height expected from the 800x600 JPEG.
TEST(LoadReduced, JpegDecodesAtTheSmallestEighthStepThatKeepsTheLongEdge) {
    fixtures::scratch files;
    // An 800x600 pattern of x XOR y, masked to 24 bits, gives the JPEG detail at every scale.
    const qv::freeimage_bitmap dib = fixtures::rgb24(800, 600, [](int x, int y) { return std::uint32_t(x ^ y) & 0xFFFFFFu; });
    fixtures::save(dib.get(), FIF_JPEG, files.path("big.jpg"), 90);
    struct size_case {
        int long_edge, width, height;
    };
    // The decode keeps the smallest of 1/8, 1/4, 1/2 or full scale whose long edge still reaches
    // the request. 112 gives 800/4 = 200, because 800/8 = 100 falls short. 100 gives exactly 800/8
    // = 100, and 300 gives 800/2 = 400. 401 needs the whole 800, and 0 and 5000 also give the full
    // 800x600.
    for (const size_case& c : {size_case{112, 200, 150}, size_case{100, 100, 75}, size_case{300, 400, 300},
                               size_case{401, 800, 600}, size_case{0, 800, 600}, size_case{5000, 800, 600}}) {
        const photo image = qv::load_reduced(files.path("big.jpg"), c.long_edge);
        ASSERT_TRUE(image.storage()) << c.long_edge;
        EXPECT_EQ(image.width(), c.width) << c.long_edge;
        EXPECT_EQ(image.height(), c.height) << c.long_edge;
        EXPECT_EQ(image.bytes_per_pixel(), 4) << c.long_edge;
    }
}

// A 300x200 grey PNG, much larger than the 112 asked for, comes back at full size, and its 8-bit
// palette still ends as 4 bytes per pixel.
TEST(LoadReduced, OtherFormatsDecodeWholeInto32Bits) {
    fixtures::scratch files;
    // Palette entry i is grey i, so the 8-bit bitmap is a plain grey ramp.
    qv::freeimage_bitmap grey(FreeImage_Allocate(300, 200, 8));
    for (int i = 0; i < 256; ++i)
        FreeImage_GetPalette(grey.get())[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    fixtures::save(grey.get(), FIF_PNG, files.path("grey.png"));
    const photo image = qv::load_reduced(files.path("grey.png"), 112);
    ASSERT_TRUE(image.storage());
    EXPECT_EQ(image.width(), 300);
    EXPECT_EQ(image.height(), 200);
    EXPECT_EQ(image.bytes_per_pixel(), 4);
}

// The DNG is loaded twice: reduced, and through the photo constructor with the flags true, false,
// true as the reference named linear.
TEST(LoadReduced, CameraRawDecodesAtHalfSizeWithItsDisplayTone) {
    fixtures::scratch files;
    // A dim neutral ramp: linear data looks dark until it is toned.
    fixtures::write_dng(files.path("shot.dng"), 64, 48, [](int x, int) {
        // As x runs from 0 to 63, v runs from 0.02 to 0.32.
        const float v = 0.02f + 0.3f * float(x) / 63.f;
        return std::array<float, 3>{v, v, v};
    });
    // Whatever the two loads print to stdout is captured and thrown away, so it stays out of the
    // test log.
    testing::internal::CaptureStdout();
    const photo reduced = qv::load_reduced(files.path("shot.dng"), 112);
    const photo linear(files.path("shot.dng"), true, false, true);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(reduced.storage());
    ASSERT_TRUE(linear.storage());
    // The reduced decode is half the reference in each dimension.
    EXPECT_EQ(reduced.width(), linear.width() / 2);
    EXPECT_EQ(reduced.height(), linear.height() / 2);
    EXPECT_EQ(reduced.bytes_per_pixel(), 4);
    // The tone spreads the ramp over the whole range; the linear decode stays dark.
    EXPECT_GT(mean_green(reduced), mean_green(linear) + 40) << mean_green(reduced) << " vs " << mean_green(linear);
}

// There are three failures: text under a .jpg name, 3000 bytes of 0x42 under a .nef name, and a
// file that doesn't exist. Each one must give an image with no storage and a "Can't load" line on
// stderr, captured per load.
TEST(LoadReduced, FilesThatDontLoadGiveNoPixelsAndSayWhy) {
    fixtures::scratch files;
    fixtures::write_file(files.path("notes.jpg"), std::string("not a photograph"));
    fixtures::write_file(files.path("garbage.nef"), fixtures::bytes(3000, 0x42));
    for (const char* name : {"notes.jpg", "garbage.nef", "missing.png"}) {
        testing::internal::CaptureStderr();
        const photo image = qv::load_reduced(files.path(name), 112);
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(image.storage()) << name;
        EXPECT_NE(errors.find("Can't load"), std::string::npos) << name << ": " << errors;
    }
}

}  // namespace
