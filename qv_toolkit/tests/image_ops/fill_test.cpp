// fill and translated on every storage.
#include "ops_support.h"

#include <qv/image/icc_profile.h>

#include <cstring>

namespace {

using namespace ops_test;

// The storage's pixel type with every byte set to `byte`.
template <typename Image>
typename Image::Pixel pixel_of(unsigned char byte) {
    typename Image::Pixel value;
    // memset fills every byte of the pixel, whatever its size.
    std::memset(&value, byte, sizeof(value));
    return value;
}

// The value value_at should report for pixel_of(byte): the byte repeated in the low sizeof(Pixel)
// bytes. For example, 0x5A gives 0x5A for one byte and 0x5A5A5A5A for four.
template <typename Image>
std::uint32_t value_of(unsigned char byte) {
    std::uint32_t v = 0;
    for (int b = 0; b < int(sizeof(typename Image::Pixel)); ++b)
        v |= std::uint32_t(byte) << (8 * b);
    return v;
}

template <typename Image>
class FillAndTranslate : public testing::Test {};
TYPED_TEST_SUITE(FillAndTranslate, all_storages);

TYPED_TEST(FillAndTranslate, FillSetsEveryPixel) {
    // Odd sizes: rows start and end off the 16-byte grid of the streamed stores.
    for (const auto& size : std::vector<std::pair<int, int>>{{1, 1}, {37, 5}, {3, 41}, {64, 2}}) {
        // Random starting pixels ensure that any pixel fill skips shows up.
        TypeParam image = make_image<TypeParam>(size.first, size.second, random_values(20));
        image.fill(pixel_of<TypeParam>(0x5A));
        for (int y = 0; y < size.second; ++y)
            for (int x = 0; x < size.first; ++x)
                ASSERT_EQ(value_at(image, x, y), value_of<TypeParam>(0x5A)) << x << ", " << y;
    }
}

struct shift_case {
    int dx, dy;
    // The value 9 is the fill colour.
    std::vector<int> row;  // of the 3-pixel source 1 2 3, a row or a column
    bool vertical;
};

TYPED_TEST(FillAndTranslate, ShiftsByWholePixels) {
    // Traced from the table, dx = 1 reads source column x + 1 (giving 2, 3, then fill), while dy =
    // 1 reads row y − 1 (giving fill, 1, 2). The horizontal and vertical signs therefore move
    // content in opposite directions. A shift of 3 or more leaves only fill.
    const std::vector<shift_case> cases = {
        {1, 0, {2, 3, 9}, false},  {-1, 0, {9, 1, 2}, false}, {0, 1, {9, 1, 2}, true},
        {0, -1, {2, 3, 9}, true},  {3, 0, {9, 9, 9}, false},  {0, -7, {9, 9, 9}, true},
    };
    for (const shift_case& c : cases) {
        const int w = c.vertical ? 1 : 3;
        const int h = c.vertical ? 3 : 1;
        const TypeParam source =
            make_image<TypeParam>(w, h, [&](int x, int y) { return value_of<TypeParam>(static_cast<unsigned char>(1 + x + y)); });
        const TypeParam moved = source.translated(c.dx, c.dy, pixel_of<TypeParam>(9));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(value_at(moved, c.vertical ? 0 : i, c.vertical ? i : 0),
                      value_of<TypeParam>(static_cast<unsigned char>(c.row[std::size_t(i)])))
                << "dx " << c.dx << " dy " << c.dy << " pixel " << i;
    }
}

// Only a (0, 0) shift keeps the metadata and the is_jpeg flag. Any other shift returns an image
// with empty metadata and is_jpeg false.
TYPED_TEST(FillAndTranslate, AZeroShiftIsACopyWithMetadataAnyOtherDropsIt) {
    TypeParam source = make_image<TypeParam>(5, 4, random_values(21));
    source.metadata["Make"] = "Quorvane";
    source.is_jpeg = true;
    const TypeParam same = source.translated(0, 0, pixel_of<TypeParam>(0));
    EXPECT_EQ(pixel_bytes(same), pixel_bytes(source));
    EXPECT_EQ(same.metadata, source.metadata);
    EXPECT_TRUE(same.is_jpeg);

    const TypeParam moved = source.translated(1, 1, pixel_of<TypeParam>(0));
    EXPECT_TRUE(moved.metadata.empty());
    EXPECT_FALSE(moved.is_jpeg);
}

TYPED_TEST(FillAndTranslate, SameBytesOnOneAndEightThreads) {
    // An odd size and a shift in both directions make the rows split unevenly between threads.
    const TypeParam source = make_image<TypeParam>(59, 43, random_values(22));
    expect_same_on_1_and_8_threads<TypeParam>([&] { return source.translated(-7, 11, pixel_of<TypeParam>(3)); });
}

TEST(FillFreeImage, ZeroShiftKeepsTheProfileAShiftDoesNot) {
    freeimage source = make_image<freeimage>(4, 4, random_values(23));
    const qv::lcms_profile srgb = qv::make_srgb_profile();
    source.set_icc_profile(srgb.get());
    // As with the metadata, the ICC profile survives only a zero shift.
    EXPECT_NE(source.translated(0, 0, 0).get_profile(), nullptr);
    EXPECT_EQ(source.translated(2, 0, 0).get_profile(), nullptr);
}

TEST(FillFreeImage, OtherPixelSizesShiftAs32Bit) {
    const freeimage grey = make_grey_freeimage(5, 3, [](int x, int) { return std::uint32_t(40 * x); });
    // A grey source comes back as four bytes per pixel. With dx = 1, column 0 reads source column
    // 1 (grey 40), and column 4 would read column 5, beyond the width, so it gets the fill colour.
    const freeimage moved = grey.translated(1, 0, 0xFF0000FFu);
    ASSERT_EQ(moved.bytes_per_pixel(), 4);
    EXPECT_EQ(value_at(moved, 0, 0), 0xFF282828u);  // grey 40 as BGRA
    EXPECT_EQ(value_at(moved, 4, 2), 0xFF0000FFu);
}

}  // namespace
