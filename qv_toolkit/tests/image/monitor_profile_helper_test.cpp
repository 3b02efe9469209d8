// Profile texts, and the display profile on a platform without X11 (offscreen).
#include "fixtures.h"

#include <qv/image/monitor_profile_helper.h>

#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using qv::monitor_profile_helper;

TEST(ProfileInfo, TextsOfAProfile) {
    // A null profile must give an empty text.
    EXPECT_TRUE(qv::get_profile_info(nullptr, cmsInfoDescription).isEmpty());
    const qv::lcms_profile srgb = qv::make_srgb_profile();
    EXPECT_EQ(monitor_profile_helper::get_profile_description(srgb.get()), "sRGB built-in");
    EXPECT_EQ(monitor_profile_helper::get_profile_copyright(srgb.get()), "sRGB built-in");

    const fixtures::bytes cmyk = fixtures::tinted_cmyk_profile_bytes();
    const qv::lcms_profile tinted = qv::open_profile(cmyk.data(), cmyk.size());
    EXPECT_EQ(monitor_profile_helper::get_profile_description(tinted.get()), "Tinted CMYK test");
    // The model text is expected empty for this profile, so a profile without that text must give
    // an empty string.
    EXPECT_TRUE(monitor_profile_helper::get_profile_model(tinted.get()).isEmpty());
}

TEST(DisplayProfile, NoneWithoutAnX11DisplayAndThePrimaryIsSrgb) {
    QWidget window;
    window.resize(100, 80);
    monitor_profile_helper helper;
    bool changed = false;
    // Under the offscreen platform there is no X11 display to ask, so the helper gives no profile,
    // reports no change and leaves profile_reported unset.
    EXPECT_EQ(helper.get_display_profile(&window, &changed), nullptr);
    EXPECT_FALSE(changed);
    EXPECT_FALSE(helper.profile_reported);
    // The primary display's profile is looked up without a word in the log.
    static QStringList messages;
    messages.clear();
    // The lambda captures nothing, so it converts to the plain function pointer
    // qInstallMessageHandler takes; that is why messages is a static.
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) { messages << text; });
    const qv::lcms_profile primary = monitor_profile_helper::get_primary_display_profile();
    // The previous handler is put back before any assertion, so a failing ASSERT cannot leave the
    // collecting handler installed.
    qInstallMessageHandler(previous);
    ASSERT_NE(primary, nullptr);
    EXPECT_EQ(monitor_profile_helper::get_profile_description(primary.get()), "sRGB built-in");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST(DisplayProfile, WindowMovesWithinOneScreenSendNothing) {
    QWidget window;
    monitor_profile_helper helper;
    QSignalSpy changes(&helper, &monitor_profile_helper::profile_changed);
    // screen_number starts at -1; the first window_moved sets it to 0, and the spy's count of 0 at
    // the end shows that neither call emitted profile_changed.
    EXPECT_EQ(helper.screen_number, -1);
    helper.window_moved(&window);
    EXPECT_EQ(helper.screen_number, 0);
    window.move(50, 50);
    helper.window_moved(&window);
    EXPECT_EQ(changes.count(), 0);
}

}  // namespace
