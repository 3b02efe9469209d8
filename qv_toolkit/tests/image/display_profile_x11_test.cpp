// The display profile read from a real X server (run on a private Xvfb, which Qt reaches
// through -display while DISPLAY is unset): the profile the test publishes as _ICC_PROFILE on
// the root window is the one the helper finds, and a change is reported once per new profile.
#include "fixtures.h"

#include <qv/image/image_freeimage.h>
#include <qv/image/monitor_profile_helper.h>
#include <x11_test_server.h>

#include <QGuiApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using qv::monitor_profile_helper;

// Publishes (or removes) a root-window property through a connection of the test's own.
class root_window {
public:
    // Opens a connection separate from Qt's; x11_test::connect writes the default screen's number
    // into screen_number_, and the iterator is then stepped that many times to reach that screen's
    // root window.
    root_window() : connection_(x11_test::connect(&screen_number_)) {
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_.get()));
        for (int i = 0; i < screen_number_; ++i)
            xcb_screen_next(&screens);
        root_ = screens.data->root;
    }

    // Replaces the whole property with the bytes as 8-bit CARDINAL items, so the item count is the
    // byte count; x11_test::sync runs afterwards so that the change is in place before the helper
    // reads it over Qt's own connection.
    void set(const char* name, const fixtures::bytes& value) {
        xcb_change_property(connection_.get(), XCB_PROP_MODE_REPLACE, root_, atom(name), XCB_ATOM_CARDINAL, 8,
                            uint32_t(value.size()), value.data());
        x11_test::sync(connection_.get());
    }
    // X does not fail when the property is absent, so SetUp and TearDown can call this whether or
    // not a profile was published.
    void remove(const char* name) {
        xcb_delete_property(connection_.get(), root_, atom(name));
        x11_test::sync(connection_.get());
    }

private:
    // Passing 0 for only_if_exists makes the server create the atom if needed; if no reply comes
    // back, XCB_ATOM_NONE is returned instead.
    xcb_atom_t atom(const char* name) {
        const auto cookie = xcb_intern_atom(connection_.get(), 0, uint16_t(std::strlen(name)), name);
        const qv::xcb_reply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(connection_.get(), cookie, nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // Declared before connection_ on purpose: members start in declaration order, so this is
    // zeroed before connect writes the screen number into it, and not overwritten afterwards.
    int screen_number_ = 0;
    qv::xcb_connection_handle connection_;
    xcb_window_t root_ = 0;
};

// Parses the fixture bytes the same way the helper's result is described, which gives the expected
// description for each table row.
QString description_of(const fixtures::bytes& profile) {
    return monitor_profile_helper::get_profile_description(qv::open_profile(profile.data(), profile.size()).get());
}

// The Qt debug lines written while it lives.
class debug_lines {
public:
    // The handler is a plain function pointer with no object, so lines go to a function-local
    // static; clearing it here makes each instance see only its own messages, and only one
    // instance may live at a time.
    debug_lines() {
        lines().clear();
        previous_ = qInstallMessageHandler(&record);
    }
    ~debug_lines() { qInstallMessageHandler(previous_); }
    // Shared by every instance and by record.
    static std::vector<std::string>& lines() {
        static std::vector<std::string> all;
        return all;
    }
    // rfind with position 0 only matches at the start, so this is a prefix test on each recorded
    // line.
    bool contains_start(const std::string& start) const {
        for (const std::string& line : lines())
            if (line.rfind(start, 0) == 0)
                return true;
        return false;
    }

private:
    // Every message type is kept, not only debug messages, and the previous handler is not called
    // while this one is installed.
    static void record(QtMsgType, const QMessageLogContext&, const QString& text) {
        lines().push_back(text.toStdString());
    }
    QtMessageHandler previous_;
};

class display_profile_x11 : public ::testing::Test {
protected:
    // A window is shown so that the lookup has a screen to work from, and the property is removed
    // so each test starts with no published profile.
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (ctest runs this program on a private Xvfb)";
        window.resize(120, 90);
        window.show();
        root.remove("_ICC_PROFILE");
    }
    void TearDown() override { root.remove("_ICC_PROFILE"); }

    root_window root;
    QWidget window;
};

// Each row publishes (or removes) a profile and then looks it up with the same helper, so the rows
// depend on the ones before them. Changed is measured against the last profile reported, not the
// last one seen: "back to the last one reported" is false. Unreadable bytes still count as a
// change and leave profile_reported true.
TEST_F(display_profile_x11, a_change_is_reported_once_for_each_new_profile) {
    const fixtures::bytes adobe = fixtures::adobe_rgb_profile_bytes();
    const fixtures::bytes tinted = fixtures::tinted_cmyk_profile_bytes();
    const fixtures::bytes garbage(64, 0x11);
    enum class publish { nothing, adobe, tinted, garbage };
    struct lookup_case {
        const char* step;
        publish published;
        QString description;  // empty: no profile comes back
        bool changed;         // the flag given back, false before the lookup
        bool reported_after;
        const char* debug_line;
    };
    const std::vector<lookup_case> steps = {
        {"none at first: nothing to report", publish::nothing, {}, false, false, "Current screen has no ICC profile"},
        {"the first profile", publish::adobe, description_of(adobe), true, true, "Screen profile is \"_ICC_PROFILE sha256:"},
        {"the same profile again", publish::adobe, description_of(adobe), false, true, "Screen profile is"},
        {"gone after one was reported", publish::nothing, {}, true, false, "Current screen has no ICC profile"},
        {"gone again", publish::nothing, {}, false, false, "Current screen has no ICC profile"},
        {"back to the last one reported", publish::adobe, description_of(adobe), false, false, "Screen profile is"},
        {"another profile", publish::tinted, description_of(tinted), true, true, "Screen profile is"},
        {"bytes that are no profile", publish::garbage, {}, true, true, "cmsOpenProfileFromMem failed"},
        {"a profile after the unreadable one", publish::tinted, description_of(tinted), true, true, "Screen profile is"},
    };
    monitor_profile_helper helper;
    EXPECT_FALSE(helper.profile_reported);
    for (const lookup_case& c : steps) {
        switch (c.published) {
        case publish::nothing: root.remove("_ICC_PROFILE"); break;
        case publish::adobe: root.set("_ICC_PROFILE", adobe); break;
        case publish::tinted: root.set("_ICC_PROFILE", tinted); break;
        case publish::garbage: root.set("_ICC_PROFILE", garbage); break;
        }
        // Created after publishing and before the lookup, so only the lookup's own lines are
        // checked; it is destroyed at the end of each pass, which restores the previous handler.
        debug_lines log;
        bool changed = false;
        const qv::lcms_profile profile = helper.get_display_profile(&window, &changed);
        EXPECT_EQ(profile != nullptr, !c.description.isEmpty()) << c.step;
        EXPECT_EQ(monitor_profile_helper::get_profile_description(profile.get()), c.description) << c.step;
        EXPECT_EQ(changed, c.changed) << c.step;
        EXPECT_EQ(helper.profile_reported, c.reported_after) << c.step;
        EXPECT_TRUE(log.contains_start(c.debug_line)) << c.step;
    }
}

// The overload without the flag must update the same state: a following two-argument lookup of the
// same profile reports no change.
TEST_F(display_profile_x11, the_one_argument_lookup_keeps_the_same_bookkeeping) {
    root.set("_ICC_PROFILE", fixtures::adobe_rgb_profile_bytes());
    monitor_profile_helper helper;
    EXPECT_NE(helper.get_display_profile(&window), nullptr);
    EXPECT_TRUE(helper.profile_reported);
    bool changed = false;
    helper.get_display_profile(&window, &changed);
    EXPECT_FALSE(changed) << "the profile was seen by the lookup before";
}

// The primary lookup needs no window. Both a missing property and unreadable bytes must fall back
// to the built-in sRGB profile rather than null.
TEST_F(display_profile_x11, the_primary_profile_is_the_published_one_else_srgb) {
    const fixtures::bytes adobe = fixtures::adobe_rgb_profile_bytes();
    root.set("_ICC_PROFILE", adobe);
    EXPECT_EQ(monitor_profile_helper::get_profile_description(monitor_profile_helper::get_primary_display_profile().get()),
              description_of(adobe));
    // An empty entry means removing the property, not publishing zero bytes.
    for (const fixtures::bytes& unusable : {fixtures::bytes(), fixtures::bytes(64, 0x11)}) {
        if (unusable.empty())
            root.remove("_ICC_PROFILE");
        else
            root.set("_ICC_PROFILE", unusable);
        const qv::lcms_profile primary = monitor_profile_helper::get_primary_display_profile();
        ASSERT_NE(primary, nullptr);
        EXPECT_EQ(monitor_profile_helper::get_profile_description(primary.get()), "sRGB built-in");
    }
}

}  // namespace

// gtest parses its own flags first; the application and FreeImage are set up once, before any test
// runs.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    x11_test::start_application(argv[0]);
    qv::image_freeimage::init();
    return RUN_ALL_TESTS();
}
