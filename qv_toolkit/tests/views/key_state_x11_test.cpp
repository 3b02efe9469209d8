// The live Space-key state on a private X server (Qt reaches it through -display while
// DISPLAY is unset): a Space held or released while another widget has the focus, which no
// view sees as a key event, still decides whether a move pans and a wheel turn zooms.
#include "views_test_support.h"

#include <qv/widgets/key_state.h>
#include <x11_test_server.h>

#include <QLineEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>
#include <xcb/xtest.h>

namespace {

using namespace views_test;

// Holds a key down on the X server while it lives, as a user would (XTest).
class held_key {
public:
    // The constructor opens its own server connection and looks up the keycode before pressing.
    // keycode_of gives 0 when no keycode on the server's keyboard carries the keysym, and the
    // expectation records that as a failure.
    explicit held_key(xcb_keysym_t keysym) : connection_(x11_test::connect()), keycode_(keycode_of(keysym)) {
        EXPECT_NE(keycode_, 0) << "the server's keyboard has no such key";
        send(XCB_KEY_PRESS);
    }
    // The release is sent from the destructor, so leaving the scope that holds the object lets the
    // key go, even when an ASSERT returns early from the test body.
    ~held_key() { send(XCB_KEY_RELEASE); }
    // Copying is deleted so that each press is matched by exactly one release.
    held_key(const held_key&) = delete;
    held_key& operator=(const held_key&) = delete;

private:
    void send(uint8_t type) {
        // XCB_CURRENT_TIME makes the server apply the fake key event at once rather than at a
        // later timestamp.
        xcb_test_fake_input(connection_.get(), type, keycode_, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        x11_test::sync(connection_.get());
    }
    // The keyboard mapping reply is one flat array with keysyms_per_keycode entries for each
    // keycode, so index i belongs to keycode min_keycode + i / keysyms_per_keycode. For example,
    // with 4 per keycode and min_keycode 8, index 10 maps to keycode 10. The first match wins.
    xcb_keycode_t keycode_of(xcb_keysym_t keysym) {
        const xcb_setup_t* setup = xcb_get_setup(connection_.get());
        // The range is inclusive, hence the + 1: keycodes 8 to 255 give 248 entries.
        const int count = setup->max_keycode - setup->min_keycode + 1;
        const qv::xcb_reply<xcb_get_keyboard_mapping_reply_t> mapping(xcb_get_keyboard_mapping_reply(
            connection_.get(), xcb_get_keyboard_mapping(connection_.get(), setup->min_keycode, uint8_t(count)),
            nullptr));
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping.get());
        for (int i = 0; i < xcb_get_keyboard_mapping_keysyms_length(mapping.get()); ++i)
            if (syms[i] == keysym)
                return xcb_keycode_t(setup->min_keycode + i / mapping->keysyms_per_keycode);
        return 0;
    }

    qv::xcb_connection_handle connection_;
    xcb_keycode_t keycode_;
};

constexpr xcb_keysym_t keysym_space = 0x20;

// Members initialise in declaration order, so the image exists before scene_with receives its
// pointer. Each test gets a fresh scene.
class live_space_key : public ::testing::Test {
protected:
    void SetUp() override {
        // The live state query needs an X server, so every test is skipped on any other platform.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (ctest runs this program on a private Xvfb)";
    }

    std::unique_ptr<QImage> image = filled_image(400, 300, QColor(40, 80, 120));
    std::unique_ptr<QGraphicsScene> scene = scene_with(image.get());
    space_flag_guard space;
};

// With no key held, the query must return a value (the server answered), and that value is "up".
TEST_F(live_space_key, the_x_server_answers_that_space_is_up) {
    const std::optional<bool> down = qv::live_space_key_down();
    ASSERT_TRUE(down.has_value());
    EXPECT_FALSE(*down);
}

TEST_F(live_space_key, a_missed_release_does_not_stop_the_wheel_from_zooming) {
    auto view = shown_view(scene.get(), QSize(400, 300));
    bool space_wheel = false;
    view->space_wheel_hook = [&](float) { space_wheel = true; };
    // The view sees a press it never gets a release for, but the live server state still says
    // Space is up.
    send_key(view.get(), QEvent::KeyPress, Qt::Key_Space);  // the release goes elsewhere

    send_wheel(view->viewport(), QPoint(200, 150), 120);
    EXPECT_FALSE(space_wheel);
    // One wheel notch of 120 zooms by 1.2.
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
    // The colour under the cursor is the image fill QColor(40, 80, 120) as opaque ARGB, so the
    // move was handled as a move.
    EXPECT_EQ(view->cursor_color, 0xFF285078u);
}

TEST_F(live_space_key, space_held_while_another_widget_has_the_focus_pans_and_stops_the_wheel) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit;
    layout->addWidget(field);
    // The line edit is added first and is given the focus, so the real key press from held_key
    // reaches it and not the view.
    auto* view = new qv::graphics_view(scene.get(), true);
    layout->addWidget(view);
    window.resize(400, 360);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    ASSERT_TRUE(wait_until([&] { return field->hasFocus(); }));

    std::vector<QPoint> pans;
    view->pan_hook = [&](int dx, int dy) { pans.emplace_back(dx, dy); };
    bool space_wheel = false;
    view->space_wheel_hook = [&](float) { space_wheel = true; };
    // This first move only sets the reference point. Space is up, so no pan is recorded.
    send_mouse(view->viewport(), QEvent::MouseMove, QPoint(100, 100));
    ASSERT_TRUE(pans.empty());
    {
        held_key space(keysym_space);
        // The press went to the field, not to the view.
        ASSERT_TRUE(wait_until([&] { return field->text().contains(QLatin1Char(' ')); }));
        ASSERT_FALSE(view->hasFocus());
        send_mouse(view->viewport(), QEvent::MouseMove, QPoint(130, 110));
        ASSERT_EQ(pans.size(), 1u);
        // The cursor went from (100, 100) to (130, 110), a step of (+30, +10). The pan goes the
        // opposite way, giving (-30, -10).
        EXPECT_EQ(pans[0], QPoint(-30, -10));
        send_wheel(view->viewport(), QPoint(150, 100), 120);
        // With Space held, the wheel goes to space_wheel_hook instead of zooming.
        EXPECT_TRUE(space_wheel);
        EXPECT_DOUBLE_EQ(view->transform().m11(), 1.0) << "no zoom while Space is held";
    }
    // Released with the focus still in the field: the wheel zooms again, moves don't pan.
    space_wheel = false;
    // By now the held_key destructor has released Space, so one notch zooms to 1.2 again.
    send_wheel(view->viewport(), QPoint(150, 100), 120);
    EXPECT_FALSE(space_wheel);
    EXPECT_DOUBLE_EQ(view->transform().m11(), double(1.2f));
    send_mouse(view->viewport(), QEvent::MouseMove, QPoint(160, 120));
    EXPECT_EQ(pans.size(), 1u);
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // This must run before RUN_ALL_TESTS, because every test's SetUp reads
    // QGuiApplication::platformName.
    x11_test::start_application(argv[0]);
    return RUN_ALL_TESTS();
}
