// Drawing: clipped one-pixel lines, the anti-aliased line's profile, paths and polygons.
#include "ops_support.h"

#include <cstring>
#include <set>

namespace {

using namespace ops_test;

using position = std::pair<int, int>;

// The positions whose first byte is not 0.
template <typename Image>
std::set<position> drawn(const Image& image) {
    // Only the low byte is tested, so white shows up whatever the storage's pixel size.
    std::set<position> set;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (value_at(image, x, y) & 0xFF)
                set.insert({x, y});
    return set;
}

// Sets every byte to 0xFF, so the same helper gives white for one-, three- or four-byte pixels.
template <typename Image>
typename Image::Pixel white() {
    typename Image::Pixel p;
    std::memset(&p, 0xFF, sizeof(p));
    return p;
}

// Each typed test runs once per storage in all_storages.
template <typename Image>
class Drawing : public testing::Test {};
TYPED_TEST_SUITE(Drawing, all_storages);

TYPED_TEST(Drawing, OnePixelLinesAreClippedToTheImage) {
    struct line_case {
        int x0, y0, x1, y1, width, height;
        std::set<position> pixels;
    };
    // The cases cover a shallow slope that steps one row every two pixels, a line cut at the left
    // edge, a line entirely above the image (nothing drawn), a single point inside and outside the
    // image, and a vertical line clipped at both ends.
    const line_case cases[] = {
        {0, 0, 5, 2, 8, 8, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
        {-5, 2, 5, 2, 4, 4, {{0, 2}, {1, 2}, {2, 2}, {3, 2}}},
        {-5, -1, 10, -1, 4, 4, {}},
        {2, 3, 2, 3, 4, 4, {{2, 3}}},
        {9, 9, 9, 9, 4, 4, {}},
        {1, -3, 1, 9, 3, 3, {{1, 0}, {1, 1}, {1, 2}}},
    };
    for (const line_case& c : cases) {
        TypeParam image = make_image<TypeParam>(c.width, c.height, [](int, int) { return 0u; });
        image.draw_line(c.x0, c.y0, c.x1, c.y1, white<TypeParam>());
        EXPECT_EQ(drawn(image), c.pixels) << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
    }
}

TYPED_TEST(Drawing, APointIsOnePixelInBothLineKinds) {
    TypeParam image = make_image<TypeParam>(5, 5, [](int, int) { return 0u; });
    // The smooth overload with a zero-length line still colours exactly one pixel. The second
    // point is off the 5-pixel width, so the count stays at 1.
    image.draw_line(3, 1, 3, 1, white<TypeParam>(), 2.0f, 0.5f);
    EXPECT_EQ(drawn(image), (std::set<position>{{3, 1}}));
    image.draw_line(7, 1, 7, 1, white<TypeParam>(), 2.0f, 0.5f);
    EXPECT_EQ(drawn(image).size(), 1u);
}

TYPED_TEST(Drawing, PolygonsFillEvenOddAndCountTheirPixels) {
    TypeParam image = make_image<TypeParam>(7, 6, [](int, int) { return 0u; });
    // The square with corners 1 and 5 across and 1 and 4 down fills columns 1 to 4 and rows 2 to
    // 4: 4 × 3 = 12 pixels. The top row and the right column stay empty. The return value is the
    // number of pixels written.
    const std::int32_t written = image.draw_polygon({{1, 1}, {5, 1}, {5, 4}, {1, 4}}, white<TypeParam>());
    EXPECT_EQ(written, 12);
    std::set<position> expected;
    for (int y = 2; y <= 4; ++y)
        for (int x = 1; x <= 4; ++x)
            expected.insert({x, y});
    EXPECT_EQ(drawn(image), expected);

    // A single vertex, or a triangle lying wholly outside the image, writes nothing and returns 0.
    EXPECT_EQ(image.draw_polygon({{1, 1}}, white<TypeParam>()), 0);
    EXPECT_EQ(image.draw_polygon({{20, 20}, {30, 20}, {30, 30}}, white<TypeParam>()), 0);
}

TYPED_TEST(Drawing, AnImageWithoutPixelsTakesNothing) {
    // A default-constructed image has width 0. Every drawing call must leave it that way, and the
    // polygon must report 0 pixels.
    TypeParam image;
    image.draw_line(0, 0, 3, 3, white<TypeParam>());
    image.draw_line(0, 0, 3, 3, white<TypeParam>(), 2.0f, 0.5f);
    image.draw_path({{0, 0}, {3, 3}}, white<TypeParam>(), 2.0f, 0.5f, true);
    EXPECT_EQ(image.draw_polygon({{0, 0}, {5, 0}, {5, 5}}, white<TypeParam>()), 0);
    EXPECT_EQ(image.width(), 0);
}

// White line from (2, 5) to (8, 5), width 2, hardness 0.5, on opaque black.
TEST(SmoothLine, ProfileAcrossAndAlongTheLine) {
    plain4 image = make_image<plain4>(12, 12, [](int, int) { return 0xFF000000u; });
    image.draw_line(2, 5, 8, 5, qv::pixel<4>{{255, 255, 255, 255}}, 2.0f, 0.5f);
    // Along the centre row the line's end pixels, 1 and 9, get half strength (127). The rows above
    // and below get 127 along the line and 21 at the corners, and rows 3 and 7 are untouched.
    const std::vector<int> centre = {0, 127, 255, 255, 255, 255, 255, 255, 255, 127, 0, 0};
    const std::vector<int> beside = {0, 21, 127, 127, 127, 127, 127, 127, 127, 21, 0, 0};
    const std::vector<int> clear(12, 0);
    const auto blue = [&](int y) {
        std::vector<int> row;
        for (int x = 0; x < 12; ++x)
            row.push_back(int(value_at(image, x, y) & 0xFF));
        return row;
    };
    EXPECT_EQ(blue(5), centre);
    EXPECT_EQ(blue(4), beside);
    EXPECT_EQ(blue(6), beside);
    EXPECT_EQ(blue(3), clear);
    EXPECT_EQ(blue(7), clear);
    // Blending a colour must never lower the opaque alpha of any pixel.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            ASSERT_EQ(value_at(image, x, y) >> 24, 0xFFu);
}

TEST(SmoothLine, PathsBlendSharedPixelsOncePerSegment) {
    grey once = make_image<grey>(12, 12, [](int, int) { return 0u; });
    once.draw_path({{2, 5}, {8, 5}}, qv::pixel<1>{{255}}, 2.0f, 0.5f, false);
    grey twice = make_image<grey>(12, 12, [](int, int) { return 0u; });
    // A closed path adds a segment from the last point back to the first, so the pixel left of the
    // start is blended once more.
    twice.draw_path({{2, 5}, {8, 5}}, qv::pixel<1>{{255}}, 2.0f, 0.5f, true);
    EXPECT_EQ(value_at(once, 1, 5), 127u);
    EXPECT_EQ(value_at(twice, 1, 5), 191u);  // 127 blended again: (127 × 512 + 255 × 512) / 1024

    grey single = make_image<grey>(12, 12, [](int, int) { return 0u; });
    // Unlike draw_line with a point, a one-point path draws nothing even when closed.
    single.draw_path({{2, 5}}, qv::pixel<1>{{255}}, 2.0f, 0.5f, true);
    EXPECT_TRUE(drawn(single).empty());
}

TEST(SmoothLine, ALineLeavingTheImageIsClipped) {
    // Width 1 and hardness 1 give a hard one-pixel line. Both ends lie far outside, so it is drawn
    // from column 0 to 9 and nothing else changes.
    crossbreed image = make_image<crossbreed>(10, 10, [](int, int) { return 0xFF000000u; });
    image.draw_line(-20, 4, 30, 4, 0xFFFFFFFFu, 1.0f, 1.0f);
    EXPECT_EQ(value_at(image, 0, 4), 0xFFFFFFFFu);
    EXPECT_EQ(value_at(image, 9, 4), 0xFFFFFFFFu);
    EXPECT_EQ(value_at(image, 5, 0), 0xFF000000u);
}

}  // namespace
