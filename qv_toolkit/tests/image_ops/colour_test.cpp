// The colour-space conversions, as tables of the library's own numbers.
#include <qv/image/image_colour.h>

#include <gtest/gtest.h>

#include <array>

namespace {

using triple = std::array<int, 3>;

// The hue wraps by whole turns: -90 gives the colour of 270, 400 gives that of 40, and -720 gives
// that of 0.
TEST(PixelHsv, ThreeAndFourBytePixels) {
    struct hsv_case {
        int h, s, v;
        triple rgb;
    };
    const hsv_case cases[] = {
        {0, 100, 100, {255, 0, 0}},   {-90, 100, 100, {128, 0, 255}}, {400, 100, 100, {255, 170, 0}},
        {30, 50, 80, {204, 153, 102}}, {123, 0, 50, {127, 127, 127}},  {-720, 100, 100, {255, 0, 0}},
        {180, 100, 100, {0, 255, 255}}, {300, 100, 100, {255, 0, 255}},
    };
    for (const hsv_case& c : cases) {
        const qv::pixel<3> rgb = qv::pixel_hsv<qv::pixel<3>>(c.h, c.s, c.v);
        EXPECT_EQ((triple{rgb[0], rgb[1], rgb[2]}), c.rgb) << c.h << ", " << c.s << ", " << c.v;
        // The four-byte pixel holds the same colour with blue first and red third, and its fourth
        // byte is always 0.
        const qv::pixel<4> bgra = qv::pixel_hsv<qv::pixel<4>>(c.h, c.s, c.v);
        EXPECT_EQ((std::array<int, 4>{bgra[0], bgra[1], bgra[2], bgra[3]}), (std::array<int, 4>{c.rgb[2], c.rgb[1], c.rgb[0], 0}));
    }
    // Beyond 100 % the bytes are the low 8 bits of the same formula: 200 % of 255 is 510.
    EXPECT_EQ(qv::pixel_hsv<qv::pixel<3>>(0, 0, 200)[0], 510 & 0xFF);
}

// The outputs are whole degrees and percents. Pure blue comes out at 239, not 240, and grey 128 at
// 50 % value with hue 0. Black returns all zeros.
TEST(RgbToHsv, DegreesAndPercent) {
    struct case_ {
        triple rgb, hsv;
    };
    const case_ cases[] = {
        {{255, 0, 0}, {0, 100, 100}},   {{0, 255, 0}, {120, 100, 100}}, {{0, 0, 255}, {239, 100, 100}},
        {{0, 255, 255}, {180, 100, 100}}, {{255, 0, 255}, {300, 100, 100}}, {{128, 128, 128}, {0, 0, 50}},
        {{200, 100, 50}, {20, 75, 78}},  {{0, 0, 0}, {0, 0, 0}},
    };
    for (const case_& c : cases) {
        triple hsv{};
        qv::rgb_to_hsv(static_cast<unsigned char>(c.rgb[0]), static_cast<unsigned char>(c.rgb[1]),
                       static_cast<unsigned char>(c.rgb[2]), hsv[0], hsv[1], hsv[2]);
        EXPECT_EQ(hsv, c.hsv) << c.rgb[0] << ", " << c.rgb[1] << ", " << c.rgb[2];
    }
}

// The outputs are scaled by 1000: 360000 is 360 degrees and 50196 is 50.196 % (128 / 255). Pure
// red gives a hue of 360000 from bytes but 0 from 16-bit values, and both tables pin that
// difference.
TEST(RgbToHcl, EightAndSixteenBits) {
    struct case_ {
        triple rgb, hcl;
    };
    const case_ eight[] = {
        {{255, 0, 0}, {360000, 100000, 50000}}, {{0, 0, 255}, {240000, 100000, 50000}},
        {{128, 128, 128}, {0, 0, 50196}},       {{200, 100, 50}, {20000, 58823, 49019}},
        {{0, 255, 0}, {120000, 100000, 50000}},
    };
    // These are unsigned char inputs; the second table calls the unsigned short overload of the
    // same name.
    for (const case_& c : eight) {
        triple hcl{};
        qv::rgb_to_hcl(static_cast<unsigned char>(c.rgb[0]), static_cast<unsigned char>(c.rgb[1]),
                       static_cast<unsigned char>(c.rgb[2]), hcl[0], hcl[1], hcl[2]);
        EXPECT_EQ(hcl, c.hcl) << c.rgb[0] << ", " << c.rgb[1] << ", " << c.rgb[2];
    }
    const case_ sixteen[] = {
        {{65535, 0, 0}, {0, 100000, 50000}},
        {{32768, 32768, 32768}, {0, 0, 50000}},
        {{0, 0, 65535}, {240000, 100000, 50000}},
    };
    for (const case_& c : sixteen) {
        triple hcl{};
        qv::rgb_to_hcl(static_cast<unsigned short>(c.rgb[0]), static_cast<unsigned short>(c.rgb[1]),
                       static_cast<unsigned short>(c.rgb[2]), hcl[0], hcl[1], hcl[2]);
        EXPECT_EQ(hcl, c.hcl) << c.rgb[0] << ", " << c.rgb[1] << ", " << c.rgb[2];
    }
}

// Chroma is limited to what the lightness allows. At 20 % lightness at most 40 % fits, so
// full-chroma red becomes 0.4 × 255 = 102. A negative lightness gives black whatever the chroma.
// The hue wraps: -60000 is 300 degrees, magenta.
TEST(HclToRgb, CutsTheChromaIntoTheDoubleCone) {
    struct case_ {
        triple hcl, rgb;
    };
    const case_ eight[] = {
        {{0, 100000, 50000}, {255, 0, 0}},       {{360000, 100000, 50000}, {255, 0, 0}},
        {{-60000, 100000, 50000}, {255, 0, 255}}, {{30000, 50000, 50000}, {192, 128, 64}},
        {{0, 100000, 20000}, {102, 0, 0}},       {{0, 0, 100000}, {255, 255, 255}},
        {{60000, 100000, 50000}, {255, 255, 0}}, {{0, 250000, -5}, {0, 0, 0}},
    };
    // Both the int and unsigned char overloads must give the same bytes.
    for (const case_& c : eight) {
        triple as_int{};
        qv::hcl_to_rgb_8(c.hcl[0], c.hcl[1], c.hcl[2], as_int[0], as_int[1], as_int[2]);
        EXPECT_EQ(as_int, c.rgb) << c.hcl[0] << ", " << c.hcl[1] << ", " << c.hcl[2];
        unsigned char r = 0, g = 0, b = 0;
        qv::hcl_to_rgb_8(c.hcl[0], c.hcl[1], c.hcl[2], r, g, b);
        EXPECT_EQ((triple{r, g, b}), c.rgb);
    }

    unsigned short r = 0, g = 0, b = 0;
    qv::hcl_to_rgb_16(30000, 50000, 50000, r, g, b);
    EXPECT_EQ((triple{r, g, b}), (triple{49152, 32768, 16384}));
    // Same chroma cut at 16 bits: 0.4 × 65535 = 26214.
    qv::hcl_to_rgb_16(0, 100000, 20000, r, g, b);
    EXPECT_EQ((triple{r, g, b}), (triple{26214, 0, 0}));
    triple as_int{};
    qv::hcl_to_rgb_16(0, 0, 100000, as_int[0], as_int[1], as_int[2]);
    EXPECT_EQ(as_int, (triple{65535, 65535, 65535}));
}

// Instead of cutting the chroma, the lightness moves until the full chroma fits. At 20 %
// lightness, chroma 100 % moves to 50 % and gives pure red. Lightness 90 % with chroma 40 % moves
// down to 80 %, so green reaches 1.0 and the others 1.0 − 0.4 = 0.6, which is 39321.
TEST(HclToRgb, AdaptingTheLuminanceKeepsTheWholeChroma) {
    unsigned short r = 0, g = 0, b = 0;
    qv::hcl_to_rgb_16_adapt_luminance(0, 100000, 20000, r, g, b);
    EXPECT_EQ((triple{r, g, b}), (triple{65535, 0, 0}));
    qv::hcl_to_rgb_16_adapt_luminance(120000, 40000, 90000, r, g, b);  // luminance 80 000
    EXPECT_EQ((triple{r, g, b}), (triple{39321, 65535, 39321}));
}

}  // namespace
