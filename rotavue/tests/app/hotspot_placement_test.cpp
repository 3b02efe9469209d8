// Hotspots on the preview with the mouse: placing, picking, dragging, removing, across several
// photographs; the admin configuration, which offers the hotspot editor.
#include "hotspot_test_support.h"

#include <qv/widgets/button_dark.h>
#include <qv/widgets/lineedit.h>

#include <QCursor>

namespace {

using hotspot_test::hotspot_window;
using hotspot_test::named;

// One scene pixel of a 400 x 200 photograph, as a fraction.
constexpr float pixel_x = 1.f / 400;
constexpr float pixel_y = 1.f / 200;

TEST_F(hotspot_window, placing_makes_selects_moves_and_adds_placements_on_several_photographs) {
    load_photos(3);
    show_photo(0);
    place_new(QPointF(100, 50));
    ASSERT_EQ(window->hotspots.size(), 1u);
    EXPECT_EQ(window->hotspots[0].id, 1);
    EXPECT_EQ(window->selected_hotspot, 0);
    ASSERT_EQ(window->images[0].placements.size(), 1u);
    EXPECT_NEAR(window->images[0].placements[0].x, 0.25f, pixel_x);
    EXPECT_NEAR(window->images[0].placements[0].y, 0.25f, pixel_y);
    EXPECT_EQ(window->hotspot_x_field->text().left(2), "25");
    EXPECT_FALSE(view()->viewport()->cursor().shape() == Qt::CrossCursor);

    // With the hotspot selected: a placement on the second photograph, the first keeps its own.
    show_photo(1);
    QTest::keyClick(window->windowHandle(), Qt::Key_F1);
    click_preview(at_scene(QPointF(300, 150)));
    ASSERT_EQ(window->hotspots.size(), 1u);
    ASSERT_EQ(window->images[1].placements.size(), 1u);
    EXPECT_NEAR(window->images[1].placements[0].x, 0.75f, pixel_x);
    EXPECT_NEAR(window->images[0].placements[0].x, 0.25f, pixel_x);
    // ... and a second click there moves it instead of adding one.
    QTest::keyClick(window->windowHandle(), Qt::Key_F1);
    click_preview(at_scene(QPointF(40, 20)));
    ASSERT_EQ(window->images[1].placements.size(), 1u);
    EXPECT_NEAR(window->images[1].placements[0].x, 0.1f, pixel_x);
    EXPECT_NEAR(window->images[1].placements[0].y, 0.1f, pixel_y);

    // Nothing selected: the next hotspot gets the next id.
    place_new(QPointF(200, 180));
    ASSERT_EQ(window->hotspots.size(), 2u);
    EXPECT_EQ(window->hotspots[1].id, 2);
    EXPECT_EQ(window->selected_hotspot, 1);
    EXPECT_NEAR(window->images[1].placements[1].x, 0.5f, pixel_x);
    EXPECT_NEAR(window->images[1].placements[1].y, 0.9f, pixel_y);
    EXPECT_TRUE(window->images[2].placements.empty());
    EXPECT_EQ(window->get_hotspot_id(), 3);
}

TEST_F(hotspot_window, a_placement_click_beside_the_photograph_places_nothing) {
    load_photos(1);
    show_photo(0);
    // Half size, so that the black band shows round the photograph in the preview.
    window->view_widget->set_zoom_level(0.5f);
    view()->centerOn(window->view_widget->scene_item);
    place_new(QPointF(100, 50));
    ASSERT_EQ(window->images[0].placements.size(), 1u);
    const hotspot_placement placed = window->images[0].placements[0];
    // Beside each edge, on the black band around the photograph (the view is larger than it).
    const QPointF beside[] = {{-30, 100}, {430, 100}, {200, -30}, {200, 230}, {-5, -5}, {405, 205}};
    for (const bool with_selection : {true, false}) {
        for (const QPointF scene : beside) {
            window->selected_hotspot = with_selection ? 0 : -1;
            if (!window->pipette_button->isChecked())
                QTest::keyClick(window->windowHandle(), Qt::Key_F1);
            ASSERT_TRUE(view()->viewport()->rect().contains(at_scene(scene))) << scene.x() << ", " << scene.y();
            click_preview(at_scene(scene));
            EXPECT_EQ(window->hotspots.size(), 1u) << scene.x() << ", " << scene.y();
            ASSERT_EQ(window->images[0].placements.size(), 1u) << scene.x() << ", " << scene.y();
            EXPECT_EQ(window->images[0].placements[0].x, placed.x) << scene.x() << ", " << scene.y();
            EXPECT_EQ(window->images[0].placements[0].y, placed.y) << scene.x() << ", " << scene.y();
            // Placement mode waits for a click on the photograph.
            EXPECT_TRUE(window->pipette_button->isChecked()) << scene.x() << ", " << scene.y();
        }
    }
    // The click that follows on the photograph places.
    click_preview(at_scene(QPointF(300, 150)));
    EXPECT_EQ(window->hotspots.size(), 2u);
    EXPECT_FALSE(window->pipette_button->isChecked());
}

TEST_F(hotspot_window, clicks_pick_the_earliest_marker_within_reach_and_elsewhere_deselect) {
    load_photos(1);
    show_photo(0);
    window->hotspots = {named(4, "first"), named(2, "second")};
    // Both markers within 15 pixels of (200, 100); the first in the list wins.
    window->images[0].placements = {{2, 0.5f, 0.5f}, {4, 0.52f, 0.5f}};
    click_preview(at_scene(QPointF(201, 100)));
    EXPECT_EQ(window->selected_hotspot, 0);
    EXPECT_EQ(window->hotspot_name_field->text(), "first");

    // 15 pixels from the nearer marker (at x 200) and farther from the other: nothing is hit.
    window->images[0].placements = {{2, 0.5f, 0.5f}, {4, 0.9f, 0.9f}};
    click_preview(at_scene(QPointF(200, 115)));
    EXPECT_EQ(window->selected_hotspot, -1);
    EXPECT_EQ(window->hotspot_name_field->text(), "");
    click_preview(at_scene(QPointF(200, 114)));
    EXPECT_EQ(window->selected_hotspot, 1);
    EXPECT_EQ(window->hotspot_name_field->text(), "second");
}

TEST_F(hotspot_window, a_drag_moves_the_marker_clamped_to_the_photograph_and_keeps_the_selection) {
    load_photos(2);
    show_photo(1);
    hotspot a = named(1, "A");
    a.html = "<b>A</b>";
    a.required = true;
    window->hotspots = {a, named(2, "B")};
    window->images[1].placements = {{1, 0.1f, 0.1f}, {2, 0.5f, 0.5f}};
    window->images[0].placements = {{2, 0.3f, 0.3f}};
    window->selected_hotspot = 0;

    const QPoint grab = at_scene(QPointF(202, 101));  // near B's marker, not on its centre
    press(viewport(), grab);
    EXPECT_EQ(window->dragged_hotspot, 1);
    move(viewport(), grab + QPoint(20, 10));
    // The marker keeps its offset from the pointer: it moved as far as the pointer did.
    EXPECT_NEAR(window->images[1].placements[1].x, 0.5f + 20 * pixel_x, pixel_x);
    EXPECT_NEAR(window->images[1].placements[1].y, 0.5f + 10 * pixel_y, pixel_y);
    EXPECT_EQ(window->hotspot_name_field->text(), "B");
    EXPECT_EQ(window->selected_hotspot, 0);
    // Far beyond the right and bottom edges: held at 1.
    move(viewport(), at_scene(QPointF(900, 700)));
    EXPECT_EQ(window->images[1].placements[1].x, 1.f);
    EXPECT_EQ(window->images[1].placements[1].y, 1.f);
    move(viewport(), at_scene(QPointF(-300, -300)));
    EXPECT_EQ(window->images[1].placements[1].x, 0.f);
    EXPECT_EQ(window->images[1].placements[1].y, 0.f);
    release(viewport(), at_scene(QPointF(-300, -300)));
    // Let go, the editor shows the selected hotspot again: its fields write to that one.
    EXPECT_EQ(window->hotspot_name_field->text(), "A");
    EXPECT_EQ(window->hotspot_html_field->toPlainText(), "<b>A</b>");
    // The first move without the button ends the drag.
    move(viewport(), at_scene(QPointF(200, 100)));
    EXPECT_EQ(window->dragged_hotspot, -1);
    EXPECT_EQ(window->images[1].placements[1].x, 0.f);

    // A stays selected and unchanged; B's placement on the other photograph did not move.
    EXPECT_EQ(window->selected_hotspot, 0);
    EXPECT_EQ(window->hotspots[0].html, "<b>A</b>");
    EXPECT_TRUE(window->hotspots[0].required);
    EXPECT_EQ(window->hotspots[0].name, "A");
    EXPECT_EQ(window->images[0].placements[0].x, 0.3f);
}

TEST_F(hotspot_window, the_cursor_says_what_a_press_would_do) {
    load_photos(1);
    show_photo(0);
    window->hotspots = {named(1, "A")};
    window->images[0].placements = {{1, 0.5f, 0.5f}};
    qv::scene_image* item = window->view_widget->scene_item;
    const auto shape = [item] { return item->hasCursor() ? item->cursor().shape() : Qt::BitmapCursor; };

    // The overlay reads the pointer from the system cursor when it paints: it follows the events.
    const auto hover = [this](QPointF scene) {
        QCursor::setPos(viewport()->mapToGlobal(at_scene(scene)));
        move(viewport(), at_scene(scene));
    };

    // Over a marker an open hand; a press on it closes the hand; away from markers the arrow.
    hover(QPointF(205, 100));
    EXPECT_EQ(shape(), Qt::OpenHandCursor);
    press(viewport(), at_scene(QPointF(205, 100)));
    hover(QPointF(207, 100));
    EXPECT_EQ(shape(), Qt::ClosedHandCursor);
    release(viewport(), at_scene(QPointF(207, 100)));
    hover(QPointF(50, 30));
    EXPECT_EQ(shape(), Qt::ArrowCursor);

    // Placement mode: a cross, also over the marker, until F1 again or the placing click.
    QTest::keyClick(window->windowHandle(), Qt::Key_F1);
    EXPECT_EQ(shape(), Qt::CrossCursor);
    hover(QPointF(202, 100));
    EXPECT_EQ(shape(), Qt::CrossCursor);
    QTest::keyClick(window->windowHandle(), Qt::Key_F1);
    EXPECT_NE(shape(), Qt::CrossCursor);
    QTest::keyClick(window->windowHandle(), Qt::Key_F1);
    click_preview(at_scene(QPointF(100, 50)));
    EXPECT_NE(shape(), Qt::CrossCursor);
}

TEST_F(hotspot_window, nothing_happens_on_the_preview_without_a_shown_photograph) {
    load_photos(2);
    // The first photograph is a file that does not load: it is the active one, nothing is shown.
    QFile broken(window->images[0].path);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("no photograph");
    broken.close();
    window->hotspots = {named(1, "A")};
    window->images[1].placements = {{1, 0.5f, 0.5f}};
    emit static_cast<qv::widget_thumbnail*>(window->thumbnail_strip->widgets.at(0))->image_label->clicked();
    ASSERT_EQ(window->active_image_index(), 0);
    ASSERT_TRUE(window->preview_image.isNull());
    // Placement mode and a click: nothing is placed, nothing made.
    QTest::keyClick(window->windowHandle(), Qt::Key_F1);
    click_preview(viewport()->rect().center());
    EXPECT_EQ(window->hotspots.size(), 1u);
    EXPECT_TRUE(window->images[0].placements.empty());
    EXPECT_TRUE(window->pipette_button->isChecked());
    // The same click outside placement mode selects nothing.
    QTest::keyClick(window->windowHandle(), Qt::Key_F1);
    window->selected_hotspot = 0;
    click_preview(viewport()->rect().center());
    EXPECT_EQ(window->selected_hotspot, 0);
}

TEST_F(hotspot_window, delete_removes_the_placement_and_the_hotspot_with_its_last_one) {
    load_photos(2);
    show_photo(0);
    window->hotspots = {named(1, "A"), named(2, "B")};
    window->images[0].placements = {{1, 0.2f, 0.2f}, {2, 0.5f, 0.5f}};
    window->images[1].placements = {{2, 0.6f, 0.6f}};

    // Nothing selected: Delete changes nothing.
    QTest::keyClick(window->windowHandle(), Qt::Key_Delete);
    EXPECT_EQ(window->images[0].placements.size(), 2u);

    // B is placed twice: one placement goes, B stays selected.
    click_preview(at_scene(QPointF(200, 100)));
    ASSERT_EQ(window->selected_hotspot, 1);
    QTest::keyClick(window->windowHandle(), Qt::Key_Delete);
    EXPECT_EQ(window->hotspots.size(), 2u);
    EXPECT_EQ(window->selected_hotspot, 1);
    ASSERT_EQ(window->images[0].placements.size(), 1u);
    EXPECT_EQ(window->images[1].placements.size(), 1u);

    // A's only placement: A goes, the selection is cleared, B moves up.
    click_preview(at_scene(QPointF(80, 40)));
    ASSERT_EQ(window->selected_hotspot, 0);
    QTest::keyClick(window->windowHandle(), Qt::Key_Delete);
    ASSERT_EQ(window->hotspots.size(), 1u);
    EXPECT_EQ(window->hotspots[0].name, "B");
    EXPECT_EQ(window->selected_hotspot, -1);
    EXPECT_TRUE(window->images[0].placements.empty());
    EXPECT_EQ(window->hotspot_name_field->text(), "");
}

TEST_F(hotspot_window, markers_are_drawn_only_where_placed_and_the_drop_hint_without_a_photograph) {
    const auto pixel_at = [&](QPoint p) { return viewport()->grab().toImage().pixelColor(p); };
    // No photograph: the drop hint in the middle of the preview.
    const QImage empty = viewport()->grab().toImage();
    const QColor centre = empty.pixelColor(empty.width() / 2, empty.height() / 2);
    EXPECT_NE(centre, empty.pixelColor(2, 2)) << "the drop hint is missing";

    load_photos(2);
    show_photo(0);
    window->hotspots = {named(1, "A"), named(2, "B")};
    window->images[0].placements = {{1, 0.25f, 0.5f}};
    window->images[1].placements = {{2, 0.75f, 0.5f}};
    window->selected_hotspot = 1;
    const QColor photo_colour = pixel_at(at_scene(QPointF(300, 100)));
    // A's marker: grey ring, dark inside; B (selected) is placed on the other photograph only.
    EXPECT_EQ(pixel_at(at_scene(QPointF(100, 100)) + QPoint(-6, 0)), QColor(64, 64, 64));
    EXPECT_EQ(pixel_at(at_scene(QPointF(300, 100)) + QPoint(-6, 0)), photo_colour);

    show_photo(1);
    // B's marker, selected: black inside a white ring.
    EXPECT_EQ(pixel_at(at_scene(QPointF(300, 100)) + QPoint(-7, 0)), QColor(0, 0, 0));
    EXPECT_EQ(pixel_at(at_scene(QPointF(300, 100)) + QPoint(-11, 0)), QColor(255, 255, 255));
}

}  // namespace

namespace {

TEST_F(hotspot_window, dragging_a_marker_on_a_magnified_photograph_does_not_scroll_it) {
    load_photos(1, QSize(2000, 1000));
    show_photo(0);
    window->hotspots = {named(1, "A")};
    window->images[0].placements = {{1, 0.5f, 0.5f}};
    const QPointF centre_before = view()->mapToScene(viewport()->rect().center());
    const QPoint grab = at_scene(QPointF(1000, 500));
    press(viewport(), grab);
    for (int step = 1; step <= 5; ++step)
        move(viewport(), grab + QPoint(10 * step, 0));
    release(viewport(), grab + QPoint(50, 0));
    move(viewport(), grab + QPoint(90, 30));  // hovering afterwards scrolls nothing either
    EXPECT_EQ(view()->mapToScene(viewport()->rect().center()), centre_before);
    EXPECT_NEAR(window->images[0].placements[0].x, 0.5f + 50.f / 2000, 1.f / 2000);
    // Away from the markers the hand still scrolls the photograph.
    const QPoint empty = at_scene(QPointF(1000, 700));
    press(viewport(), empty);
    for (int step = 1; step <= 5; ++step)
        move(viewport(), empty + QPoint(10 * step, 0));
    release(viewport(), empty + QPoint(50, 0));
    EXPECT_NE(view()->mapToScene(viewport()->rect().center()), centre_before);
}

}  // namespace
