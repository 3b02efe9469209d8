// scaled_fast and scaled_and_translated_fast.
#include "ops_support.h"

#include <string>

namespace {

using namespace ops_test;

template <typename Image>
class ScaledFast : public testing::Test {};
TYPED_TEST_SUITE(ScaledFast, scalable_storages);

// Three equal rows 10 20 30 40 (the FreeImage member leaves sources of 2 rows or fewer unscaled).
template <typename Image>
Image tens() {
    // Pixel value 10 · (x + 1) in every byte, the same in each row.
    return make_image<Image>(4, 3, [](int x, int) { return std::uint32_t(10 * (x + 1)) * 0x01010101u; });
}

template <typename Image>
std::vector<int> first_bytes_of_row(const Image& image, int y) {
    std::vector<int> values;
    for (int x = 0; x < image.width(); ++x)
        values.push_back(int(value_at(image, x, y) & 0xFF));
    return values;
}

TYPED_TEST(ScaledFast, PicksOnePixelAHalfStepToTheRight) {
    // At equal size every pixel takes its right-hand neighbour; the last column repeats.
    EXPECT_EQ(first_bytes_of_row(tens<TypeParam>().scaled_fast(4, 3), 0), (std::vector<int>{20, 30, 40, 40}));
    // When halving, output column x reads source column 2x + 1, since half a step of 2 is 1:
    // columns 1 and 3, so 20 and 40.
    EXPECT_EQ(first_bytes_of_row(tens<TypeParam>().scaled_fast(2, 3), 2), (std::vector<int>{20, 40}));
}

TEST(ScaledFastFreeImage, GreyPicksTheNearestPixel) {
    // FreeImage grey picks without the half-step shift: at equal size it gives the identity, and
    // halving takes columns 0 and 2, that is 10 and 30, while staying 1 byte.
    const freeimage grey = make_grey_freeimage(4, 3, [](int x, int) { return std::uint32_t(10 * (x + 1)); });
    EXPECT_EQ(first_bytes_of_row(grey.scaled_fast(4, 3), 0), (std::vector<int>{10, 20, 30, 40}));
    const freeimage half = grey.scaled_fast(2, 3);
    EXPECT_EQ(half.bytes_per_pixel(), 1);
    EXPECT_EQ(first_bytes_of_row(half, 1), (std::vector<int>{10, 30}));
}

TYPED_TEST(ScaledFast, SizesOfZeroOrLessBecomeTen) {
    // A width of 0 becomes 10, while the positive height 7 is kept.
    const TypeParam result = make_image<TypeParam>(30, 20, random_values(50)).scaled_fast(0, 7);
    EXPECT_EQ(result.width(), 10);
    EXPECT_EQ(result.height(), 7);
}

TYPED_TEST(ScaledFast, SameBytesOnOneAndEightThreads) {
    const TypeParam source = make_image<TypeParam>(211, 149, random_values(51));
    // An uneven reduction, 211 × 149 to 112 × 79, must give identical bytes on one and on eight
    // threads.
    expect_same_on_1_and_8_threads<TypeParam>([&] { return source.scaled_fast(112, 79); });
}

TEST(ScaledFastFreeImage, SourcesTwoPixelsWideComeBackUnscaledWithMetadata) {
    freeimage narrow = make_image<freeimage>(2, 50, random_values(52));
    narrow.metadata["Make"] = "Quorvane";
    // Only two pixels wide, this FreeImage source comes back at its own 2 × 50 size, metadata
    // included.
    const freeimage result = narrow.scaled_fast(10, 10);
    EXPECT_EQ(result.width(), 2);
    EXPECT_EQ(result.height(), 50);
    EXPECT_EQ(result.metadata.size(), 1u);

    // The other storages scale anything that has pixels.
    EXPECT_EQ(make_image<plain4>(2, 50, random_values(53)).scaled_fast(10, 10).width(), 10);
    // A plain4 image with no pixels stays 0 wide.
    EXPECT_EQ(plain4(0, 0, false).scaled_fast(10, 10).width(), 0);
}

TEST(ScaledFastFreeImage, WidePixelsGiveA32BitThumbnail) {
    freeimage wide = make_image<freeimage>(40, 30, random_values(54));
    wide.set_bytes_per_pixel(8);
    // 16-bit channels go in, and a 4-byte thumbnail of the requested size comes out.
    const freeimage thumbnail = wide.scaled_fast(16, 12);
    EXPECT_EQ(thumbnail.bytes_per_pixel(), 4);
    EXPECT_EQ(thumbnail.width(), 16);
}

template <typename Image>
class ScaledAndTranslated : public testing::Test {};
TYPED_TEST_SUITE(ScaledAndTranslated, scalable_storages);

TYPED_TEST(ScaledAndTranslated, CutsShiftsAndLeavesZeroOutside) {
    // Each pixel holds 1 + x + 10y in every byte, so row 0 runs 1 to 6 and row 2 starts at 21.
    const TypeParam source = make_image<TypeParam>(6, 5, [](int x, int y) { return std::uint32_t(1 + x + 10 * y) * 0x01010101u; });
    // The calls print to stdout, so the output is captured and discarded.
    testing::internal::CaptureStdout();
    const TypeParam copy = source.scaled_and_translated_fast(0, 0, 4, 3, 1.0f, false);
    // The source position is offset + output position · zoom: with offsets −2 and −1, output (2,
    // 1) reads source (0, 0), and anything before column or row 0 comes out as 0.
    const TypeParam shifted = source.scaled_and_translated_fast(-2, -1, 4, 3, 1.0f, false);
    const TypeParam halved = source.scaled_and_translated_fast(-1, 0, 4, 1, 0.5f, false);
    testing::internal::GetCapturedStdout();

    EXPECT_EQ(first_bytes_of_row(copy, 0), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(first_bytes_of_row(copy, 2), (std::vector<int>{21, 22, 23, 24}));
    EXPECT_EQ(first_bytes_of_row(shifted, 0), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(first_bytes_of_row(shifted, 1), (std::vector<int>{0, 0, 1, 2}));
    // Positions -1 and -0.5 are outside and at 0; 0 and 0.5 take column 0.
    EXPECT_EQ(first_bytes_of_row(halved, 0), (std::vector<int>{0, 1, 1, 1}));
}

TYPED_TEST(ScaledAndTranslated, SameBytesOnOneAndEightThreads) {
    const TypeParam source = make_image<TypeParam>(97, 83, random_values(55));
    testing::internal::CaptureStdout();
    expect_same_on_1_and_8_threads<TypeParam>([&] { return source.scaled_and_translated_fast(-5, 9, 131, 61, 0.7f, false); });
    testing::internal::GetCapturedStdout();
}

TEST(ScaledAndTranslatedSizes, ZeroWidthIsTenOnFreeImageAndTwoElsewhere) {
    testing::internal::CaptureStdout();
    // A width of 0 becomes 10 on FreeImage but 2 on plain4; on crossbreed a height of −1 becomes
    // 2.
    EXPECT_EQ(make_image<freeimage>(8, 8, random_values(56)).scaled_and_translated_fast(0, 0, 0, 4, 1, false).width(), 10);
    EXPECT_EQ(make_image<plain4>(8, 8, random_values(56)).scaled_and_translated_fast(0, 0, 0, 4, 1, false).width(), 2);
    EXPECT_EQ(make_image<crossbreed>(8, 8, random_values(56)).scaled_and_translated_fast(0, 0, 4, -1, 1, false).height(), 2);
    testing::internal::GetCapturedStdout();
}

TEST(ScaledAndTranslatedFreeImage, ATinySourceGivesOpaqueBlack) {
    testing::internal::CaptureStdout();
    // A 2 × 2 FreeImage source fills the 5 × 4 result with opaque black: zero colour bytes and
    // alpha 0xFF.
    const freeimage result = make_image<freeimage>(2, 2, random_values(57)).scaled_and_translated_fast(0, 0, 5, 4, 1, false);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(result.width(), 5);
    EXPECT_EQ(value_at(result, 4, 3), 0xFF000000u);
}

TEST(ScaledAndTranslatedFreeImage, CentresAndPrintsItsParameters) {
    const freeimage source = make_image<freeimage>(8, 6, [](int x, int y) { return 0xFF000000u | std::uint32_t(1 + x + 10 * y); });
    testing::internal::CaptureStdout();
    // With the last argument true, the given offsets 100 and 100 are replaced to centre the
    // source: −(8 − 4) / 2 = −2 and −(6 − 4) / 2 = −1, which is what the printed line shows.
    const freeimage result = source.scaled_and_translated_fast(100, 100, 4, 4, 1.0f, true);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("offset_x: -2 offset_y: -1 new_width: 4 new_height: 4 zoom: 1 this->width(): 8 "
                          "this->height(): 6 \n"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("4x4"), std::string::npos) << "the timer is named with the size";
    // Offsets -2 and -1: the middle of the source lands in the middle of the result.
    EXPECT_EQ(value_at(result, 2, 1) & 0xFF, 1u);
    // Output (3, 3) reads source (1, 2), which holds 1 + 1 + 20 = 22.
    EXPECT_EQ(value_at(result, 3, 3) & 0xFF, 22u);
    // Output (1, 0) reads (−1, −1), outside the source, so the whole pixel, alpha included, is 0.
    EXPECT_EQ(value_at(result, 1, 0), 0u);
}

}  // namespace
