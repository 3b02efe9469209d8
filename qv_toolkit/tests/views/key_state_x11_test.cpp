// The live Space-key state under an X server (run by ctest under xvfb-run on the xcb platform,
// where no key is held): a flag left set by a release that never reached a view is corrected
// at the next wheel turn or mouse move.
#include "views_test_support.h"

#include <qv/key_state.h>

#include <gtest/gtest.h>

namespace {

using namespace views_test;

class live_space_key : public ::testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs the xcb platform (ctest runs this program under xvfb-run)";
    }

    std::unique_ptr<QImage> image = filled_image(400, 300, QColor(40, 80, 120));
    std::unique_ptr<QGraphicsScene> scene = scene_with(image.get());
    space_flag_guard space;
};

TEST_F(live_space_key, the_x_server_answers_that_space_is_up) {
    const std::optional<bool> down = qv::live_space_key_down();
    ASSERT_TRUE(down.has_value());
    EXPECT_FALSE(*down);
}

TEST_F(live_space_key, a_missed_release_does_not_stop_the_wheel_from_zooming) {
    auto view = shown_view(scene.get(), QSize(400, 300));
    bool space_wheel = false;
    view->space_wheel_hook = [&](float) { space_wheel = true; };
    send_key(view.get(), QEvent::KeyPress, Qt::Key_Space);  // the release goes elsewhere

    send_wheel(view->viewport(), QPoint(200, 150), 120);
    EXPECT_FALSE(space_wheel);
    EXPECT_DOUBLE_EQ(view->transform().m11(), double(1.2f));
    EXPECT_FALSE(qv::graphics_view::spacebar_pressed());
}

TEST_F(live_space_key, a_missed_release_does_not_turn_moves_into_pans) {
    auto view = shown_view(scene.get(), QSize(400, 300));
    bool panned = false;
    view->pan_hook = [&](int, int) { panned = true; };
    bool moved = false;
    view->move_hook = [&](QMouseEvent*) { moved = true; };
    send_key(view.get(), QEvent::KeyPress, Qt::Key_Space);

    send_mouse(view->viewport(), QEvent::MouseMove, QPoint(30, 40));
    EXPECT_FALSE(panned);
    EXPECT_TRUE(moved);
    EXPECT_EQ(view->cursor_color, 0xFF285078u);
}

}  // namespace
