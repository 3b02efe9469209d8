// Mouse and keys on the image view: hook order, the click threshold, the colour under the
// mouse, panning with the Space key (and Shift), and the Space flag itself.
#include "views_test_support.h"

#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace views_test;

// Members are made in the order declared and destroyed in reverse, so the scene is made after the
// image it shows and the view after the scene, and the view goes before the scene and image it
// uses.
class view_mouse : public ::testing::Test {
protected:
    view_mouse() {
        // Left half red, right half blue.
        QPainter painter(image.get());
        // Columns 200 to 399 of the 400-wide image turn blue; the points the tests use, x of 20 or
        // 50 against 300 or 380, fall well inside one half or the other.
        painter.fillRect(200, 0, 200, 300, QColor(0, 0, 255));
    }

    std::unique_ptr<QImage> image = filled_image(400, 300, QColor(255, 0, 0));
    std::unique_ptr<QGraphicsScene> scene = scene_with(image.get());
    space_flag_guard space;
    std::unique_ptr<qv::graphics_view> view = shown_view(scene.get(), QSize(400, 300));
    QWidget* viewport = view->viewport();
};

TEST_F(view_mouse, press_and_release_run_their_hooks_in_order_and_read_the_colour) {
    std::vector<std::string> calls;
    view->right_button_hook = [&](bool down) { calls.push_back(down ? "right down" : "right up"); };
    view->press_hook = [&](QMouseEvent*) { calls.push_back("press"); };
    view->release_hook = [&](QMouseEvent*) { calls.push_back("release"); };
    view->click_hook = [&](QMouseEvent*) { calls.push_back("click"); };
    view->after_mouse_hook = [&] { calls.push_back("after"); };

    send_mouse(viewport, QEvent::MouseButtonPress, QPoint(50, 60), Qt::RightButton);
    // cursor_color holds the colour as ARGB: 0xFFFF0000 is opaque red, 0xFF0000FF opaque blue.
    EXPECT_EQ(view->cursor_color, 0xFFFF0000u);
    EXPECT_EQ(view->press_position, QPoint(50, 60));
    EXPECT_EQ(view->last_mouse_position, QPoint(50, 60));
    send_mouse(viewport, QEvent::MouseButtonRelease, QPoint(300, 60), Qt::RightButton);
    EXPECT_EQ(view->cursor_color, 0xFF0000FFu);

    // A press runs the right-button hook before press_hook, a release runs it before release_hook,
    // and after_mouse_hook ends each event.
    const std::vector<std::string> expected = {"right down", "press", "after", "right up", "release", "after"};
    EXPECT_EQ(calls, expected);  // 250 pixels apart: no click
}

// The cases fit a threshold on |dx| + |dy| of 9 or less: (4, 5) sums to 9 and clicks, while (5, 5)
// and (-6, 4) sum to 10 and do not, though both lie within 9 pixels in a straight line.
TEST_F(view_mouse, a_release_within_nine_pixels_of_the_press_is_a_click_for_any_button) {
    struct click_case {
        QPoint offset;
        bool click;
    };
    const std::vector<click_case> cases = {
        {{0, 0}, true},   {{9, 0}, true},   {{0, -9}, true},  {{4, 5}, true},  {{-5, -4}, true},
        {{10, 0}, false}, {{0, -10}, false}, {{5, 5}, false}, {{-6, 4}, false}, {{30, 30}, false},
    };
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        for (const click_case& c : cases) {
            int clicks = 0;
            // The hook is set again for each case so it counts into that case's clicks and checks
            // that case's button.
            view->click_hook = [&](QMouseEvent* event) {
                ++clicks;
                EXPECT_EQ(event->button(), button);
            };
            const QPoint press(150, 150);
            send_mouse(viewport, QEvent::MouseButtonPress, press, button);
            send_mouse(viewport, QEvent::MouseButtonRelease, press + c.offset, button);
            EXPECT_EQ(clicks, c.click ? 1 : 0)
                << "button " << button << " offset " << c.offset.x() << "," << c.offset.y();
        }
    }
}

// Without Space a move only reads the colour and runs its hooks, never the pan hook.
TEST_F(view_mouse, a_move_reads_the_colour_and_runs_the_move_hooks) {
    std::vector<std::string> calls;
    view->move_hook = [&](QMouseEvent* event) { calls.push_back("move " + std::to_string(event->pos().x())); };
    view->after_mouse_hook = [&] { calls.push_back("after"); };
    bool panned = false;
    view->pan_hook = [&](int, int) { panned = true; };

    send_mouse(viewport, QEvent::MouseMove, QPoint(20, 20));
    EXPECT_EQ(view->cursor_color, 0xFFFF0000u);
    send_mouse(viewport, QEvent::MouseMove, QPoint(380, 20));
    EXPECT_EQ(view->cursor_color, 0xFF0000FFu);
    EXPECT_EQ(view->last_mouse_position, QPoint(380, 20));

    const std::vector<std::string> expected = {"move 20", "after", "move 380", "after"};
    EXPECT_EQ(calls, expected);
    EXPECT_FALSE(panned);
}

// Shift as the window system reports it to QGuiApplication::queryKeyboardModifiers().
void hold_shift(QWidget* window, bool held) {
    if (held)
        QTest::keyPress(window->windowHandle(), Qt::Key_Shift, Qt::ShiftModifier);
    else
        QTest::keyRelease(window->windowHandle(), Qt::Key_Shift, Qt::NoModifier);
}

// With Space held a move pans by the mouse's travel divided by the scale, a tenth of that with
// Shift, truncated toward zero, with the sign against the move.
TEST_F(view_mouse, moves_with_space_held_pan_by_scene_units) {
    struct pan_case {
        double scale;
        QPoint from, to;
        bool shift;
        int dx, dy;
    };
    // Worked: scale 0.5, from (100, 100) to (80, 130) gives (20 / 0.5, -30 / 0.5) = (40, -60), and
    // with Shift (4, -6).
    const std::vector<pan_case> cases = {
        {2, {100, 100}, {107, 100}, false, -3, 0},   // -3.5 truncated
        {2, {100, 100}, {107, 100}, true, 0, 0},     // -0.35
        {1, {100, 100}, {100, 70}, false, 0, 30},
        {2, {100, 100}, {100, 70}, true, 0, 1},      // 1.5
        {0.5, {100, 100}, {80, 130}, false, 40, -60},
        {0.5, {100, 100}, {80, 130}, true, 4, -6},
    };
    std::vector<QPoint> pans;
    bool moved = false;
    for (const pan_case& c : cases) {
        view->pan_hook = nullptr;
        view->move_hook = nullptr;
        view->after_mouse_hook = nullptr;
        // The call names QGraphicsView so the base class's setTransform runs, whatever
        // graphics_view declares under that name.
        view->QGraphicsView::setTransform(QTransform::fromScale(c.scale, c.scale));
        // The hooks are empty while a press and release at the start point set the last mouse
        // position, so the pan is measured from there and the click reaches no test hook.
        send_mouse(viewport, QEvent::MouseButtonPress, c.from);
        send_mouse(viewport, QEvent::MouseButtonRelease, c.from);
        // A zero colour cannot come from a read of this opaque image, so it stays zero only if the
        // move reads nothing.
        view->cursor_color = 0;
        pans.clear();
        moved = false;
        view->pan_hook = [&](int dx, int dy) { pans.emplace_back(dx, dy); };
        view->move_hook = [&](QMouseEvent*) { moved = true; };
        view->after_mouse_hook = [&] { moved = true; };

        send_key(view.get(), QEvent::KeyPress, Qt::Key_Space);
        hold_shift(view.get(), c.shift);
        // The case means nothing unless the application reports Shift as the case wants it.
        ASSERT_EQ(QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier), c.shift);
        send_mouse(viewport, QEvent::MouseMove, c.to);
        // Shift and Space are let go so the next case starts with neither held.
        hold_shift(view.get(), false);
        send_key(view.get(), QEvent::KeyRelease, Qt::Key_Space);

        const std::string label = "scale " + std::to_string(c.scale) + (c.shift ? " shift" : "");
        ASSERT_EQ(pans.size(), 1u) << label;
        EXPECT_EQ(pans[0], QPoint(c.dx, c.dy)) << label;
        EXPECT_FALSE(moved) << label;
        EXPECT_EQ(view->cursor_color, 0u) << label;  // not read while panning
        EXPECT_EQ(view->last_mouse_position, c.to) << label;
    }
}

// An auto-repeated event, marked by the last argument, and any other key leave the flag as it was.
TEST_F(view_mouse, space_flag_follows_plain_presses_and_releases_only) {
    auto& flag = qv::graphics_view::spacebar_pressed();
    send_key(view.get(), QEvent::KeyPress, Qt::Key_Space, true);
    EXPECT_FALSE(flag) << "an auto-repeated press";
    send_key(view.get(), QEvent::KeyPress, Qt::Key_Space);
    EXPECT_TRUE(flag);
    send_key(view.get(), QEvent::KeyRelease, Qt::Key_Space, true);
    EXPECT_TRUE(flag) << "an auto-repeated release";
    send_key(view.get(), QEvent::KeyPress, Qt::Key_A);
    send_key(view.get(), QEvent::KeyRelease, Qt::Key_A);
    EXPECT_TRUE(flag) << "another key";

    // The flag is shared: a release in another view ends the panning of this one.
    auto other = shown_view(scene.get(), QSize(100, 100));
    send_key(other.get(), QEvent::KeyRelease, Qt::Key_Space);
    EXPECT_FALSE(flag);
}

// The release goes to another window and never reaches the view, yet the view sees a focus_out and
// the flag ends cleared, so a later move is a plain move and not a pan.
TEST_F(view_mouse, space_released_while_another_window_has_the_focus_does_not_stick) {
    int lost = 0;
    QObject::connect(view.get(), &qv::graphics_view::focus_out, [&](QFocusEvent*) { ++lost; });
    view->activateWindow();
    view->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    ASSERT_TRUE(wait_until([&] { return view->hasFocus(); }));
    send_key(view.get(), QEvent::KeyPress, Qt::Key_Space);
    ASSERT_TRUE(qv::graphics_view::spacebar_pressed());

    // The user switches to another window and lets go of Space there.
    QLineEdit elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    send_key(&elsewhere, QEvent::KeyRelease, Qt::Key_Space);

    EXPECT_GE(lost, 1);
    EXPECT_FALSE(qv::graphics_view::spacebar_pressed());
    bool panned = false;
    view->pan_hook = [&](int, int) { panned = true; };
    bool moved = false;
    view->move_hook = [&](QMouseEvent*) { moved = true; };
    send_mouse(viewport, QEvent::MouseMove, QPoint(30, 30));
    EXPECT_FALSE(panned);
    EXPECT_TRUE(moved);
}

// A hand drag moves the scroll bars against the mouse: a move of (10, 4) from the press takes them
// from (500, 300) to (490, 296).
TEST(space_drag, letting_go_of_space_mid_drag_scrolls_by_the_later_moves_only) {
    auto image = filled_image(2000, 1000, QColor(90, 90, 90));
    auto scene = scene_with(image.get());
    space_flag_guard space;
    auto view = shown_view(scene.get(), QSize(400, 300), true);
    view->setDragMode(QGraphicsView::ScrollHandDrag);
    QWidget* viewport = view->viewport();
    QScrollBar* across = view->horizontalScrollBar();
    QScrollBar* down = view->verticalScrollBar();
    across->setValue(500);
    down->setValue(300);

    send_mouse(viewport, QEvent::MouseButtonPress, QPoint(100, 100));
    send_mouse(viewport, QEvent::MouseMove, QPoint(110, 104), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(across->value(), 490) << "a plain hand drag";
    EXPECT_EQ(down->value(), 296);

    send_key(view.get(), QEvent::KeyPress, Qt::Key_Space);
    send_mouse(viewport, QEvent::MouseMove, QPoint(210, 154), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(across->value(), 490) << "Space pans through the hook, not the scroll bars";
    EXPECT_EQ(down->value(), 296);

    send_key(view.get(), QEvent::KeyRelease, Qt::Key_Space);
    // After Space is let go the drag counts from (210, 154), the last point seen: (213, 156) moves
    // the bars by (3, 2) to (487, 294).
    send_mouse(viewport, QEvent::MouseMove, QPoint(213, 156), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(across->value(), 487) << "by the 3 pixels since the last pan, not the 103 since the press";
    EXPECT_EQ(down->value(), 294);
    send_mouse(viewport, QEvent::MouseButtonRelease, QPoint(213, 156));
}

TEST_F(view_mouse, empty_hooks_are_never_called) {
    // Every handler with every hook empty; a called empty std::function would throw.
    view->show_loupe = true;
    send_mouse(viewport, QEvent::MouseButtonPress, QPoint(10, 10), Qt::RightButton);
    send_mouse(viewport, QEvent::MouseMove, QPoint(12, 12));
    send_mouse(viewport, QEvent::MouseButtonRelease, QPoint(12, 12), Qt::RightButton);
    send_wheel(viewport, QPoint(12, 12), 120);
    send_key(view.get(), QEvent::KeyPress, Qt::Key_Space);
    send_mouse(viewport, QEvent::MouseMove, QPoint(40, 40));
    send_wheel(viewport, QPoint(40, 40), 120);
    send_key(view.get(), QEvent::KeyRelease, Qt::Key_Space);
    move_pointer(viewport, QPoint(60, 60));
    EXPECT_FALSE(render(*view).isNull());


    // A drop reaches the view only after an accepted drag; the handler itself is called here.
    struct drop_target : qv::graphics_view {
        using qv::graphics_view::graphics_view;
        using qv::graphics_view::dropEvent;
    } target(scene.get(), true);
    QMimeData data;
    data.setText(QStringLiteral("dropped"));
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // This first call runs with drop_hook empty and must not call it; the second, with the hook
    // set, must hand it the event that carries the text.
    target.dropEvent(&drop);
    QString taken;
    target.drop_hook = [&](QDropEvent* event) { taken = event->mimeData()->text(); };
    target.dropEvent(&drop);
    EXPECT_EQ(taken, QStringLiteral("dropped"));
}

}  // namespace
