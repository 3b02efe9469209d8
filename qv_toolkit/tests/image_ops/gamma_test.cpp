// gamma and adjust_black_white: the tables of both paths, the clip points, alpha, and the pixel
// sizes they refuse.
#include "ops_support.h"

#include <string>

namespace {

using namespace ops_test;

// Close to 1 / 2.2; as an exponent below 1 it raises the mid-tones, as both tables show.
constexpr float one_over_2_2 = 0.45454544f;

// A FreeImage image with 16-bit channels; channel values c(x, y) for red, green, blue, alpha a.
freeimage make_rgba16(int width, int height, const std::function<std::uint16_t(int, int)>& c, std::uint16_t a) {
    // Made as an ordinary image and then switched to eight bytes per pixel; the loop then
    // overwrites every word.
    freeimage image(width, height, false);
    image.set_bytes_per_pixel(8);
    for (int y = 0; y < height; ++y) {
        // Each row is read as 16-bit words, four per pixel, so word 4x + 3 is the alpha of pixel
        // x; going through data_row skips any row padding.
        auto* words = reinterpret_cast<std::uint16_t*>(image.data_row(y));
        for (int x = 0; x < width; ++x) {
            words[4 * x] = words[4 * x + 1] = words[4 * x + 2] = c(x, y);
            words[4 * x + 3] = a;
        }
    }
    return image;
}

// Reads one 16-bit channel of pixel (x, y), with the same four-words-per-pixel layout that
// make_rgba16 writes.
std::uint16_t word_at(const freeimage& image, int x, int y, int channel) {
    return reinterpret_cast<const std::uint16_t*>(image.data_row(y))[4 * x + channel];
}

TEST(Gamma, EightBitTable) {
    // Input and expected output pairs; they fit 255 · (v / 255)^0.4545 cut to a whole number. For
    // example, 128 gives about 186.4 and so 186, while 0 and 255 stay fixed.
    const std::vector<std::pair<int, int>> table = {{0, 0}, {2, 28}, {64, 136}, {128, 186}, {255, 255}};
    // The input goes in the three low bytes and 0x7F in the fourth, which gamma must leave as it
    // is.
    plain4 image = make_image<plain4>(int(table.size()), 1, [&](int x, int) {
        const std::uint32_t v = std::uint32_t(table[std::size_t(x)].first);
        return v | v << 8 | v << 16 | 0x7F000000u;
    });
    image.gamma(one_over_2_2);
    for (std::size_t i = 0; i < table.size(); ++i) {
        const std::uint32_t out = value_at(image, int(i), 0);
        const std::uint32_t v = std::uint32_t(table[i].second);
        EXPECT_EQ(out, v | v << 8 | v << 16 | 0x7F000000u) << "input " << table[i].first;
    }
}

TEST(Gamma, SixteenBitTable) {
    // The same curve on 0–65535: 32768 gives about 47823.8 and so 47824.
    const std::vector<std::pair<int, int>> table = {{0, 0}, {256, 5270}, {32768, 47824}, {65535, 65535}};
    freeimage image = make_rgba16(int(table.size()), 1, [&](int x, int) { return std::uint16_t(table[std::size_t(x)].first); },
                                  1234);
    image.gamma(one_over_2_2);
    for (std::size_t i = 0; i < table.size(); ++i) {
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_EQ(word_at(image, int(i), 0, channel), table[i].second) << "input " << table[i].first;
        EXPECT_EQ(word_at(image, int(i), 0, 3), 1234);
    }
}

template <typename Image>
class ToneFourBytes : public testing::Test {};
using four_byte_storages = testing::Types<plain4, freeimage, crossbreed>;
TYPED_TEST_SUITE(ToneFourBytes, four_byte_storages);

TYPED_TEST(ToneFourBytes, ExponentOneChangesNothingAndAlphaNeverChanges) {
    const TypeParam source = make_image<TypeParam>(31, 17, random_values(11));
    TypeParam image = source;
    // An exponent of 1 must give back the exact bytes, with no rounding drift.
    image.gamma(1.0f);
    EXPECT_EQ(pixel_bytes(image), pixel_bytes(source));

    // Even strong settings, applied on top, must not touch the fourth byte of any pixel.
    image.gamma(2.2f);
    image.adjust_black_white(5.0f);
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 31; ++x)
            ASSERT_EQ(value_at(image, x, y) >> 24, value_at(source, x, y) >> 24);
}

TYPED_TEST(ToneFourBytes, SameBytesOnOneAndEightThreads) {
    const TypeParam source = make_image<TypeParam>(53, 41, random_values(12));
    expect_same_on_1_and_8_threads<TypeParam>([&] {
        // A fresh copy per run, so the one-thread and eight-thread results start from the same
        // pixels.
        TypeParam image = source;
        image.gamma(one_over_2_2);
        image.adjust_black_white(0.1f);
        return image;
    });
}

// 500 pixels at 30 and 500 at 200, 0.1 %: one pixel may clip at each end, so the black index is
// 90, the white index 600, and the levels 89 / 3 and 601 / 3.
TYPED_TEST(ToneFourBytes, BlackAndWhitePointExample) {
    // 1000 pixels: grey 30 in the top five rows and 200 in the bottom five, all with alpha 0xFF.
    TypeParam image = make_image<TypeParam>(100, 10, [](int, int y) { return y < 5 ? 0xFF1E1E1Eu : 0xFFC8C8C8u; });
    image.adjust_black_white(0.1f);
    // The span between the levels is 512/3. 30 gives (30 − 89/3) · 255 / (512/3) ≈ 0.5 and 200
    // gives ≈ 254.5; both are cut down, so the results are 0 and 254.
    EXPECT_EQ(value_at(image, 0, 0), 0xFF000000u);  // 30 → 0
    EXPECT_EQ(value_at(image, 0, 9), 0xFFFEFEFEu);  // 200 → 254
}

TEST(BlackWhite, NeighboursOfTheLevelsMapInside) {
    // 499 at 30, one at 31, 499 at 200, one at 201: the same clip points as the example.
    plain4 image = make_image<plain4>(100, 10, [](int x, int y) {
        if (y < 5)
            return x == 0 && y == 0 ? 0xFF1F1F1Fu : 0xFF1E1E1Eu;
        return x == 0 && y == 9 ? 0xFFC9C9C9u : 0xFFC8C8C8u;
    });
    image.adjust_black_white(0.1f);
    // With the same levels, 31 gives (31 − 89/3) · 255 / (512/3) ≈ 1.99, kept as 1, and 201 gives
    // ≈ 255.996, kept as 255.
    EXPECT_EQ(value_at(image, 1, 0), 0xFF000000u);  // 30 → 0
    EXPECT_EQ(value_at(image, 0, 0), 0xFF010101u);  // 31 → 1
    EXPECT_EQ(value_at(image, 1, 9), 0xFFFEFEFEu);  // 200 → 254
    EXPECT_EQ(value_at(image, 0, 9), 0xFFFFFFFFu);  // 201 → 255
}

TEST(BlackWhite, PureWhiteStaysFullOnBothPaths) {
    // Half the columns are 0x40 and half are pure white; after the stretch the white pixels must
    // still be 255 in every byte.
    plain4 eight = make_image<plain4>(10, 10, [](int x, int) { return x < 5 ? 0xFF404040u : 0xFFFFFFFFu; });
    eight.adjust_black_white(0.1f);
    EXPECT_EQ(value_at(eight, 9, 9), 0xFFFFFFFFu);

    // The 16-bit image with two levels: 65535 stays 65535 and the darker 16000 is pulled down to
    // 0.
    freeimage sixteen = make_rgba16(10, 10, [](int x, int) { return std::uint16_t(x < 5 ? 16000 : 65535); }, 65535);
    sixteen.adjust_black_white(0.1f);
    EXPECT_EQ(word_at(sixteen, 9, 9, 0), 65535);
    EXPECT_EQ(word_at(sixteen, 0, 0, 0), 0);
}

TEST(BlackWhite, SixteenBitPathStretchesAndSameOnAnyThreadCount) {
    const auto make = [] {
        // A ramp from 1000 up to 1000 + 700 · 66 + 13 · 28 = 47564, so clipping 1 % at each end
        // must send the darkest corner to 0 and the brightest to 65535.
        return make_rgba16(67, 29, [](int x, int y) { return std::uint16_t(1000 + 700 * x + 13 * y); }, 777);
    };
    const freeimage source = make();
    expect_same_on_1_and_8_threads<freeimage>([&] {
        freeimage image = source;
        image.adjust_black_white(1.0f);
        return image;
    });
    freeimage image = source;
    image.adjust_black_white(1.0f);
    EXPECT_EQ(word_at(image, 0, 0, 1), 0);
    EXPECT_EQ(word_at(image, 66, 28, 2), 65535);
    // The alpha word, 777, comes through the stretch untouched.
    EXPECT_EQ(word_at(image, 30, 10, 3), 777);
}

TEST(Tone, UnsupportedPixelSizesPrintALineAndChangeNothing) {
    // A call that must be refused, with the start of the line it must print.
    struct refusal {
        std::function<void()> run;
        std::string line;
    };
    grey one = make_image<grey>(4, 4, random_values(13));
    rgb three = make_image<rgb>(4, 4, random_values(14));
    freeimage fi_grey = make_grey_freeimage(4, 4, random_values(15));
    const auto one_before = pixel_bytes(one);
    const auto three_before = pixel_bytes(three);
    const auto fi_before = pixel_bytes(fi_grey);
    // Only 4 and 8 bytes per pixel are accepted, so 1-byte grey, 3-byte RGB and 1-byte FreeImage
    // grey are all refused.
    const std::string tail = " bytes per pixel. Only 4 or 8 bytes per pixel are supported.\n";
    const std::vector<refusal> refusals = {
        {[&] { one.gamma(2.0f); }, "gamma does not support images with 1" + tail},
        {[&] { three.adjust_black_white(0.1f); }, "adjust_black_white does not support images with 3" + tail},
        {[&] { fi_grey.gamma(2.0f); }, "gamma does not support images with 1" + tail},
        {[&] { fi_grey.adjust_black_white(0.1f); }, "adjust_black_white does not support images with 1" + tail},
    };
    for (const refusal& r : refusals) {
        // Captured per call, so each refusal's line is compared on its own.
        testing::internal::CaptureStdout();
        r.run();
        const std::string output = testing::internal::GetCapturedStdout();
        // Only the start of the output is compared, because the timer's report follows the refusal
        // line.
        EXPECT_EQ(output.substr(0, r.line.size()), r.line);
        EXPECT_NE(output.find("<- "), std::string::npos) << "the timer still reports";
    }
    // After all four refusals each image is byte for byte as before.
    EXPECT_EQ(pixel_bytes(one), one_before);
    EXPECT_EQ(pixel_bytes(three), three_before);
    EXPECT_EQ(pixel_bytes(fi_grey), fi_before);
}

TEST(Tone, AnImageWithoutPixelsIsLeftAlone) {
    // An image with no pixels: both calls still print their names, and the width stays 0.
    plain4 image(0, 0, false);
    testing::internal::CaptureStdout();
    image.gamma(2.0f);
    image.adjust_black_white(0.1f);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("gamma"), std::string::npos);
    EXPECT_NE(output.find("adjust_black_white"), std::string::npos);
    EXPECT_EQ(image.width(), 0);
}

}  // namespace
