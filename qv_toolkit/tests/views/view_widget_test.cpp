// The view widget: its button bar and groups, the zoom level, the background grey and fitting
// the image into its view and into a second view of the scene.
#include "views_test_support.h"

#include <qv/widgets/graphics_view_navigation.h>
#include <qv/widgets/view_widget.h>

#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace views_test;

// Each button is fixed at 30 x 20, so the bar geometry test can compute exact positions. Buttons
// are labelled 0 to count - 1 and returned in the order added.
std::vector<QPushButton*> add_buttons(qv::view_widget& widget, qv::view_widget::button_slot slot, int count) {
    std::vector<QPushButton*> buttons;
    for (int i = 0; i < count; ++i) {
        auto* button = new QPushButton(QString::number(i));
        button->setFixedSize(30, 20);
        widget.add_button(button, slot);
        buttons.push_back(button);
    }
    return buttons;
}

// A widget built with its second argument false has no "buttons" child. Each add_button call, in
// any slot, only prints one line to stderr and leaves the button without a parent.
TEST(view_widget, without_a_bar_add_button_only_complains) {
    qv::view_widget widget(nullptr, false);
    EXPECT_EQ(widget.findChild<QWidget*>(QStringLiteral("buttons")), nullptr);
    EXPECT_EQ(widget.view->objectName(), QStringLiteral("view"));
    QPushButton button(QStringLiteral("b"));
    testing::internal::CaptureStderr();
    widget.add_button(&button, qv::view_widget::button_slot::left);
    widget.add_button(&button, qv::view_widget::button_slot::right);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "This view_widget has buttons disabled... you can't do this.\n"
              "This view_widget has buttons disabled... you can't do this.\n");
    EXPECT_EQ(button.parent(), nullptr);
}

// The bar is the button height plus 6 above and 6 below. The left group starts 14 in with buttons
// 36 apart (x = 14, 50, 86), and the right group mirrors it, ending 14 from the right edge. The
// middle pair sits between the two groups without touching either.
TEST(view_widget, bar_groups_place_buttons_left_centred_and_right) {
    qv::view_widget widget(nullptr, true);
    widget.resize(600, 400);
    const auto left = add_buttons(widget, qv::view_widget::button_slot::left, 3);
    const auto middle = add_buttons(widget, qv::view_widget::button_slot::middle, 2);
    const auto right = add_buttons(widget, qv::view_widget::button_slot::right, 3);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    auto* bar = widget.findChild<QWidget*>(QStringLiteral("buttons"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->geometry().bottom() + 1, widget.view->geometry().top()) << "the bar sits above the view";
    EXPECT_EQ(bar->height(), 20 + 6 + 6);

    const auto x_in_bar = [bar](QWidget* w) { return w->mapTo(bar, QPoint(0, 0)).x(); };
    EXPECT_EQ(x_in_bar(left[0]), 14);
    EXPECT_EQ(x_in_bar(left[1]), 14 + 30 + 6);
    EXPECT_EQ(x_in_bar(left[2]), 14 + 2 * (30 + 6));
    EXPECT_EQ(x_in_bar(right[2]) + 30, bar->width() - 14);
    EXPECT_EQ(x_in_bar(right[1]) + 30 + 6, x_in_bar(right[2]));
    EXPECT_EQ(x_in_bar(right[0]) + 30 + 6, x_in_bar(right[1]));
    EXPECT_EQ(x_in_bar(middle[0]) + 30 + 6, x_in_bar(middle[1]));
    EXPECT_LT(x_in_bar(left[2]) + 30, x_in_bar(middle[0]));
    EXPECT_LT(x_in_bar(middle[1]) + 30, x_in_bar(right[0]));
}

// The view starts at scale 1, so setting 1 emits nothing. Setting 2 emits once with 2.0 and scales
// m22, and repeating 2 emits nothing. The widget's own zoom_level_changed stays silent throughout.
TEST(view_widget, zoom_level_is_set_through_the_view_which_signals_a_change) {
    qv::view_widget widget(nullptr, false);
    QSignalSpy view_changed(widget.view, &qv::graphics_view::zoom_level_changed);
    QSignalSpy widget_changed(&widget, &qv::view_widget::zoom_level_changed);
    widget.set_zoom_level(1);
    EXPECT_EQ(view_changed.count(), 0);
    widget.set_zoom_level(2);
    ASSERT_EQ(view_changed.count(), 1);
    EXPECT_DOUBLE_EQ(view_changed.at(0).at(0).toDouble(), 2.0);
    EXPECT_EQ(widget.get_zoom_level(), 2.0f);
    EXPECT_DOUBLE_EQ(widget.view->transform().m22(), 2.0);
    widget.set_zoom_level(2);
    EXPECT_EQ(view_changed.count(), 1);
    EXPECT_EQ(widget_changed.count(), 0);
}

// The grey is truncated toward zero: 127.9 gives 127, and -0.5 gives 0, not -1. With no image set,
// the view's centre pixel shows the stylesheet background.
TEST(view_widget, background_grey_is_truncated_toward_zero) {
    const std::vector<std::pair<float, int>> cases = {{0, 0}, {127.9f, 127}, {-0.5f, 0}, {255, 255}, {64.2f, 64}};
    qv::view_widget widget(nullptr, false);
    widget.resize(200, 150);
    widget.set_image(nullptr, false);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    for (const auto& [grey, level] : cases) {
        widget.set_background_grayscale(grey);
        EXPECT_EQ(widget.styleSheet(), QStringLiteral("#view{border:none;background:rgb(%1,%1,%1);}").arg(level));
        const QImage shot = render(*widget.view);
        EXPECT_EQ(pixel(shot, 100, 75), QColor(level, level, level)) << grey;
    }
}

class view_widget_fit : public ::testing::Test {
protected:
    view_widget_fit() {
        widget.resize(400, 300);
        widget.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&widget));
        // zoom_hook records every scale the view reports, so the tests can count fits and read the
        // scale each one chose.
        widget.view->zoom_hook = [this](float scale) { hook_scales.push_back(scale); };
    }

    std::unique_ptr<QImage> photo = filled_image(800, 400, QColor(30, 60, 90));
    qv::view_widget widget{nullptr, false};
    std::vector<float> hook_scales;
};

// For 800 x 400 in 400 x 300, the width allows 0.5 and the height 0.75. The smaller, 0.5, wins,
// and it is reported exactly once.
TEST_F(view_widget_fit, fitting_shows_the_whole_image_and_reports_the_scale) {
    widget.set_image(photo.get(), true);
    const QRect shown = widget.view->mapFromScene(QRectF(0, 0, 800, 400)).boundingRect();
    EXPECT_GE(shown.left(), 0);
    EXPECT_LE(shown.right(), 400);
    EXPECT_GE(shown.width(), 390) << "the width fills the view";
    EXPECT_EQ(widget.view->sceneRect(), QRectF(0, 0, 800, 400));
    ASSERT_EQ(hook_scales.size(), 1u);
    EXPECT_EQ(hook_scales[0], widget.get_zoom_level());
    EXPECT_NEAR(hook_scales[0], 0.5, 0.01);
}

// With no image, fit_image reports nothing and keeps zoom 3. The scene item falls back to a 1 x 1
// rectangle.
TEST_F(view_widget_fit, without_an_image_nothing_is_fitted_or_reported) {
    widget.set_zoom_level(3);
    widget.set_image(nullptr, true);
    widget.fit_image(true);
    EXPECT_TRUE(hook_scales.empty());
    EXPECT_EQ(widget.get_zoom_level(), 3.0f);
    EXPECT_EQ(widget.scene_item->boundingRect(), QRectF(0, 0, 1, 1));
}

// The single hook entry of 3 comes from set_zoom_level, because set_image without a fit reports
// nothing. fit_image(false) then fits the 200 x 200 second view (about 200 / 800 = 0.25) but
// leaves the widget's own view at 3.
TEST_F(view_widget_fit, a_second_view_is_always_fitted_the_first_only_when_asked) {
    widget.set_image(photo.get(), false);
    widget.set_zoom_level(3);
    QGraphicsView second(widget.scene);
    second.resize(200, 200);
    second.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));

    widget.fit_image(false);
    EXPECT_EQ(widget.get_zoom_level(), 3.0f);
    const QRect in_second = second.mapFromScene(QRectF(0, 0, 800, 400)).boundingRect();
    EXPECT_GE(in_second.width(), 180);
    EXPECT_LE(in_second.width(), 201);
    ASSERT_EQ(hook_scales.size(), 1u);
    EXPECT_EQ(hook_scales[0], 3.0f);

    // A third view is left alone.
    QGraphicsView third(widget.scene);
    third.resize(100, 100);
    widget.fit_image(true);
    EXPECT_DOUBLE_EQ(third.transform().m11(), 1.0);
    // The third view, never shown, keeps its identity transform.
    EXPECT_NEAR(widget.get_zoom_level(), 0.5, 0.025);  // less the margin and scroll bars
}

// At zoom 3 the scroll bars appear and shrink the viewport. Refitting must give the same scale as
// the first fit, so the fit is computed for the room without scroll bars, and once events are
// processed the bars are gone.
TEST_F(view_widget_fit, a_zoomed_view_is_fitted_into_the_room_its_scroll_bars_took) {
    widget.set_image(photo.get(), true);
    const float fitted = widget.get_zoom_level();
    widget.set_zoom_level(3);
    QScrollBar* across = widget.view->horizontalScrollBar();
    ASSERT_TRUE(wait_until([&] { return across->isVisible(); }));

    widget.fit_image(true);
    EXPECT_FLOAT_EQ(widget.get_zoom_level(), fitted);
    QCoreApplication::processEvents();
    EXPECT_FALSE(across->isVisible());
    EXPECT_FALSE(widget.view->verticalScrollBar()->isVisible());
    const QRect shown = widget.view->mapFromScene(QRectF(0, 0, 800, 400)).boundingRect();
    EXPECT_GE(shown.width(), widget.view->viewport()->width() - 5) << "no band where a scroll bar was";
}

// The fit is clamped to the zoom range. For 12 x 8, 400 / 12 ≈ 33 is clamped to 10, and a notch in
// stays at 10. For 60000 x 20, 400 / 60000 ≈ 0.0067 is clamped to 0.01, and a notch in gives
// 0.012. For 800 x 400 the fit is 0.495 rather than 0.5 because of the margins.
TEST_F(view_widget_fit, a_fit_stays_within_the_zoom_range_so_the_wheel_goes_the_right_way) {
    struct limit_case {
        QSize photo;
        float fitted;
        float after_notch_in;
    };
    const std::vector<limit_case> cases = {
        {{12, 8}, 10.0f, 10.0f},                          // 32 times would fit
        {{60000, 20}, 0.01f, float(0.01f * 1.2f)},  // 0.0066 would fit
        {{800, 400}, 0.495f, 0.495f * 1.2f},              // within the range: the plain fit
    };
    for (const limit_case& c : cases) {
        auto image = filled_image(c.photo.width(), c.photo.height(), QColor(200, 100, 0));
        widget.set_image(image.get(), true);
        EXPECT_NEAR(widget.get_zoom_level(), c.fitted, 1e-4) << c.photo.width();
        EXPECT_EQ(hook_scales.back(), widget.get_zoom_level());
        // Centred, within half a scroll bar that the view shows after the fit.
        QCoreApplication::processEvents();
        const QPoint middle = widget.view->viewport()->rect().center();
        EXPECT_LE((widget.view->mapFromScene(QPointF(c.photo.width() / 2.0, c.photo.height() / 2.0)) - middle)
                      .manhattanLength(),
                  6)
            << c.photo.width() << ": centred";
        send_wheel(widget.view->viewport(), middle, 120);
        EXPECT_NEAR(widget.get_zoom_level(), c.after_notch_in, 1e-4) << c.photo.width();
    }
}

// A fit made before the widget has its size is redone at each new size, and fresh_fit builds a
// second widget at that size to give the expected scale. A later set_zoom_level, or a set_image
// without a fit, stops this.
TEST(view_widget, a_fitted_image_stays_fitted_as_the_view_gets_its_size_until_it_is_zoomed) {
    auto photo = filled_image(800, 400, QColor(30, 60, 90));
    qv::view_widget widget(nullptr, false);
    widget.set_image(photo.get(), true);  // before the widget has its size, as a window builds it
    widget.resize(400, 300);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    // What a fit now gives, at each size the widget takes.
    const auto fresh_fit = [&] {
        qv::view_widget other(nullptr, false);
        other.resize(widget.size());
        other.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&other));
        other.set_image(photo.get(), true);
        return other.get_zoom_level();
    };
    EXPECT_FLOAT_EQ(widget.get_zoom_level(), fresh_fit());
    widget.resize(700, 300);
    QCoreApplication::processEvents();
    EXPECT_FLOAT_EQ(widget.get_zoom_level(), fresh_fit());
    // Zoomed by the user, or shown without a fit: a new size changes nothing.
    widget.set_zoom_level(2.0f);
    widget.resize(500, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(widget.get_zoom_level(), 2.0f);
    widget.set_image(photo.get(), true);
    // This set_image without a fit is the last call before the resize, so resizing keeps whatever
    // zoom it left.
    widget.set_image(photo.get(), false);
    const float unfitted = widget.get_zoom_level();
    widget.resize(600, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(widget.get_zoom_level(), unfitted);
}

// Setting an empty QImage or a nullptr drops the scroll range to 0 at once, with no wait, even
// though the zoom was 3.
TEST_F(view_widget_fit, without_an_image_there_is_nothing_to_scroll) {
    widget.set_image(photo.get(), true);
    widget.set_zoom_level(3);
    QScrollBar* across = widget.view->horizontalScrollBar();
    ASSERT_TRUE(wait_until([&] { return across->maximum() > 0; }));

    QImage empty;
    widget.set_image(&empty, true);
    EXPECT_EQ(across->maximum(), 0);
    EXPECT_EQ(widget.view->verticalScrollBar()->maximum(), 0);

    widget.set_image(photo.get(), true);
    widget.set_zoom_level(3);
    ASSERT_TRUE(wait_until([&] { return across->maximum() > 0; }));
    widget.set_image(nullptr, true);
    EXPECT_EQ(across->maximum(), 0);
}

// The navigation resizes to size_for of the new photo during set_image itself. Its viewport is
// that size less two frame widths, and the photo fills it to within 5 pixels.
TEST(view_widget, a_navigation_takes_the_shape_of_the_next_photo_at_once) {
    qv::view_widget widget(nullptr, false);
    widget.resize(400, 300);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    qv::graphics_view_navigation overview(widget.view, false);
    overview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&overview));

    auto wide = filled_image(1000, 500, QColor(10, 10, 10));
    auto tall = filled_image(500, 1000, QColor(10, 10, 10));
    for (QImage* photo : {wide.get(), tall.get()}) {
        widget.set_image(photo, true);
        const QSize expected = qv::graphics_view_navigation::size_for(QRectF(photo->rect()));
        EXPECT_EQ(overview.size(), expected);
        // Filled less the fit's 2-pixel margins, with no scroll bars.
        const QRect shown = overview.mapFromScene(QRectF(photo->rect())).boundingRect();
        const QSize room = overview.viewport()->size();
        EXPECT_EQ(room, expected - 2 * QSize(overview.frameWidth(), overview.frameWidth()));
        EXPECT_NEAR(shown.width(), room.width(), 5) << photo->width() << " x " << photo->height();
        EXPECT_NEAR(shown.height(), room.height(), 5) << photo->width() << " x " << photo->height();
    }
}

// The scene goes with the widget, and QGraphicsView clears its scene pointer when its scene is
// destroyed, so the outside view still renders with no scene.
TEST(view_widget, destroying_the_widget_leaves_a_navigation_of_its_scene_without_one) {
    auto widget = std::make_unique<qv::view_widget>(nullptr, false);
    QGraphicsView outside(widget->scene);
    widget.reset();
    EXPECT_EQ(outside.scene(), nullptr);
    EXPECT_FALSE(render(outside).isNull());
}

}  // namespace
