/*
 * Tests the hotspot list helpers. They choose the next free id, find hotspots and placements, and
 * place, move and remove placements across the photographs' placement lists. Each test builds
 * hotspots with with_ids and image_entry lists by hand, calls one helper, and then checks both the
 * hotspot list and each photograph's placements, because place_hotspot and remove_placement change
 * both.
 */
#include "hotspots/hotspot_list.h"

#include <gtest/gtest.h>

using namespace hotspots;

namespace {

// Each hotspot is named after its id, so order checks can tell entries apart. Every other field
// keeps its default.
std::vector<hotspot> with_ids(const std::vector<int>& ids) {
    std::vector<hotspot> list;
    for (int id : ids) {
        hotspot h;
        h.id = id;
        h.name = QString("hotspot %1").arg(id);
        list.push_back(h);
    }
    return list;
}

}  // namespace

// The next id is the smallest positive one not in the list. Order and duplicates make no
// difference, 0 and negative ids are ignored, and a lone INT_MAX gives 1 without overflow.
TEST(HotspotList, NextIdIsTheSmallestFreeOneFromOne) {
    const struct {
        std::vector<int> ids;
        int next;
    } cases[] = {{{}, 1},     {{1, 2, 3}, 4}, {{1, 3}, 2},  {{3, 1, 2}, 4}, {{2}, 1},
                 {{1, 3, 2}, 4}, {{1, 1, 2}, 3}, {{0, -4}, 1}, {{2147483647}, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.ids));
        EXPECT_EQ(next_hotspot_id(with_ids(c.ids), {}), c.next);
    }
}

TEST(HotspotList, NextIdIsNoneThatAPlacementUses) {
    // Placements whose id names no hotspot come from bundles made elsewhere: a new hotspot with
    // that id would take them over.
    const struct {
        std::vector<int> ids;
        std::vector<std::vector<int>> placed;  // placement ids per photograph
        int next;
    } cases[] = {
        {{}, {{}, {}, {}, {}, {1}}, 2},
        {{1, 3}, {{1}, {2}}, 4},
        {{2}, {{1, 1}, {4}}, 3},
        {{1}, {{5}}, 2},
        {{}, {{0, -2}}, 1},
        {{}, {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.ids) + " placed " + testing::PrintToString(c.placed));
        std::vector<image_entry> images;
        for (const std::vector<int>& ids : c.placed) {
            image_entry entry;
            for (int id : ids)
                entry.placements.push_back({id, 0.9f, 0.9f});
            images.push_back(entry);
        }
        EXPECT_EQ(next_hotspot_id(with_ids(c.ids), images), c.next);
    }
}

TEST(HotspotList, LookupsTakeTheFirstMatch) {
    const auto list = with_ids({4, 7, 7});
    EXPECT_EQ(find_hotspot(list, 7), 1);
    EXPECT_EQ(find_hotspot(list, 5), -1);
    const std::vector<hotspot_placement> placements{{3, 0.1f, 0.1f}, {7, 0.2f, 0.2f}, {7, 0.3f, 0.3f}};
    EXPECT_EQ(find_placement(placements, 7), 1);
    EXPECT_EQ(find_placement(placements, 4), -1);
}

// With no selection (-1), a new hotspot takes the next free id, 2, is appended with empty fields,
// and gets a placement at the given point on photograph 0.
TEST(HotspotList, PlacingWithoutSelectionMakesTheNextHotspot) {
    auto list = with_ids({1, 3});
    std::vector<image_entry> images{{"/p/1.jpg", {{1, 0.9f, 0.9f}}}};
    // This is a reference to images[0].placements itself, so it sees the placement that
    // place_hotspot appends.
    const std::vector<hotspot_placement>& placements = images[0].placements;
    const int placed = place_hotspot(list, images, 0, -1, 0.25f, 0.75f);
    ASSERT_EQ(placed, 2);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[2].id, 2);
    EXPECT_TRUE(list[2].icon.isEmpty() && list[2].name.isEmpty() && list[2].image.isEmpty() && list[2].html.isEmpty());
    EXPECT_FALSE(list[2].required);
    ASSERT_EQ(placements.size(), 2u);
    EXPECT_EQ(placements[1].id, 2);
    EXPECT_EQ(placements[1].x, 0.25f);
    EXPECT_EQ(placements[1].y, 0.75f);
}

TEST(HotspotList, PlacingTheSelectedHotspotMovesItsFirstPlacementOrAddsOne) {
    auto list = with_ids({1, 2});
    std::vector<image_entry> images{{"/p/1.jpg", {{2, 0.1f, 0.1f}, {2, 0.5f, 0.5f}}}, {"/p/2.jpg", {{1, 0.6f, 0.6f}}}};
    const std::vector<hotspot_placement>& here = images[0].placements;
    // Selected index 1 is hotspot id 2. Only its first placement on this photograph moves, and the
    // call returns 1, the selected index.
    EXPECT_EQ(place_hotspot(list, images, 0, 1, 0.3f, 0.4f), 1);
    ASSERT_EQ(here.size(), 2u);
    EXPECT_EQ(here[0].x, 0.3f);
    EXPECT_EQ(here[0].y, 0.4f);
    EXPECT_EQ(here[1].x, 0.5f);  // the later duplicate is not touched

    const std::vector<hotspot_placement>& elsewhere = images[1].placements;
    // Photograph 1 has no placement of id 2, so one is appended. Coordinates outside 0..1 are
    // stored as given, and no hotspot is added.
    EXPECT_EQ(place_hotspot(list, images, 1, 1, -0.2f, 1.5f), 1);
    ASSERT_EQ(elsewhere.size(), 2u);
    EXPECT_EQ(elsewhere[1].id, 2);
    EXPECT_EQ(elsewhere[1].x, -0.2f);
    EXPECT_EQ(list.size(), 2u);
}

TEST(HotspotList, MovingNeedsAHotspotPlacedOnThePhotograph) {
    const auto list = with_ids({1, 2});
    std::vector<hotspot_placement> placements{{2, 0.1f, 0.1f}};
    // The selection is an index into the list. -1 and 2 are out of range, and index 0 is hotspot
    // 1, which has no placement here; each gives false and moves nothing.
    EXPECT_FALSE(move_placement(list, placements, -1, 0.5f, 0.5f));
    EXPECT_FALSE(move_placement(list, placements, 2, 0.5f, 0.5f));
    EXPECT_FALSE(move_placement(list, placements, 0, 0.5f, 0.5f));  // hotspot 1 is not placed here
    EXPECT_TRUE(move_placement(list, placements, 1, 0.7f, 0.0f));
    EXPECT_EQ(placements[0].x, 0.7f);
    EXPECT_EQ(placements[0].y, 0.0f);
}

TEST(HotspotList, RemovingThePlacementRemovesAHotspotPlacedNowhereElse) {
    struct expected {
        removal result;
        std::vector<int> ids_left;
        std::size_t placements_on_active;
        std::size_t placements_on_other;
    };
    const struct {
        const char* what;
        int active;
        int selected;
        std::vector<hotspot_placement> active_placements;
        std::vector<hotspot_placement> other_placements;
        expected after;
    } cases[] = {
        {"only placement", 0, 1, {{1, .1f, .1f}, {2, .2f, .2f}}, {}, {removal::hotspot_removed, {1}, 1, 0}},
        {"one of two", 0, 1, {{2, .2f, .2f}}, {{2, .3f, .3f}}, {removal::placement_removed, {1, 2}, 0, 1}},
        {"placed only elsewhere", 0, 1, {}, {{2, .3f, .3f}}, {removal::placement_removed, {1, 2}, 0, 1}},
        {"twice on the photograph", 0, 1, {{2, .2f, .2f}, {2, .4f, .4f}}, {}, {removal::placement_removed, {1, 2}, 1, 0}},
        {"placed nowhere", 0, 0, {}, {}, {removal::hotspot_removed, {2}, 0, 0}},
        {"nothing selected", 0, -1, {{2, .2f, .2f}}, {}, {removal::nothing, {1, 2}, 1, 0}},
        {"selection out of range", 0, 2, {{2, .2f, .2f}}, {}, {removal::nothing, {1, 2}, 1, 0}},
        {"no active photograph", -1, 1, {{2, .2f, .2f}}, {}, {removal::nothing, {1, 2}, 1, 0}},
        {"active beyond the list", 2, 1, {{2, .2f, .2f}}, {}, {removal::nothing, {1, 2}, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto list = with_ids({1, 2});
        std::vector<image_entry> images{{"a.jpg", c.active_placements}, {"b.jpg", c.other_placements}};
        EXPECT_EQ(remove_placement(list, images, c.active, c.selected), c.after.result);
        std::vector<int> ids;
        for (const hotspot& h : list)
            ids.push_back(h.id);
        EXPECT_EQ(ids, c.after.ids_left);
        EXPECT_EQ(images[0].placements.size(), c.after.placements_on_active);
        EXPECT_EQ(images[1].placements.size(), c.after.placements_on_other);
    }
}

TEST(HotspotList, RemovingKeepsTheOrderOfWhatStays) {
    auto list = with_ids({1, 2, 3});
    std::vector<image_entry> images{{"a.jpg", {{1, .1f, .1f}, {2, .2f, .2f}, {3, .3f, .3f}}}};
    // Removing hotspot 2 and its only placement leaves hotspots 1 and 3, and their placements, in
    // their first order.
    EXPECT_EQ(remove_placement(list, images, 0, 1), removal::hotspot_removed);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "hotspot 1");
    EXPECT_EQ(list[1].name, "hotspot 3");
    ASSERT_EQ(images[0].placements.size(), 2u);
    EXPECT_EQ(images[0].placements[0].id, 1);
    EXPECT_EQ(images[0].placements[1].id, 3);
}
