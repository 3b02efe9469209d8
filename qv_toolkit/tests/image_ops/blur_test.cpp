// The box blur: both vector bodies against a naive reference, the dispatch, and what it refuses.
#include "ops_support.h"

#include <qv/image/cpu_features.h>
#include <qv/image/image_blur.h>

#include <cmath>
#include <string>

namespace {

using namespace ops_test;

// Window positions outside the image take the nearest edge pixel, so the edge pixel is repeated:
// in a width of 5, index -2 reads 0 and index 7 reads 4.
int clamped(int i, int size) {
    return i < 0 ? 0 : (i >= size ? size - 1 : i);
}

// Window means pixel by pixel: rows, then columns; the float mean everywhere except the tail
// columns right of the last whole group of `group` pixels, which round down.
std::vector<unsigned char> reference_blur(const freeimage& image, int r, int group) {
    // n is the window length: radius 1 covers 3 pixels, radius 20 covers 41.
    const int w = image.width(), h = image.height(), n = 2 * r + 1;
    const float q = 1.0f / float(n);
    // Rounds to nearest (ties to even under the default rounding mode) and caps at 255. For
    // example, a sum of 255 with n = 3 gives 85.
    const auto mean = [q](int sum) { return static_cast<unsigned char>(std::min(255.0f, std::nearbyint(float(sum) * q))); };
    const std::vector<unsigned char> in = pixel_bytes(image);
    std::vector<unsigned char> rows(in.size()), out(in.size());
    // Pixels are four interleaved bytes, and each channel is averaged on its own.
    const auto index = [w](int x, int y, int c) { return std::size_t((y * w + x) * 4 + c); };
    // Row pass: each output byte is the rounded mean of its horizontal window, stored in rows.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int d = -r; d <= r; ++d)
                    sum += in[index(clamped(x + d, w), y, c)];
                rows[index(x, y, c)] = mean(sum);
            }
    // The first column that falls in the tail. Width 37 gives 32 with group 8 and 36 with group 4.
    // Width 12 with group 4 gives 12, so no column truncates.
    const int grouped = w - w % group;
    // The column pass sums the already rounded row means, not the original bytes, so the reference
    // rounds twice, as the vector bodies must.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int d = -r; d <= r; ++d)
                    sum += rows[index(x, clamped(y + d, h), c)];
                // Tail columns use integer division: a sum of 86 over n = 3 gives 28 rather than a
                // rounded value.
                out[index(x, y, c)] = x < grouped ? mean(sum) : static_cast<unsigned char>(sum / n);
            }
    return out;
}

// group is how many pixels one vector step covers; the reference uses it only to find the
// truncated tail columns.
struct body {
    const char* name;
    int group;
    void (*blur)(freeimage&, int);
    bool available;
};

// SSE2 is always listed as runnable; AVX2 is checked only where the probe reports it usable.
std::vector<body> bodies() {
    return {{"SSE2", 4, qv::blur_box_bpp4_sse2, true},
            {"AVX2", 8, qv::blur_box_bpp4_avx2, simd_availability::instance().avx2}};
}

struct blur_case {
    int width, height, radius;
};

// The cases cover widths that leave tails, images narrower than one group, and radii larger than
// the image, where the clamp repeats edge pixels many times over.
TEST(BoxBlur, BothBodiesMatchTheNaiveReferenceOnOneAndEightThreads) {
    const std::vector<blur_case> cases = {{37, 23, 1}, {37, 23, 5}, {12, 7, 3}, {6, 9, 1},
                                          {3, 5, 4},   {1, 1, 5},   {64, 3, 2}, {17, 40, 20}};
    for (const body& b : bodies()) {
        if (!b.available) {
            std::printf("%s body not available on this processor: not checked\n", b.name);
            continue;
        }
        // The seed restarts for each body, so both bodies are tested on the same images.
        unsigned seed = 60;
        for (const blur_case& c : cases) {
            const freeimage source = make_image<freeimage>(c.width, c.height, random_values(seed++));
            const std::vector<unsigned char> expected = reference_blur(source, c.radius, b.group);
            for (int threads : {1, 8}) {
                // The blur works in place, so each thread count gets its own copy of source, and
                // both copies must match the same expected bytes.
                scoped_core_count cores(threads);
                freeimage image = source;
                // Whatever the blur prints is captured and discarded.
                testing::internal::CaptureStdout();
                b.blur(image, c.radius);
                testing::internal::GetCapturedStdout();
                EXPECT_EQ(pixel_bytes(image), expected) << b.name << ' ' << c.width << 'x' << c.height << " radius "
                                                         << c.radius << " on " << threads << " threads";
            }
        }
    }
}

// A white pixel in black, radius 1: the row pass gives 255 / 3 = 85, the column pass 85 / 3,
// 28.33, which rounds and truncates alike to 28.
TEST(BoxBlur, AWhitePixelSpreadsOverItsThreeByThreeBlock) {
    for (const body& b : bodies()) {
        if (!b.available)
            continue;
        // Column 10 lies in the tail for the AVX2 body (12 - 12 % 8 = 8) and outside any tail for
        // SSE2, so the same result covers both the rounded and the truncated path.
        freeimage image = make_image<freeimage>(12, 5, [](int x, int y) { return x == 10 && y == 2 ? 0xFFFFFFFFu : 0xFF000000u; });
        testing::internal::CaptureStdout();
        b.blur(image, 1);
        testing::internal::GetCapturedStdout();
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 12; ++x) {
                const bool inside = x >= 9 && x <= 11 && y >= 1 && y <= 3;
                // 0x1C is 28 in each colour byte. The opaque alpha averages to 255 and stays 0xFF.
                EXPECT_EQ(value_at(image, x, y), inside ? 0xFF1C1C1Cu : 0xFF000000u) << b.name << " at " << x << ", " << y;
            }
    }
}

// Every window of a uniform image sums to n times the value, so rounding and truncating both
// return it exactly. Radius 30 is wider than both sides of the image.
TEST(BoxBlur, OneColourStaysAsItIs) {
    for (int radius : {1, 2, 7, 30}) {
        freeimage image = make_image<freeimage>(23, 11, [](int, int) { return 0x80C0FFEEu; });
        testing::internal::CaptureStdout();
        image.blur_box(radius);
        testing::internal::GetCapturedStdout();
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 23; ++x)
                ASSERT_EQ(value_at(image, x, y), 0x80C0FFEEu) << "radius " << radius;
    }
}

// Both 0 and a negative radius must return before the timing lines are printed.
TEST(BoxBlur, ARadiusOfZeroOrLessChangesNothingAndPrintsNothing) {
    const freeimage source = make_image<freeimage>(9, 9, random_values(70));
    for (int radius : {0, -3}) {
        freeimage image = source;
        testing::internal::CaptureStdout();
        image.blur_box(radius);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(pixel_bytes(image), pixel_bytes(source));
    }
}

// A default-constructed image has no bitmap, and blurring must not create one.
TEST(BoxBlur, AnImageWithoutPixelsStaysEmpty) {
    freeimage image;
    testing::internal::CaptureStdout();
    image.blur_box(3);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(image.get_bitmap(), nullptr);
}

// The reference depends on which body the dispatch chose: width 29 leaves 5 truncated columns with
// group 8 but only 1 with group 4.
TEST(BoxBlur, UsesTheBodyTheProcessorAllowsAndTimesBothPasses) {
    const freeimage source = make_image<freeimage>(29, 13, random_values(71));
    freeimage image = source;
    testing::internal::CaptureStdout();
    image.blur_box(2);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("<- rows"), std::string::npos);
    EXPECT_NE(output.find("<- columns"), std::string::npos);
    const int group = simd_availability::instance().avx2 ? 8 : 4;
    EXPECT_EQ(pixel_bytes(image), reference_blur(source, 2, group));
}

TEST(BoxBlurDeathTest, OtherPixelSizesEndTheProcessWithTheBlurMessage) {
    freeimage image = make_image<freeimage>(8, 8, random_values(72));
    image.set_bytes_per_pixel(3);
    // EXPECT_EXIT matches this pattern against the child's stderr, and the child must exit with
    // code 255.
    EXPECT_EXIT(image.blur_box(2), testing::ExitedWithCode(255), "ERROR: box blur currently only available for a bpp of 4.");
}

}  // namespace
