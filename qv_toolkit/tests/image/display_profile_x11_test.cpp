// The display profile read from a real X server (run under Xvfb): whatever profile the test
// publishes as _ICC_PROFILE on the root window is the one the helper finds.
#include "fixtures.h"

#include <qv/image_freeimage.h>
#include <qv/monitor_profile_helper.h>

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

using qv::monitor_profile_helper;

// Publishes (or removes) a root-window property through a connection of its own.
class root_window {
public:
    root_window() : connection_(xcb_connect(nullptr, &screen_number_)) {
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        for (int i = 0; i < screen_number_; ++i)
            xcb_screen_next(&screens);
        root_ = screens.data->root;
    }
    ~root_window() { xcb_disconnect(connection_); }

    void set(const char* name, const fixtures::bytes& value) {
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, root_, atom(name), XCB_ATOM_CARDINAL, 8,
                            uint32_t(value.size()), value.data());
        xcb_aux_sync();
    }
    void remove(const char* name) {
        xcb_delete_property(connection_, root_, atom(name));
        xcb_aux_sync();
    }

private:
    xcb_atom_t atom(const char* name) {
        const auto cookie = xcb_intern_atom(connection_, 0, uint16_t(std::strlen(name)), name);
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(connection_, cookie, nullptr), &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    // A round trip: the server has handled every request sent before it.
    void xcb_aux_sync() {
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

    int screen_number_ = 0;
    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
};

TEST(DisplayProfileX11, IsTheProfilePublishedOnTheRootWindow) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    root_window root;
    const fixtures::bytes adobe = fixtures::adobe_rgb_profile_bytes();
    const QString adobe_description = monitor_profile_helper::get_profile_description(
        qv::open_profile(adobe.data(), adobe.size()).get());
    root.set("_ICC_PROFILE", adobe);

    QWidget window;
    window.resize(120, 90);
    window.show();
    bool found = false;
    const qv::lcms_profile shown = monitor_profile_helper::get_display_profile(&window, &found);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(found);
    EXPECT_EQ(monitor_profile_helper::get_profile_description(shown.get()), adobe_description);
    const qv::lcms_profile primary = monitor_profile_helper::get_primary_display_profile();
    EXPECT_EQ(monitor_profile_helper::get_profile_description(primary.get()), adobe_description);

    root.set("_ICC_PROFILE", fixtures::bytes(64, 0x11));  // not a profile
    found = false;
    EXPECT_EQ(monitor_profile_helper::get_display_profile(&window, &found), nullptr);
    EXPECT_FALSE(found);

    root.remove("_ICC_PROFILE");
    EXPECT_EQ(monitor_profile_helper::get_primary_display_profile(), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "xcb");
    // Kept until the process ends, as Qt's platform plugins expect.
    static QApplication* const app = new QApplication(argc, argv);
    static_cast<void>(app);
    qv::image_freeimage::init();
    return RUN_ALL_TESTS();
}
