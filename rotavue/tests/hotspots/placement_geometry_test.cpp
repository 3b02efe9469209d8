#include "hotspots/placement_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

#include <climits>

using namespace hotspots;

TEST(PlacementGeometry, MarkerSitsAtTheTruncatedProducts) {
    const QSize photo(1000, 500);
    EXPECT_EQ(marker_scene_point({1, 0.25f, 0.25f}, photo), QPoint(250, 125));
    EXPECT_EQ(marker_scene_point({1, 0.9999f, 0.0011f}, photo), QPoint(999, 0));
    EXPECT_EQ(marker_scene_point({1, -0.0019f, 1.2f}, photo), QPoint(-1, 600));  // toward zero
    // Placements from a bundle may be anywhere; the point stays defined.
    const QPoint far = marker_scene_point({1, 3e30f, -3e30f}, photo);
    EXPECT_GT(far.x(), 2000000000);
    EXPECT_LT(far.y(), -2000000000);
}

TEST(PlacementGeometry, FractionsOfAScenePoint) {
    const QSize photo(1000, 500);
    const fraction f = fraction_of(QPointF(250, 125), photo);
    EXPECT_EQ(f.x, 0.25f);
    EXPECT_EQ(f.y, 0.25f);
    // Beside the photograph: not limited for a placement click.
    const fraction beside = fraction_of(QPointF(-100, 750), photo);
    EXPECT_FLOAT_EQ(beside.x, -0.1f);
    EXPECT_FLOAT_EQ(beside.y, 1.5f);
    // Limited for a drag.
    const fraction dragged = clamped_fraction_of(QPointF(-100, 750), photo);
    EXPECT_EQ(dragged.x, 0.f);
    EXPECT_EQ(dragged.y, 1.f);
    const fraction inside = clamped_fraction_of(QPointF(500, 100), photo);
    EXPECT_EQ(inside.x, 0.5f);
    EXPECT_EQ(inside.y, 0.2f);
}

TEST(PlacementGeometry, OnlyFractionsOnThePhotographAreOnIt) {
    const std::pair<fraction, bool> cases[] = {
        {{0.f, 0.f}, true},   {{1.f, 1.f}, true},     {{0.5f, 0.25f}, true},   {{-0.001f, 0.5f}, false},
        {{1.001f, 0.5f}, false}, {{0.5f, -0.2f}, false}, {{0.5f, 1.02f}, false},
        {{std::nanf(""), 0.5f}, false},  // a photograph of no size
    };
    for (const auto& [f, on] : cases)
        EXPECT_EQ(on_photograph(f), on) << f.x << ", " << f.y;
}

TEST(PlacementGeometry, PickRadiusExcludesFifteenExactly) {
    const QPoint pointer(100, 100);
    EXPECT_FALSE(within_pick_radius(pointer, {109, 112}));  // 9, 12: 15 exactly
    EXPECT_FALSE(within_pick_radius(pointer, {115, 100}));
    EXPECT_TRUE(within_pick_radius(pointer, {114, 100}));
    EXPECT_TRUE(within_pick_radius(pointer, {90, 89}));  // 14.87
    EXPECT_TRUE(within_pick_radius(pointer, pointer));
}

TEST(PlacementGeometry, PickTakesTheEarliestHotspotByItsFirstPlacement) {
    const std::vector<hotspot> list{{5, "", "", "", "", false}, {3, "", "", "", "", false}, {8, "", "", "", "", false}};
    // On a 100 x 100 photograph shown at scale 1: the marker is the scene point.
    const auto marker = [](const hotspot_placement& p) { return marker_scene_point(p, QSize(100, 100)); };
    // 3 and 8 both near (50, 50); 5 only placed far away; 9 names no hotspot and lies on the pointer.
    const std::vector<hotspot_placement> placements{
        {9, 0.5f, 0.5f}, {8, 0.55f, 0.5f}, {3, 0.45f, 0.5f}, {5, 0.0f, 0.0f}, {5, 0.5f, 0.5f}};
    EXPECT_EQ(pick_hotspot(list, placements, QPoint(50, 50), marker), 1);  // 3 is earlier in the list than 8
    EXPECT_EQ(pick_hotspot(list, placements, QPoint(2, 2), marker), 0);
    EXPECT_EQ(pick_hotspot(list, placements, QPoint(90, 90), marker), -1);
    EXPECT_EQ(pick_hotspot(list, {}, QPoint(50, 50), marker), -1);
}

TEST(PlacementGeometry, PercentTexts) {
    const struct {
        float fraction;
        const char* text;
    } cases[] = {
        {0.25f, "25%"},      {0.123456f, "12.3%"}, {0.005f, "0.5%"}, {1.0f, "100%"},   {0.f, "0%"},
        {0.333333f, "33.3%"}, {0.5f, "50%"},        {0.0000001f, "0.00%"},  // never an exponent
        {-0.125f, "-12%"}, {0.3f, "30%"}, {0.35f, "35%"},   {-0.0000001f, "0.0%"}, {12.5f, "1250%"},     {123.4f, "12340%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(percent_text(c.fraction), QString(c.text)) << c.fraction;
}
