// The scrollable strip and its thumbnail tile: scrolling one way only, widgets gathered at the
// start, the ordered mouse callback lists, and the tile's size, margins and click.
#include "views_test_support.h"

#include <qv/widgets/widget_box_scrollable.h>
#include <qv/widgets/widget_thumbnail.h>

#include <QHBoxLayout>
#include <QScrollBar>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace views_test;

// Inserts before the layout's last item, so whatever the layout keeps at its end stays there. It
// also appends to strip.widgets, which the tests read back. The layout and that vector are
// separate members, so both must be updated.
void add_to(qv::widget_box_scrollable& strip, QWidget* widget) {
    strip.box_layout->insertWidget(strip.box_layout->count() - 1, widget);
    strip.widgets.push_back(widget);
}

// Tile positions are measured in this inner widget's coordinates. Mouse events sent to its
// uncovered part are the ones the strip's callback lists receive.
QWidget* content_of(qv::widget_box_scrollable& strip) { return strip.scroll_area->widget(); }

// A shown strip of eight 120 x 120 tiles, three and a bit of them in view.
std::unique_ptr<qv::widget_box_scrollable> strip_of_eight(bool horizontal) {
    // Eight tiles of 120 make 960 pixels along a strip 400 long, so about 3.3 tiles show and the
    // along scroll bar has room to move.
    auto strip = std::make_unique<qv::widget_box_scrollable>(horizontal);
    strip->resize(horizontal ? QSize(400, 140) : QSize(140, 400));
    for (int i = 0; i < 8; ++i)
        add_to(*strip, new qv::widget_thumbnail(120, 120));
    strip->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(strip.get()));
    return strip;
}

// Horizontal for a horizontal strip, vertical otherwise.
QScrollBar* along_of(qv::widget_box_scrollable& strip, bool horizontal) {
    return horizontal ? strip.scroll_area->horizontalScrollBar() : strip.scroll_area->verticalScrollBar();
}

TEST(scrollable_strip, scrolls_along_its_direction_only_with_widgets_gathered_at_the_start) {
    for (const bool horizontal : {true, false}) {
        const std::string label = horizontal ? "horizontal" : "vertical";
        const auto shown = strip_of_eight(horizontal);
        qv::widget_box_scrollable& strip = *shown;
        QScrollBar* along = along_of(strip, horizontal);
        QScrollBar* across = horizontal ? strip.scroll_area->verticalScrollBar() : strip.scroll_area->horizontalScrollBar();
        const Qt::ScrollBarPolicy across_policy = horizontal ? strip.scroll_area->verticalScrollBarPolicy()
                                                             : strip.scroll_area->horizontalScrollBarPolicy();
        EXPECT_EQ(across_policy, Qt::ScrollBarAlwaysOff) << label;
        // The cross scroll bar is turned off, so it must be neither enabled nor visible. The along
        // one shows because 960 pixels of tiles exceed the viewport.
        EXPECT_FALSE(across->isEnabled()) << label;
        EXPECT_FALSE(across->isVisible()) << label;
        EXPECT_TRUE(along->isVisible()) << label;
        // The 1-pixel margin, 8 tiles of 120 and the viewport's length.
        EXPECT_EQ(along->maximum(), 8 * 120 - (horizontal ? strip.scroll_area->viewport()->width()
                                                          : strip.scroll_area->viewport()->height()))
            << label;

        // Tile i starts at i * 120 in the content widget (tile 3 at 360, for example), so there is
        // no spacing between tiles and no gap before the first.
        for (size_t i = 0; i < strip.widgets.size(); ++i) {
            const QPoint at = strip.widgets[i]->mapTo(content_of(strip), QPoint(0, 0));
            EXPECT_EQ(horizontal ? at.x() : at.y(), int(i) * 120) << label << " tile " << i;
        }

        // 240 is two tiles of 120, so the third tile (index 2) should sit at the viewport's
        // leading edge. processEvents lets the scroll area move its content first.
        along->setValue(240);
        QCoreApplication::processEvents();
        const QPoint third = strip.widgets[2]->mapTo(strip.scroll_area->viewport(), QPoint(0, 0));
        EXPECT_EQ(horizontal ? third.x() : third.y(), 0) << label << ": the third tile scrolled to the start";
        // The scroll area sits one pixel in from the strip's corner on both axes.
        EXPECT_EQ(strip.scroll_area->mapTo(&strip, QPoint(0, 0)), QPoint(1, 1)) << label;
    }
}

TEST(scrollable_strip, the_ordinary_wheel_scrolls_along_the_strip) {
    for (const bool horizontal : {true, false}) {
        const std::string label = horizontal ? "horizontal" : "vertical";
        const auto strip = strip_of_eight(horizontal);
        QScrollBar* along = along_of(*strip, horizontal);
        ASSERT_EQ(along->value(), 0);

        // Over a tile the turn comes up to the scroll area's viewport.
        QWidget* port = strip->scroll_area->viewport();
        // Qt counts 120 angle units per notch. The negative vertical delta must raise the value in
        // both orientations, so the ordinary turn also moves a horizontal strip.
        send_wheel(port, QPoint(60, 60), -120);  // one notch towards the user
        EXPECT_GT(along->value(), 0) << label << ": on to the later tiles";
        send_wheel(port, QPoint(60, 60), 120);
        EXPECT_EQ(along->value(), 0) << label << ": and back";
    }
}

TEST(scrollable_strip, empty_part_shows_the_dark_background) {
    qv::widget_box_scrollable strip(true);
    strip.resize(400, 140);
    auto* tile = new qv::widget_thumbnail(120, 120);
    tile->setStyleSheet(QStringLiteral("background-color: rgb(200, 0, 0);"));
    add_to(strip, tile);
    strip.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip));
    const QImage shot = render(strip);
    // x = 300 lies past the only tile, which covers x 1 to 120 after the 1-pixel margin. This
    // pixel therefore shows the strip's own background, not the tile's red.
    EXPECT_EQ(pixel(shot, 300, 60), QColor(47, 47, 47));
}

// One horizontal strip with one tile, shown before each test. add_to puts the tile into the
// strip's layout, which reparents it, so the strip deletes it.
class strip_mouse : public ::testing::Test {
protected:
    strip_mouse() {
        strip.resize(400, 140);
        add_to(strip, tile);
        strip.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&strip));
    }

    // Records each callback as "<list> <key>" into calls; the entry with key `stop` handles.
    void register_all(int stop) {
        const std::vector<std::pair<const char*, lfgui::callback_list<QMouseEvent*>*>> lists = {
            {"press", &strip.press_callbacks},
            {"release", &strip.release_callbacks},
            {"double", &strip.double_click_callbacks},
            {"move", &strip.move_callbacks},
        };
        for (const auto& [name, list] : lists) {
            const std::string list_name = name;
            // Keys go in as 5, -1, 0. Seeing -1 recorded before 0, and 5 skipped once 0 handles,
            // shows each list runs in key order, not insertion order.
            for (const int key : {5, -1, 0}) {
                // name points into the table above, so it is copied into list_name and captured by
                // value to outlive this loop.
                list->emplace(key, [this, list_name, key, stop](QMouseEvent*, bool& handled) {
                    calls.push_back(list_name + " " + std::to_string(key));
                    // Only the entry whose key equals stop reports handled. With stop 100 none
                    // does, so every callback reached would record.
                    handled = key == stop;
                });
            }
        }
    }

    qv::widget_box_scrollable strip{true};
    qv::widget_thumbnail* tile = new qv::widget_thumbnail(120, 120);
    std::vector<std::string> calls;
};

TEST_F(strip_mouse, events_on_the_empty_part_reach_their_own_list_in_key_order) {
    register_all(0);
    QWidget* empty = content_of(strip);
    const QPoint spot(300, 60);

    // A press on the empty part writes one line to standard output showing the event not accepted,
    // and capturing stdout pins that exact text.
    testing::internal::CaptureStdout();
    send_mouse(empty, QEvent::MouseButtonPress, spot);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "event->isAccepted(): 0 \n");
    send_mouse(empty, QEvent::MouseButtonRelease, spot);
    send_mouse(empty, QEvent::MouseButtonDblClick, spot);
    // Moves reach the strip while a button is held (nothing tracks the bare mouse).
    send_mouse(empty, QEvent::MouseMove, spot + QPoint(3, 0), Qt::NoButton, Qt::LeftButton);
    // This move holds no button and adds nothing, which is why the expected list has a single move
    // pair.
    send_mouse(empty, QEvent::MouseMove, spot + QPoint(6, 0), Qt::NoButton, Qt::NoButton);

    // Key 0 handles, so key 5 never runs. The base double-click handler is Qt's, which hands
    // the event to the press handler first.
    const std::vector<std::string> expected = {"press -1", "press 0",   "release -1", "release 0", "press -1",
                                               "press 0",  "double -1", "double 0",   "move -1",   "move 0"};
    EXPECT_EQ(calls, expected);
}

TEST_F(strip_mouse, a_press_on_a_tile_image_clicks_it_and_stays_there) {
    // Stop 100 matches no key, so any event reaching the strip's lists would show in calls.
    register_all(100);
    QSignalSpy clicked(tile->image_label, &qv::clickable_label::clicked);
    testing::internal::CaptureStdout();
    QTest::mousePress(tile->image_label, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_TRUE(calls.empty());
    QTest::mouseRelease(tile->image_label, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mousePress(tile->image_label, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseRelease(tile->image_label, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(clicked.count(), 1) << "only the left button clicks";
}

TEST(thumbnail_tile, keeps_its_size_and_holds_its_labels_inside_a_four_pixel_margin) {
    QWidget holder;
    auto* layout = new QHBoxLayout(&holder);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* tile = new qv::widget_thumbnail(120, 120);
    // Stretch 1 in a 500 x 300 holder would grow a resizable widget, so the 120 x 120 size checked
    // below shows the tile keeps a fixed size.
    layout->addWidget(tile, 1);
    tile->top_label->setText(QStringLiteral("7"));
    tile->bottom_label->setText(QStringLiteral("photo_07.jpg"));
    QPixmap thumbnail(60, 40);
    thumbnail.fill(Qt::red);
    tile->image_label->setPixmap(thumbnail);
    holder.resize(500, 300);
    holder.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&holder));

    EXPECT_EQ(tile->size(), QSize(120, 120));
    auto* frame = holder.findChild<QWidget*>(QStringLiteral("widget_thumbnail"));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->geometry(), QRect(0, 0, 120, 120));
    const QRect top = tile->top_label->geometry();
    const QRect bottom = tile->bottom_label->geometry();
    EXPECT_EQ(top.topLeft(), QPoint(4, 4));
    // 112 is 120 less the 4-pixel margin on each side.
    EXPECT_EQ(top.width(), 112);
    // QRect::bottom is top + height - 1, so the label ends at row 115, four pixels above the
    // tile's last row 119.
    EXPECT_EQ(bottom.bottom(), 120 - 4 - 1);
    const QRect image = tile->image_label->geometry();
    EXPECT_GT(image.top(), top.bottom());
    EXPECT_LT(image.bottom(), bottom.top());
    // QRect::center averages the inclusive edges and rounds down, so a span such as 4 to 115 gives
    // 59.
    EXPECT_EQ(image.center().x(), 60 - 1) << "centred across the tile";
    EXPECT_EQ(tile->top_label->alignment(), Qt::AlignCenter);
    // A file name that looks like markup is shown as written.
    tile->bottom_label->setText(QStringLiteral("<b>big</b>.png"));
    QLabel plain(QStringLiteral("<b>big</b>.png"));
    plain.setTextFormat(Qt::PlainText);
    QLabel rich(QStringLiteral("<b>big</b>.png"));
    // The reference widths must differ, or comparing with the plain one could not tell the formats
    // apart.
    ASSERT_NE(plain.sizeHint().width(), rich.sizeHint().width());
    EXPECT_EQ(tile->bottom_label->sizeHint().width(), plain.sizeHint().width());
    EXPECT_TRUE(tile->path.isEmpty());
}

}  // namespace
