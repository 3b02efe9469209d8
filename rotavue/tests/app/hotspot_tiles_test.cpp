// The tile strip of the hotspot editor: one tile per hotspot, the selected one framed, a click
// selects, a release beside the tiles deselects. Tiles are replaced safely from their own click
// (this program runs under AddressSanitizer too).
#include "hotspot_test_support.h"

#include <QTextEdit>

namespace {

using hotspot_test::hotspot_window;
using hotspot_test::named;

class hotspot_tiles : public hotspot_window {
protected:
    void SetUp() override {
        hotspot_window::SetUp();
        load_photos(1);
        show_photo(0);
        open_editor();
    }

    std::vector<std::pair<int, bool>> shown_tiles() {
        std::vector<std::pair<int, bool>> out;
        for (rotavue_hotspot* tile : tiles())
            out.emplace_back(tile->hotspot_id, tile->selected);
        return out;
    }

    void click_tile(std::size_t index) {
        QWidget* tile = tiles().at(index);
        QTest::qWait(1);  // laid out by the strip's layout
        click(tile, tile->rect().center());
    }
};

TEST_F(hotspot_tiles, one_tile_per_hotspot_and_a_click_selects_its_hotspot) {
    window->hotspots = {named(1, "one"), named(2, "two"), named(3, "three")};
    window->selected_hotspot = 1;
    window->update_selected_hotspot(&window->hotspots[1]);
    using shown = std::vector<std::pair<int, bool>>;
    EXPECT_EQ(shown_tiles(), (shown{{1, false}, {2, true}, {3, false}}));

    click_tile(2);
    EXPECT_EQ(window->selected_hotspot, 2);
    EXPECT_EQ(window->hotspot_name_field->text(), "three");
    EXPECT_EQ(shown_tiles(), (shown{{1, false}, {2, false}, {3, true}}));

    // Clicks in a row on tiles that each click replaces.
    for (std::size_t i : {0u, 1u, 1u, 2u, 0u}) {
        click_tile(i);
        EXPECT_EQ(window->selected_hotspot, static_cast<int>(i));
    }

    // A hotspot removed: its tile goes, the others keep their order.
    window->images[0].placements = {{2, 0.5f, 0.5f}};
    window->selected_hotspot = 1;
    QTest::keyClick(window->windowHandle(), Qt::Key_Delete);
    EXPECT_EQ(shown_tiles(), (shown{{1, false}, {3, false}}));
}

TEST_F(hotspot_tiles, a_release_beside_the_tiles_clears_the_selection_and_leaves_a_trace_line) {
    window->hotspots = {named(1, "one"), named(2, "two")};
    window->selected_hotspot = 0;
    window->update_selected_hotspot(&window->hotspots[0]);
    ASSERT_EQ(tiles().size(), 2u);
    QTest::qWait(1);
    click(window->hotspot_strip, QPoint(window->hotspot_strip->width() - 20, window->hotspot_strip->height() / 2));
    EXPECT_EQ(window->selected_hotspot, -1);
    EXPECT_EQ(window->hotspot_name_field->text(), "");
    window->pump_log();
    EXPECT_TRUE(window->log_window->toPlainText().contains("###TRACE ")) << window->log_window->toPlainText().toStdString();
    EXPECT_TRUE(window->log_window->toPlainText().contains("hotspot_strip_released"));
}

TEST_F(hotspot_tiles, tiles_follow_new_ids_and_repeated_ids_select_the_first) {
    window->hotspots = {named(1, "one"), named(2, "two"), named(3, "three")};
    window->update_selected_hotspot(nullptr);
    ASSERT_EQ(tiles().size(), 3u);
    // The same count and the same selection, other ids (as a bundle brings them).
    window->hotspots = {named(7, "seven"), named(8, "eight"), named(7, "seven again")};
    window->update_selected_hotspot(nullptr);
    using shown = std::vector<std::pair<int, bool>>;
    EXPECT_EQ(shown_tiles(), (shown{{7, false}, {8, false}, {7, false}}));
    click_tile(1);
    EXPECT_EQ(window->hotspot_name_field->text(), "eight");
    click_tile(2);
    EXPECT_EQ(window->selected_hotspot, 0);
    EXPECT_EQ(window->hotspot_name_field->text(), "seven");
}

TEST_F(hotspot_tiles, a_tile_draws_its_id_and_a_white_frame_when_selected) {
    rotavue_hotspot plain(123, false);
    rotavue_hotspot chosen(4, true);
    const QImage a = plain.grab().toImage();
    const QImage b = chosen.grab().toImage();
    EXPECT_EQ(a.size(), QSize(25, 19));
    // The frame at the middle of the left edge: grey, or white when selected.
    EXPECT_EQ(a.pixelColor(1, 9), QColor(99, 99, 99));
    EXPECT_EQ(b.pixelColor(1, 9), QColor(255, 255, 255));
    // Some white text pixels in the middle.
    int white = 0;
    for (int x = 6; x < 19; ++x)
        for (int y = 3; y < 16; ++y)
            white += b.pixelColor(x, y).lightness() > 200 ? 1 : 0;
    EXPECT_GT(white, 5);
}

}  // namespace
