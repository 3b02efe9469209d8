// Wheel zoom of the image view: the factor a turn stands for, the scale limits and the signal,
// the scene point under the cursor, and the Space key that turns the wheel over to a hook.
#include "views_test_support.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace views_test;

class wheel_zoom : public ::testing::Test {
protected:
    std::unique_ptr<QImage> image = filled_image(2000, 1500, QColor(90, 120, 150));
    std::unique_ptr<QGraphicsScene> scene = scene_with(image.get());
    space_flag_guard space;

    // Every call makes a fresh 400 x 300 shown view of the same scene, so each case starts at the
    // identity transform. Scroll bars are off unless asked for.
    std::unique_ptr<qv::graphics_view> view(bool scroll_bars = false) {
        return shown_view(scene.get(), QSize(400, 300), scroll_bars);
    }
};

// Each case pairs a wheel delta with the zoom factor one event is expected to stand for.
struct factor_case {
    int angle_delta;
    float factor;
};

// Factors are computed in double and stored in single precision: -540 gives 0.1f, which lies
// above 0.1 and is kept.
const std::vector<factor_case> factor_cases = {
    {120, 1.2f},   {-120, 0.8f},  {240, 1.4f},   {6000, 1.2f},  {5400, 10.0f},
    {5406, 1.2f},  {-540, 0.1f},  {-541, 0.8f},  {-600, 0.8f},  {-6000, 0.8f},
};

// With Space held, the factor goes to space_wheel_hook in place of zooming. The transform stays at
// the identity and zoom_hook is never called.
TEST_F(wheel_zoom, space_held_hands_the_factor_to_the_hook_and_does_not_zoom) {
    auto shown = view();
    std::vector<float> factors;
    shown->space_wheel_hook = [&](float factor) { factors.push_back(factor); };
    bool zoomed = false;
    shown->zoom_hook = [&](float) { zoomed = true; };
    send_key(shown.get(), QEvent::KeyPress, Qt::Key_Space);
    // This confirms that the key event reached the view and set the static Space state before any
    // wheel events are sent.
    ASSERT_TRUE(qv::graphics_view::spacebar_pressed());

    for (const factor_case& c : factor_cases)
        send_wheel(shown->viewport(), QPoint(200, 150), c.angle_delta);

    // Exactly one factor per event is expected, in order.
    ASSERT_EQ(factors.size(), factor_cases.size());
    for (size_t i = 0; i < factor_cases.size(); ++i)
        EXPECT_EQ(factors[i], factor_cases[i].factor) << "angle delta " << factor_cases[i].angle_delta;
    EXPECT_EQ(shown->transform().m11(), 1.0);
    EXPECT_FALSE(zoomed);
}

TEST_F(wheel_zoom, one_turn_scales_by_its_factor) {
    for (const factor_case& c : factor_cases) {
        auto shown = view();
        float reported = 0;
        shown->zoom_hook = [&](float scale) { reported = scale; };
        send_wheel(shown->viewport(), QPoint(200, 150), c.angle_delta);
        // Each case gets a new view at scale 1, so after one event the scale equals the case's
        // factor, stored as a float and compared as a double.
        EXPECT_DOUBLE_EQ(shown->transform().m11(), double(c.factor)) << "angle delta " << c.angle_delta;
        EXPECT_DOUBLE_EQ(shown->transform().m22(), double(c.factor)) << "angle delta " << c.angle_delta;
        EXPECT_EQ(reported, c.factor) << "angle delta " << c.angle_delta;
    }
}

struct clamp_case {
    const char* name;
    QTransform start;
    int angle_delta;
    double scale;        // m11 and m22 afterwards
    bool emits;          // zoom_level_changed fires (with `scale`)
};

TEST_F(wheel_zoom, scale_stays_between_limits_and_only_a_clamp_emits) {
    // All the cases below stay within 0.01 to 10. The signal fires only when the scale the turn
    // gave had to be changed. For example, 0.011 * 0.8 = 0.0088 is raised to 0.01 and emits, 5 * 2
    // = 10 exactly does not emit, and 9 * 1.2 = 10.8 is lowered to 10 and emits.
    const std::vector<clamp_case> cases = {
        {"within the limits", QTransform(), 120, double(1.2f), false},
        {"below 0.01", QTransform::fromScale(0.011, 0.011), -120, 0.01, true},
        // The clamp compares with the scale the turn gave (0.008), so it emits again.
        {"at 0.01 already", QTransform::fromScale(0.01, 0.01), -120, 0.01, true},
        {"at 10 already", QTransform::fromScale(10, 10), 120, 10, true},
        {"to exactly 10", QTransform::fromScale(5, 5), 600, 10, false},
        {"above 10", QTransform::fromScale(9, 9), 120, 10, true},
        {"mirrored", QTransform::fromScale(-1, 1), 120, 1, true},
    };
    for (const clamp_case& c : cases) {
        auto shown = view();
        // The base class's setTransform is called so that setting the start scale itself emits
        // nothing.
        shown->QGraphicsView::setTransform(c.start);
        QSignalSpy changed(shown.get(), &qv::graphics_view::zoom_level_changed);
        int hook_calls = 0;
        float hook_scale = 0;
        shown->zoom_hook = [&](float scale) {
            ++hook_calls;
            hook_scale = scale;
        };

        send_wheel(shown->viewport(), QPoint(200, 150), c.angle_delta);

        EXPECT_DOUBLE_EQ(shown->transform().m11(), c.scale) << c.name;
        EXPECT_DOUBLE_EQ(shown->transform().m22(), c.scale) << c.name;
        // The hook is called once per turn whether or not the scale was clamped, and it receives
        // the final scale.
        EXPECT_EQ(hook_calls, 1) << c.name;
        EXPECT_EQ(hook_scale, float(c.scale)) << c.name;
        ASSERT_EQ(changed.count(), c.emits ? 1 : 0) << c.name;
        if (c.emits) {
            EXPECT_DOUBLE_EQ(changed.at(0).at(0).toDouble(), c.scale) << c.name;
        }
    }
}

TEST_F(wheel_zoom, mirrored_view_returns_to_the_identity) {
    auto shown = view();
    // A transform with negative scales and shear is expected to be replaced by the identity, not
    // multiplied by 1.2.
    shown->QGraphicsView::setTransform(QTransform(-2, 0.5, 0.25, -2, 0, 0));
    send_wheel(shown->viewport(), QPoint(100, 100), 120);
    EXPECT_TRUE(shown->transform().isIdentity());
}

TEST_F(wheel_zoom, scene_point_under_the_cursor_stays_put) {
    const std::vector<QPoint> positions = {{40, 30}, {200, 150}, {370, 260}, {120, 220}};
    for (const bool scroll_bars : {false, true}) {
        for (const int delta : {120, -120, 360}) {
            // Each combination of bars, delta and cursor position gets a new view centred on the
            // scene's middle, (1000, 750).
            for (const QPoint p : positions) {
                auto shown = view(scroll_bars);
                shown->centerOn(1000, 750);
                const QPointF before = shown->mapToScene(p);
                send_wheel(shown->viewport(), p, delta);
                const QPointF after = shown->mapToScene(p);
                // Integer view positions and half a scroll bar: within two view pixels.
                const double tolerance = 2.0 / shown->transform().m11();
                EXPECT_NEAR(after.x(), before.x(), tolerance)
                    << "bars " << scroll_bars << " delta " << delta << " at " << p.x() << "," << p.y();
                EXPECT_NEAR(after.y(), before.y(), tolerance)
                    << "bars " << scroll_bars << " delta " << delta << " at " << p.x() << "," << p.y();
            }
        }
    }
}

TEST_F(wheel_zoom, only_the_visible_scroll_bar_is_allowed_for) {
    // The vertical bar narrows the viewport by 11 pixels, so its centre lies 5.5 pixels left
    // of the view's; the horizontal bar is off and the height needs no correction.
    auto shown = view();
    // processEvents lets the layout apply the new policy, so the bar is visible and the viewport
    // narrowed before anything is measured.
    shown->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QCoreApplication::processEvents();
    shown->centerOn(1000, 750);
    ASSERT_TRUE(shown->verticalScrollBar()->isVisible());
    ASSERT_FALSE(shown->horizontalScrollBar()->isVisible());
    for (const QPoint p : {QPoint(60, 40), QPoint(300, 250)}) {
        const QPointF before = shown->mapToScene(p);
        send_wheel(shown->viewport(), p, 240);
        const QPointF after = shown->mapToScene(p);
        const double pixel = 1.0 / shown->transform().m11();
        // x gets 1.5 pixels to cover the 5.5-pixel offset's half pixel; y has no bar to correct
        // for, so one pixel is allowed.
        EXPECT_NEAR(after.x(), before.x(), 1.5 * pixel) << p.x() << "," << p.y();
        EXPECT_NEAR(after.y(), before.y(), 1.0 * pixel) << p.x() << "," << p.y();
    }
}

TEST_F(wheel_zoom, wheel_zoom_off_neither_zooms_nor_scrolls) {
    auto shown = view(true);
    // With wheel_zoom off the event is expected to be used up: the scale, the scroll position and
    // the hook all stay untouched.
    shown->wheel_zoom = false;
    shown->centerOn(1000, 750);
    const int vertical = shown->verticalScrollBar()->value();
    bool hooked = false;
    shown->zoom_hook = [&](float) { hooked = true; };
    send_wheel(shown->viewport(), QPoint(200, 150), -120);
    EXPECT_EQ(shown->transform().m11(), 1.0);
    EXPECT_EQ(shown->verticalScrollBar()->value(), vertical);
    EXPECT_FALSE(hooked);
}

TEST_F(wheel_zoom, own_set_transform_emits_only_on_a_scale_change) {
    auto shown = view();
    QSignalSpy changed(shown.get(), &qv::graphics_view::zoom_level_changed);
    // A pure translation and a change to the y scale alone both leave m11 at 1, so neither emits.
    shown->setTransform(QTransform::fromTranslate(0, 0));
    shown->setTransform(QTransform::fromScale(1, 3));  // m11 unchanged
    EXPECT_EQ(changed.count(), 0);
    // A new m11 of 2.5 is expected to emit once, with that value.
    shown->setTransform(QTransform::fromScale(2.5, 2.5));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_DOUBLE_EQ(changed.at(0).at(0).toDouble(), 2.5);
    shown->scale(2, 2);  // the base class's own operations stay silent
    EXPECT_EQ(changed.count(), 1);
}

}  // namespace
