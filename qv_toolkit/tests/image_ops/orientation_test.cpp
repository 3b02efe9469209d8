// correct_orientation: the seven codes on every storage, round trips, and what a turn keeps.
#include "ops_support.h"

#include <qv/image/icc_profile.h>

namespace {

using namespace ops_test;

// Pixel n of the small test image, spread over all four bytes so that a swapped byte shows.
std::uint32_t spread(int n) {
    // Bytes are n, n + 100, n + 50 and 0xA0 from low to high; for 12 that is 0xA03E700C. With n at
    // most 13 here, every part stays within a byte.
    return std::uint32_t(n) | std::uint32_t(n + 100) << 8 | std::uint32_t(n + 50) << 16 | 0xA0000000u;
}

template <typename Image>
std::uint32_t expected_value(const Image& image, int n) {
    const int bytes = image.bytes_per_pixel();
    // Storages with fewer than four bytes keep only the low bytes: a grey pixel holds n alone, and
    // an RGB pixel holds n, n + 100 and n + 50.
    return bytes >= 4 ? spread(n) : spread(n) & ((1u << (8 * bytes)) - 1);
}

template <typename Image>
class Orientation : public testing::Test {};
TYPED_TEST_SUITE(Orientation, all_storages);

struct orientation_case {
    int code;
    std::vector<std::vector<int>> rows;  // of the 3 × 2 source 1 2 3 / 11 12 13
};

TYPED_TEST(Orientation, MovesPixelsAsEachCodeSays) {
    const std::vector<orientation_case> cases = {
        {2, {{3, 2, 1}, {13, 12, 11}}},
        {3, {{13, 12, 11}, {3, 2, 1}}},
        {4, {{11, 12, 13}, {1, 2, 3}}},
        {5, {{1, 11}, {2, 12}, {3, 13}}},
        {6, {{3, 13}, {2, 12}, {1, 11}}},  // counter-clockwise: the top-right pixel comes to the top left
        {7, {{13, 3}, {12, 2}, {11, 1}}},
        {8, {{11, 1}, {12, 2}, {13, 3}}},  // clockwise: the bottom-left pixel comes to the top left
    };
    for (const orientation_case& c : cases) {
        // Rebuilt for each code because correct_orientation changes the image in place; pixel (x,
        // y) holds number 10y + x + 1.
        TypeParam image = make_image<TypeParam>(3, 2, [](int x, int y) { return spread(10 * y + x + 1); });
        image.correct_orientation(c.code);
        // Codes 5 to 8 swap the sides, so the 3 × 2 source must come out 2 wide and 3 tall.
        ASSERT_EQ(image.height(), int(c.rows.size())) << "code " << c.code;
        ASSERT_EQ(image.width(), int(c.rows[0].size())) << "code " << c.code;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                EXPECT_EQ(value_at(image, x, y), expected_value(image, c.rows[std::size_t(y)][std::size_t(x)]))
                    << "code " << c.code << " at " << x << ", " << y;
    }
}

TYPED_TEST(Orientation, SelfInverseCodesAndOppositeTurnsRestoreTheImage) {
    const TypeParam source = make_image<TypeParam>(37, 23, random_values(5));
    // Codes 2, 3, 4, 5 and 7 each undo themselves, and 6 and 8 undo each other; the uneven 37 × 23
    // size exposes any mix-up of width and height.
    for (const auto& pair : std::vector<std::pair<int, int>>{{2, 2}, {3, 3}, {4, 4}, {5, 5}, {7, 7}, {6, 8}, {8, 6}}) {
        TypeParam image = source;
        image.correct_orientation(pair.first);
        image.correct_orientation(pair.second);
        ASSERT_EQ(image.width(), 37);
        ASSERT_EQ(image.height(), 23);
        EXPECT_EQ(pixel_bytes(image), pixel_bytes(source)) << pair.first << " then " << pair.second;
    }
}

TYPED_TEST(Orientation, GivesTheSameBytesOnOneAndEightThreads) {
    const TypeParam source = make_image<TypeParam>(101, 67, random_values(6));
    for (int code = 2; code <= 8; ++code)
        expect_same_on_1_and_8_threads<TypeParam>([&] {
            TypeParam image = source;
            image.correct_orientation(code);
            return image;
        });
}

TYPED_TEST(Orientation, OtherCodesChangeNothing) {
    // Codes outside 2–8, including 1, leave the pixels, the metadata and the is_jpeg flag as they
    // were.
    for (int code : {1, 0, 9, -1}) {
        TypeParam image = make_image<TypeParam>(3, 2, random_values(7));
        image.metadata["Orientation"] = "Rotate 90 CW";
        image.is_jpeg = true;
        const std::vector<unsigned char> before = pixel_bytes(image);
        image.correct_orientation(code);
        EXPECT_EQ(pixel_bytes(image), before);
        EXPECT_EQ(image.metadata.size(), 1u);
        EXPECT_TRUE(image.is_jpeg);
    }
}

TYPED_TEST(Orientation, ATurnDropsMetadataAndFlags) {
    for (int code = 2; code <= 8; ++code) {
        TypeParam image = make_image<TypeParam>(1, 1, random_values(8));
        image.metadata["Make"] = "Quorvane";
        // Every code from 2 to 8, mirrors included, must clear the metadata and all three format
        // flags.
        image.is_jpeg = image.is_tiff = image.is_raw = true;
        image.correct_orientation(code);
        EXPECT_TRUE(image.metadata.empty());
        EXPECT_FALSE(image.is_jpeg || image.is_tiff || image.is_raw);
    }
}

TYPED_TEST(Orientation, AnEmptyImageStaysEmpty) {
    // A default image has no pixels; code 6 still clears its metadata, and the width stays 0.
    TypeParam image;
    image.metadata["Make"] = "Quorvane";
    image.correct_orientation(6);
    EXPECT_EQ(image.width(), 0);
    EXPECT_TRUE(image.metadata.empty());
}

TEST(OrientationFreeImage, KeepsTheIccProfile) {
    freeimage image = make_image<freeimage>(4, 3, random_values(9));
    const qv::lcms_profile srgb = qv::make_srgb_profile();
    image.set_icc_profile(srgb.get());
    // The profile's byte size is read before the turn and must be the same after it, with the
    // profile and its transform still set.
    const long size = image.get_icc_profile()->size;
    ASSERT_GT(size, 0);
    image.correct_orientation(8);
    EXPECT_EQ(image.get_icc_profile()->size, size);
    EXPECT_NE(image.get_profile(), nullptr);
    EXPECT_NE(image.get_icc_profile_transform(), nullptr);
}

// Bitmaps with 16-bit channels (or grey) turn with their own pixel size.
TEST(OrientationFreeImage, TurnsWiderAndNarrowerPixelsWithTheirOwnSize) {
    const freeimage source = make_image<freeimage>(9, 5, random_values(10));
    // For 1, 3 and 8 bytes per pixel, converting then turning must equal turning then converting,
    // so the turn moves whole pixels of each size; 9 × 5 turned by code 6 becomes 5 wide.
    for (int bytes : {1, 3, 8}) {
        freeimage converted_then_turned = source;
        converted_then_turned.set_bytes_per_pixel(bytes);
        converted_then_turned.correct_orientation(6);

        freeimage turned_then_converted = source;
        turned_then_converted.correct_orientation(6);
        turned_then_converted.set_bytes_per_pixel(bytes);

        EXPECT_EQ(converted_then_turned.bytes_per_pixel(), bytes);
        EXPECT_EQ(converted_then_turned.width(), 5);
        EXPECT_EQ(pixel_bytes(converted_then_turned), pixel_bytes(turned_then_converted)) << bytes << " bytes";
    }
}

}  // namespace
