// scaled_bilinear: the numeric examples, and the fast version against the plain reference on
// random images of odd sizes, on one and on eight threads.
#include "ops_support.h"
#include "scale_reference.h"

#include <qv/image/icc_profile.h>

namespace {

using namespace ops_test;

template <typename Image>
plain_image as_plain(const Image& image) {
    // Copies the size, the pixel size and the unpadded pixel bytes into the form that
    // reference_scaled_bilinear takes.
    return {image.width(), image.height(), image.bytes_per_pixel(), pixel_bytes(image)};
}

// A grey value in every byte of the storage's pixel.
template <typename Image>
Image grey_image(int width, int height, const std::vector<int>& values) {
    return make_image<Image>(width, height, [&](int x, int y) {
        const std::uint32_t v = std::uint32_t(values[std::size_t(y * width + x)]);
        // Multiplying by 0x01010101 repeats the byte four times; make_image writes only as many
        // low bytes as the storage has, so a grey pixel gets it once.
        return v * 0x01010101u;
    });
}

template <typename Image>
std::vector<int> grey_values(const Image& image) {
    std::vector<int> values;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const std::uint32_t v = value_at(image, x, y);
            // Every channel must carry the same value: for a 1-byte storage the value is the byte
            // itself, otherwise it is that byte repeated four times.
            EXPECT_EQ(v, (v & 0xFF) * (image.bytes_per_pixel() == 1 ? 1u : 0x01010101u)) << "all channels alike";
            values.push_back(int(v & 0xFF));
        }
    return values;
}

template <typename Image>
class ScaledBilinear : public testing::Test {};
TYPED_TEST_SUITE(ScaledBilinear, scalable_storages);

struct scale_example {
    const char* name;
    int width, height;
    std::vector<int> source;
    int new_width, new_height;
    std::vector<int> result;
};

TYPED_TEST(ScaledBilinear, NumericExamples) {
    // Sources and results are listed row by row; the column case expects the same numbers as the
    // row case, and the same-size case expects its source back.
    const std::vector<scale_example> examples = {
        {"enlarge a row", 2, 1, {0, 255}, 4, 1, {0, 7, 135, 255}},
        {"enlarge a square", 2, 2, {0, 255, 255, 0}, 4, 4,
         {0, 7, 135, 255, 7, 14, 134, 247, 135, 134, 126, 119, 255, 247, 119, 0}},
        {"reduce five to three", 5, 1, {10, 20, 30, 40, 50}, 3, 1, {14, 30, 46}},
        {"reduce seven to three", 7, 1, {0, 255, 0, 255, 0, 255, 0}, 3, 1, {109, 109, 109}},
        {"reduce a column", 1, 5, {10, 20, 30, 40, 50}, 1, 3, {14, 30, 46}},
        {"same size is unchanged", 3, 2, {1, 2, 3, 250, 251, 252}, 3, 2, {1, 2, 3, 250, 251, 252}},
    };
    for (const scale_example& e : examples) {
        const TypeParam source = grey_image<TypeParam>(e.width, e.height, e.source);
        // Called on a const source; the result is a separate image of the requested size.
        const TypeParam result = source.scaled_bilinear(e.new_width, e.new_height);
        ASSERT_EQ(result.width(), e.new_width) << e.name;
        ASSERT_EQ(result.height(), e.new_height) << e.name;
        EXPECT_EQ(grey_values(result), e.result) << e.name;
    }
}

struct size_case {
    int width, height, new_width, new_height;
};

TYPED_TEST(ScaledBilinear, MatchesTheReferenceOnRandomImagesOnOneAndEightThreads) {
    // Reductions, enlargements, mixed cases, a 1 × 1 result and a 1 × 1 source, all with uneven
    // sides.
    const std::vector<size_case> sizes = {
        {97, 61, 31, 17},   {101, 67, 100, 66}, {53, 39, 53, 39},  {255, 3, 1, 1},   {33, 257, 7, 251},
        {13, 7, 41, 29},    {61, 37, 80, 20},   {9, 71, 5, 140},   {3, 5, 1000, 11}, {1, 1, 17, 3},
        // Whole-number factors (halving, as to the full-size box, and 3, 4, 6) take their own paths.
        {98, 62, 49, 31},   {99, 2, 33, 1},     {120, 45, 30, 15}, {66, 40, 11, 20},
    };
    // Each size gets its own seed, so no two sources share their pixels.
    unsigned seed = 30;
    for (const size_case& s : sizes) {
        const TypeParam source = make_image<TypeParam>(s.width, s.height, random_values(seed++));
        // The expected bytes are computed once, and both thread counts must match them exactly.
        const plain_image expected = reference_scaled_bilinear(as_plain(source), s.new_width, s.new_height);
        for (int threads : {1, 8}) {
            // Sets the core count only for this pass of the loop.
            scoped_core_count cores(threads);
            const TypeParam result = source.scaled_bilinear(s.new_width, s.new_height);
            ASSERT_EQ(result.width(), s.new_width);
            ASSERT_EQ(result.height(), s.new_height);
            EXPECT_EQ(pixel_bytes(result), expected.bytes)
                << s.width << "x" << s.height << " to " << s.new_width << "x" << s.new_height << " on " << threads
                << " threads";
        }
    }
}

// Enlargements of 483 times or more would place the last samples past the last column and row.
TYPED_TEST(ScaledBilinear, HugeEnlargementsStayInsideTheSource) {
    // Columns 0 and 255 enlarged 500 times: the last column of the first and last rows must be
    // exactly 255, and the first row must never fall from left to right.
    const TypeParam source = grey_image<TypeParam>(2, 2, {0, 255, 0, 255});
    const TypeParam result = source.scaled_bilinear(1000, 1000);
    const std::vector<int> values = grey_values(result);
    EXPECT_EQ(values[999], 255);
    EXPECT_EQ(values[999 * 1000 + 999], 255);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.begin() + 1000));
}

TYPED_TEST(ScaledBilinear, SizesOfZeroOrLessBecomeTen) {
    const TypeParam source = make_image<TypeParam>(40, 30, random_values(40));
    // Zero and negative sizes both become 10.
    const TypeParam result = source.scaled_bilinear(0, -4);
    EXPECT_EQ(result.width(), 10);
    EXPECT_EQ(result.height(), 10);
}

TYPED_TEST(ScaledBilinear, TheResultHasNoMetadata) {
    TypeParam source = make_image<TypeParam>(8, 8, random_values(41));
    source.metadata["Make"] = "Quorvane";
    source.is_jpeg = true;
    // The result has no metadata and no is_jpeg flag, while the source keeps its own metadata.
    const TypeParam result = source.scaled_bilinear(4, 4);
    EXPECT_TRUE(result.metadata.empty());
    EXPECT_FALSE(result.is_jpeg);
    EXPECT_EQ(source.metadata.size(), 1u);
}

TEST(ScaledBilinearFreeImage, EmptySourcesGiveBlankResults) {
    // A FreeImage with no pixels scales to all-zero pixels; a crossbreed with no pixels scales to
    // all 0xFF bytes.
    const freeimage black = freeimage().scaled_bilinear(3, 2);
    ASSERT_EQ(black.width(), 3);
    EXPECT_EQ(value_at(black, 2, 1), 0u);
    const crossbreed white = crossbreed().scaled_bilinear(3, 2);
    ASSERT_EQ(white.width(), 3);
    EXPECT_EQ(value_at(white, 2, 1), 0xFFFFFFFFu);
}

TEST(ScaledBilinearFreeImage, KeepsGreyAndDropsTheProfile) {
    const freeimage grey = make_grey_freeimage(31, 9, random_values(42));
    // A 1-byte grey source stays 1 byte and must match the reference byte for byte.
    const freeimage small = grey.scaled_bilinear(7, 3);
    EXPECT_EQ(small.bytes_per_pixel(), 1);
    const plain_image source{31, 9, 1, pixel_bytes(grey)};
    EXPECT_EQ(pixel_bytes(small), reference_scaled_bilinear(source, 7, 3).bytes);

    freeimage colour = make_image<freeimage>(12, 12, random_values(43));
    const qv::lcms_profile srgb = qv::make_srgb_profile();
    colour.set_icc_profile(srgb.get());
    // The scaled copy has no profile and an ICC block of size 0, while the source keeps its
    // profile.
    const freeimage scaled = colour.scaled_bilinear(5, 5);
    EXPECT_EQ(scaled.get_profile(), nullptr);
    EXPECT_EQ(scaled.get_icc_profile()->size, 0);
    EXPECT_NE(colour.get_profile(), nullptr);
}

// 16-bit channels (camera RAW and 16-bit files) are scaled from their 32-bit form.
TEST(ScaledBilinearFreeImage, WidePixelsAreScaledAs32Bit) {
    freeimage wide = make_image<freeimage>(21, 13, random_values(44));
    wide.set_bytes_per_pixel(8);
    // A copy converted to 32 bits first; scaling the 16-bit image must give the same 4-byte result
    // as scaling this copy.
    freeimage narrow = wide;
    narrow.convert_to_32_bits();
    const freeimage result = wide.scaled_bilinear(9, 5);
    EXPECT_EQ(result.bytes_per_pixel(), 4);
    EXPECT_EQ(pixel_bytes(result), pixel_bytes(narrow.scaled_bilinear(9, 5)));
}

}  // namespace
