// What the image view paints: the background modes under the scene, the overlay, the paint
// hooks, and the loupe beside the cursor (its place near the edges, its pixels and colour).
#include "views_test_support.h"

#include <qv/widgets/view_background.h>

#include <QPainter>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace views_test;

const QColor checker_grey(128, 128, 128);
const QColor checker_white(255, 255, 255);
const QColor view_blue(0, 0, 255);

// The checkerboard is anchored at the viewport's origin: grey where the 10-pixel squares'
// indices add up to an even number.
QColor checker_at(int x, int y) { return (x / 10 + y / 10) % 2 == 0 ? checker_grey : checker_white; }

TEST(view_background, texture_is_a_twenty_pixel_grey_and_white_checkerboard) {
    const QImage texture = qv::view_background_texture();
    ASSERT_EQ(texture.size(), QSize(20, 20));
    EXPECT_FALSE(texture.hasAlphaChannel());
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(texture.pixelColor(x, y), checker_at(x, y)) << x << "," << y;
    // A view is built with no scene, which is enough to confirm that it starts with the same
    // texture.
    qv::graphics_view view(nullptr, false);
    EXPECT_EQ(view.background_texture, texture);
}

TEST(view_background, the_mode_picks_checkerboard_white_black_or_nothing_under_the_items) {
    // A transparent 200 x 100 image centred in a 400 x 300 view: it covers (100, 100) to
    // (299, 199); the view's own background is blue.
    auto image = filled_image(200, 100, Qt::transparent);
    auto scene = scene_with(image.get());
    auto view = shown_view(scene.get(), QSize(400, 300));
    // The blue sheet shows wherever a mode leaves the background unfilled.
    view->setStyleSheet(QStringLiteral("background: rgb(0,0,255);"));

    struct mode_case {
        std::uint8_t mode;
        std::vector<std::pair<QPoint, QColor>> expected;
    };
    // Modes 0 to 2 fill the image's area with checkerboard, white or black. Mode 3 and any other
    // value, such as 200, leave the view's blue.
    const std::vector<mode_case> cases = {
        {0, {{{100, 100}, checker_at(100, 100)}, {{115, 100}, checker_at(115, 100)}, {{250, 163}, checker_at(250, 163)}}},
        {1, {{{100, 100}, QColor(255, 255, 255)}, {{298, 198}, QColor(255, 255, 255)}}},
        {2, {{{100, 100}, QColor(0, 0, 0)}, {{298, 198}, QColor(0, 0, 0)}}},
        {3, {{{100, 100}, view_blue}, {{250, 150}, view_blue}}},
        {200, {{{150, 150}, view_blue}}},
    };
    // The same view is repainted for each mode, so each case relies on the mode alone deciding the
    // fill.
    for (const mode_case& c : cases) {
        view->background_mode = c.mode;
        const QImage shot = render(*view);
        for (const auto& [at, colour] : c.expected)
            EXPECT_EQ(pixel(shot, at.x(), at.y()), colour) << "mode " << int(c.mode) << " at " << at.x() << "," << at.y();
        // Outside the items and on the last row and column nothing is filled.
        EXPECT_EQ(pixel(shot, 99, 150), view_blue) << "mode " << int(c.mode);
        EXPECT_EQ(pixel(shot, 300, 150), view_blue) << "mode " << int(c.mode);
        EXPECT_EQ(pixel(shot, 150, 200), view_blue) << "mode " << int(c.mode);
    }
}

TEST(view_background, the_hook_gives_the_area_and_an_empty_scene_fills_nothing) {
    auto image = filled_image(200, 100, Qt::transparent);
    auto scene = scene_with(image.get());
    auto view = shown_view(scene.get(), QSize(400, 300));
    view->setStyleSheet(QStringLiteral("background: rgb(0,0,255);"));
    view->background_mode = 2;
    // The scene origin is at view (100, 100), so the scene rectangle (-50, -50, 20, 20) lands at
    // view (50, 50) and runs to (69, 69).
    view->background_rect_hook = [] { return QRectF(-50, -50, 20, 20); };  // view (50, 50) to (69, 69)
    QImage shot = render(*view);
    EXPECT_EQ(pixel(shot, 55, 55), QColor(0, 0, 0));
    EXPECT_EQ(pixel(shot, 150, 150), view_blue);

    QGraphicsScene empty;
    // With no items there is no area to fill, even in the black mode.
    auto blank = shown_view(&empty, QSize(100, 100));
    blank->setStyleSheet(QStringLiteral("background: rgb(0,0,255);"));
    blank->background_mode = 2;
    shot = render(*blank);
    EXPECT_EQ(pixel(shot, 50, 50), view_blue);
}

// The expected order, from bottom to top, is the pre-paint hook, then the background, the overlay,
// the scene and the post-paint hook.
TEST(view_paint, overlay_lies_under_the_scene_and_the_hooks_around_it) {
    // An image opaque green on its left half, transparent on its right half, filling the view.
    auto image = filled_image(400, 300, Qt::transparent);
    QPainter(image.get()).fillRect(0, 0, 200, 300, QColor(0, 255, 0));
    auto scene = scene_with(image.get());
    auto view = shown_view(scene.get(), QSize(400, 300));
    // Mode 1 is white, so the pre-paint hook's yellow at row 250 can only vanish if the background
    // is painted over it.
    view->background_mode = 1;
    auto overlay = filled_image(300, 20, QColor(255, 0, 0));
    view->overlay = overlay.get();
    std::vector<std::string> calls;
    view->pre_paint_hook = [&](QPainter& painter) {
        calls.push_back("pre");
        painter.fillRect(0, 250, 400, 10, QColor(255, 255, 0));  // under the background
    };
    view->post_paint_hook = [&](QPainter& painter) {
        calls.push_back("post");
        painter.fillRect(0, 280, 400, 10, QColor(255, 0, 255));
    };

    const QImage shot = render(*view);
    EXPECT_EQ(pixel(shot, 100, 10), QColor(0, 255, 0)) << "the scene covers the overlay";
    EXPECT_EQ(pixel(shot, 250, 10), QColor(255, 0, 0)) << "the overlay shows through the transparent half";
    // The overlay is 300 wide, so x = 350 lies beyond it and shows the white background.
    EXPECT_EQ(pixel(shot, 350, 10), QColor(255, 255, 255)) << "the background beyond the overlay";
    EXPECT_EQ(pixel(shot, 300, 255), QColor(255, 255, 255)) << "the pre-paint hook draws under the background";
    EXPECT_EQ(pixel(shot, 100, 285), QColor(255, 0, 255)) << "the post-paint hook draws over it";
    // A render may paint more than once, so only the first two calls are checked, and they must
    // come in order.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0], "pre");
    EXPECT_EQ(calls[1], "post");
}

TEST(scene_item, without_an_image_it_paints_nothing_and_is_one_pixel) {
    auto image = filled_image(30, 20, QColor(255, 0, 0));
    qv::scene_image item(image.get(), nullptr);
    EXPECT_EQ(item.boundingRect(), QRectF(0, 0, 30, 20));
    EXPECT_EQ(item.image_rect, QRectF(0, 0, 30, 20));
    item.image = nullptr;
    // Without an image the bounds shrink to 1 x 1 instead of empty, and paint() must draw nothing.
    EXPECT_EQ(item.boundingRect(), QRectF(0, 0, 1, 1));
    QImage canvas(40, 40, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    item.paint(&painter, nullptr, nullptr);
    painter.end();
    EXPECT_EQ(canvas.pixelColor(0, 0), QColor(Qt::white));
}

TEST(scene_item, paints_the_underlay_stretched_and_the_image_scaled_at_its_offset) {
    auto image = filled_image(20, 10, QColor(255, 0, 0));
    auto underlay = filled_image(2, 2, QColor(0, 0, 255));
    qv::scene_image item(image.get(), underlay.get());
    // At a scale of 0.5, the 20 x 10 image is drawn at 10 x 5 from (4, 2), covering x 4..13 and y
    // 2..6. The underlay is stretched to the image's unscaled 20 x 10 from the origin.
    item.scale = 0.5f;
    item.offset_x = 4;
    item.offset_y = 2;
    QImage canvas(40, 40, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    item.paint(&painter, nullptr, nullptr);
    painter.end();
    EXPECT_EQ(canvas.pixelColor(1, 1), QColor(0, 0, 255)) << "underlay at the image's size";
    EXPECT_EQ(canvas.pixelColor(19, 9), QColor(0, 0, 255));
    // x = 20 is one past the underlay's last column.
    EXPECT_EQ(canvas.pixelColor(20, 5), QColor(Qt::white));
    EXPECT_EQ(canvas.pixelColor(4, 2), QColor(255, 0, 0)) << "image 10 x 5 at (4, 2)";
    EXPECT_EQ(canvas.pixelColor(13, 6), QColor(255, 0, 0));
    // x = 14 is one past the scaled image, so the underlay shows there.
    EXPECT_EQ(canvas.pixelColor(14, 6), QColor(0, 0, 255));
}

// Columns one pixel wide, black and white by turns: drawn reduced by nearest-neighbour
// sampling they come out as black and white bars (aliasing); drawn smoothly, as even grey.
std::unique_ptr<QImage> pixel_stripes(int width, int height) {
    auto image = filled_image(width, height, Qt::white);
    QPainter painter(image.get());
    for (int x = 0; x < width; x += 2)
        painter.fillRect(x, 0, 1, height, Qt::black);
    return image;
}

// The grey levels along the row through the middle of the view where it shows the scene,
// less two pixels at either end.
std::vector<int> middle_row(qv::graphics_view& view) {
    const QImage shot = render(view);
    const QRect shown = view.mapFromScene(view.sceneRect()).boundingRect() & view.viewport()->rect();
    std::vector<int> row;
    // The edge pixels are skipped because they may be only partly covered by the scene.
    for (int x = shown.left() + 2; x < shown.right() - 2; ++x)
        row.push_back(qGray(shot.pixel(x, shot.height() / 2)));
    return row;
}

TEST(scene_item, a_reduced_image_is_drawn_smoothly_a_magnified_one_with_square_pixels) {
    auto image = pixel_stripes(1600, 1200);
    auto scene = scene_with(image.get());
    auto view = shown_view(scene.get(), QSize(400, 300));
    view->background_mode = 3;
    // At each of these reductions, smooth sampling must average the stripes to a grey within 24 of
    // 128 all along the row; nearest-neighbour sampling would give black and white instead.
    for (const double scale : {0.31, 0.17, 0.09}) {
        view->setTransform(QTransform::fromScale(scale, scale));
        view->centerOn(800, 600);
        const std::vector<int> row = middle_row(*view);
        ASSERT_GT(row.size(), 100u);
        for (const int grey : row)
            ASSERT_NEAR(grey, 128, 24) << "scale " << scale;
    }
    // At 3x magnification each one-pixel column becomes a 3-pixel bar. Every pixel must be near
    // pure black or pure white, and the two counts must be about equal.
    view->setTransform(QTransform::fromScale(3, 3));
    view->centerOn(800, 600);
    int black = 0;
    int white = 0;
    for (const int grey : middle_row(*view)) {
        ASSERT_TRUE(grey < 8 || grey > 247) << grey;
        ++(grey < 8 ? black : white);
    }
    EXPECT_NEAR(black, white, 6) << "3-pixel bars of each";
}

TEST(scene_item, a_reduced_drawing_follows_changes_to_the_image) {
    auto image = pixel_stripes(800, 600);
    auto scene = scene_with(image.get());
    auto view = shown_view(scene.get(), QSize(400, 300));
    view->setTransform(QTransform::fromScale(0.2, 0.2));
    view->centerOn(400, 300);
    // The first render at 0.2 is expected to give grey, after which the image is changed in place.
    EXPECT_NEAR(middle_row(*view).at(10), 128, 24);
    image->fill(QColor(0, 200, 0));
    const QImage shot = render(*view);
    // The next render must show the new green, so a reduced copy kept from the first render must
    // not be reused.
    EXPECT_TRUE(near(pixel(shot, 200, 150), QColor(0, 200, 0)));

    QImage other(800, 600, QImage::Format_RGB32);
    other.fill(QColor(0, 0, 220));
    // The scene holds only the one image item made by scene_with, so front() is that item.
    auto* item = static_cast<qv::scene_image*>(scene->items().front());
    item->set_image(&other);
    EXPECT_TRUE(near(pixel(render(*view), 200, 150), QColor(0, 0, 220)));
}

class loupe : public ::testing::Test {
protected:
    // A grey image with one red pixel, filling a 400 x 300 view at scale 1.
    loupe() {
        // Mode 3 leaves the view's background as it is, so in renders only the image and the loupe
        // are painted.
        view->show_loupe = true;
        view->background_mode = 3;
    }

    std::unique_ptr<QImage> image = filled_image(400, 300, QColor(128, 128, 128));
    std::unique_ptr<QGraphicsScene> scene = scene_with(image.get());
    space_flag_guard space;
    std::unique_ptr<qv::graphics_view> view = shown_view(scene.get(), QSize(400, 300));

    // The loupe's corner found in a render: where the black square starts left of and above
    // the magnified cells, searched along the row and column through its middle.
    static bool black(const QColor& c) { return c.red() < 20 && c.green() < 20 && c.blue() < 20; }
};

TEST_F(loupe, sits_beside_the_cursor_and_flips_near_the_right_and_bottom_edges) {
    const int w = 400;
    const int h = 300;
    struct place_case {
        QPoint cursor;
        QPoint corner;
    };
    // Before a flip, the corner is the cursor plus (10, 10). Once the cursor is within 100 of the
    // right or bottom edge, the loupe moves to the other side, with its corner at the cursor minus
    // 90 on that axis. For example, w - 100 = 300 gives 210 = w - 190.
    const std::vector<place_case> cases = {
        {{50, 50}, {60, 60}},
        {{w - 111, 50}, {w - 101, 60}},   // still right of the cursor
        {{w - 110, 50}, {w - 100, 60}},   // the last place before the flip
        {{w - 100, 50}, {w - 190, 60}},   // flipped
        {{50, h - 111}, {60, h - 101}},
        {{50, h - 110}, {60, h - 100}},
        {{50, h - 100}, {60, h - 190}},
        {{w - 5, h - 5}, {w - 95, h - 95}},
    };
    for (const place_case& c : cases) {
        move_pointer(view->viewport(), c.cursor);
        const QImage shot = render(*view);
        const QPoint l = c.corner;
        const std::string at = std::to_string(c.cursor.x()) + "," + std::to_string(c.cursor.y());
        // The outer black square runs from offset 1 to 73 on each side. The probes take the middle
        // of each side, and the pixels just outside it must not be black.
        EXPECT_TRUE(black(pixel(shot, l.x() + 1, l.y() + 37))) << at;
        EXPECT_TRUE(black(pixel(shot, l.x() + 73, l.y() + 37))) << at;
        EXPECT_TRUE(black(pixel(shot, l.x() + 37, l.y() + 1))) << at;
        EXPECT_TRUE(black(pixel(shot, l.x() + 37, l.y() + 73))) << at;
        EXPECT_FALSE(black(pixel(shot, l.x() - 1, l.y() + 37))) << at;
        EXPECT_FALSE(black(pixel(shot, l.x() + 37, l.y() - 1))) << at;
        // The right-hand outside probe is skipped when it would fall past the image's width.
        if (l.x() + 75 < w) {
            EXPECT_FALSE(black(pixel(shot, l.x() + 75, l.y() + 37))) << at;
        }
    }
}

TEST_F(loupe, magnifies_the_pixels_around_the_cursor_and_rings_them_in_their_average) {
    image->setPixelColor(120, 80, QColor(255, 0, 0));
    move_pointer(view->viewport(), QPoint(120, 80));
    ASSERT_EQ(view->cursor_position, QPoint(120, 80));
    // A 5 x 5 source means two pixels on each side of the cursor's pixel.
    ASSERT_EQ(view->loupe_source.size(), QSize(5, 5));

    const QImage shot = render(*view);
    const QPoint l(130, 90);
    // Each pixel is an 11 x 11 cell from (l + 10); the cursor's pixel is the middle one.
    EXPECT_EQ(pixel(shot, l.x() + 37, l.y() + 37), QColor(255, 0, 0));
    // Offset 26 lies one cell to the left of the middle cell at 37, and offset 15 lies in the
    // top-left cell.
    EXPECT_EQ(pixel(shot, l.x() + 26, l.y() + 37), QColor(128, 128, 128));
    EXPECT_EQ(pixel(shot, l.x() + 15, l.y() + 15), QColor(128, 128, 128));
    // Black grid lines between the cells.
    EXPECT_TRUE(black(pixel(shot, l.x() + 31, l.y() + 37)));
    EXPECT_TRUE(black(pixel(shot, l.x() + 37, l.y() + 42)));
    // One red and 24 grey pixels: (255 + 24 * 128) / 25 = 133, 24 * 128 / 25 = 122.
    EXPECT_EQ(view->loupe_color, QColor(133, 122, 122));
    // The ring at offset 5, outside the grid, is drawn in the average colour; the check allows 2
    // per channel.
    EXPECT_TRUE(near(pixel(shot, l.x() + 5, l.y() + 37), QColor(133, 122, 122), 2));
}

TEST_F(loupe, takes_its_pixels_from_the_hook_and_hides_outside_the_view) {
    QPixmap blue(5, 5);
    blue.fill(QColor(0, 0, 255));
    // When the hook is set, it supplies the loupe's pixels in place of the image around the
    // cursor, and the average colour follows them too.
    view->loupe_pixmap_hook = [&] { return blue; };
    move_pointer(view->viewport(), QPoint(100, 100));
    QImage shot = render(*view);
    EXPECT_EQ(pixel(shot, 110 + 37, 110 + 37), QColor(0, 0, 255));
    EXPECT_EQ(view->loupe_color, QColor(0, 0, 255));

    // With the cursor outside the viewport, no loupe is drawn. The row through where it would have
    // been stays the image's grey.
    move_pointer(view->viewport(), QPoint(-40, 100));
    shot = render(*view);
    for (int x = 0; x < 74; ++x)
        ASSERT_EQ(pixel(shot, x, 137), QColor(128, 128, 128)) << x;

    // With show_loupe off, no loupe appears even with the cursor inside the view.
    view->show_loupe = false;
    move_pointer(view->viewport(), QPoint(100, 100));
    shot = render(*view);
    EXPECT_EQ(pixel(shot, 110 + 37, 110 + 37), QColor(128, 128, 128));
}

}  // namespace
