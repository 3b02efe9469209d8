// The D50 test on a profile header and Little CMS's 15.16 fixed-point numbers.
#include "fixtures.h"

#include <qv/image/icc_profile.h>

#include <gtest/gtest.h>

namespace {

// Each value rounds to the nearest 1/65536. 0.9642 × 65536 = 63189.81 gives 63190, 0.8249 × 65536
// = 54060.65 gives 54061, and 32767.99998 × 65536 = 2147483646.69 gives 0x7FFFFFFF, the greatest
// signed 32-bit value.
TEST(FixedPoint, ConvertsBothWays) {
    struct {
        double value;
        std::int32_t fixed;
    } const cases[] = {{1.0, 0x10000}, {-1.5, -0x18000}, {0.9642, 63190}, {0.8249, 54061}, {0.0, 0},
                       {32767.99998, 0x7FFFFFFF}};
    for (const auto& c : cases) {
        EXPECT_EQ(qv::cmsDoubleTo15Fixed16(c.value), c.fixed) << c.value;
        EXPECT_NEAR(qv::cms15Fixed16toDouble(c.fixed), c.value, 1.0 / 65536) << c.value;
    }
    // -0x8000 is -32768, exactly half of 65536, so the result must be -0.5 with no rounding at
    // all.
    EXPECT_EQ(qv::cms15Fixed16toDouble(-0x8000), -0.5);
    EXPECT_EQ(qv::cmsAdjustEndianess32(0x11223344u), 0x44332211u);
}

TEST(D50Illuminant, IsReadFromTheHeader) {
    const fixtures::bytes srgb = fixtures::srgb_profile_bytes();
    EXPECT_TRUE(qv::icc_bytes_have_d50_illuminant(srgb.data(), srgb.size()));
    const fixtures::bytes d50 = fixtures::rgb_profile_with_illuminant_x(63190);
    EXPECT_TRUE(qv::icc_bytes_have_d50_illuminant(d50.data(), d50.size()));
    // One unit below 63190 in the illuminant's X already fails, so the D50 test compares exactly.
    const fixtures::bytes off = fixtures::rgb_profile_with_illuminant_x(63189);
    EXPECT_FALSE(qv::icc_bytes_have_d50_illuminant(off.data(), off.size()));
    // The ICC header's illuminant ends at byte 80, so 79 bytes lack its last byte.
    EXPECT_FALSE(qv::icc_bytes_have_d50_illuminant(d50.data(), 79));  // too short for the header
    EXPECT_FALSE(qv::icc_bytes_have_d50_illuminant(nullptr, 200));
}

TEST(AdobeRgbResource, IsARealProfile) {
    const qv::lcms_profile adobe = qv::load_adobe_rgb_profile();
    ASSERT_NE(adobe, nullptr);
    EXPECT_EQ(cmsGetColorSpace(adobe.get()), cmsSigRgbData);
    const fixtures::bytes bytes = fixtures::adobe_rgb_profile_bytes();
    EXPECT_TRUE(qv::icc_bytes_have_d50_illuminant(bytes.data(), bytes.size()));
}

}  // namespace
