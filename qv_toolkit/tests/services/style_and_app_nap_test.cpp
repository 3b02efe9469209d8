// The proxy style's tool-tip delays and the App Nap layer's activity slots.
#include "services_test_support.h"

#include <qv/services/app_nap.h>
#include <qv/services/proxy_style.h>

#include <QStyle>
#include <gtest/gtest.h>

namespace {

// The style starts from the platform's two tool-tip delays, and each setter changes only its own
// hint; the cooldown is read before either is set, so the checks hold whatever the platform's
// value is.
TEST(proxy_style, starts_with_the_platform_delays_and_answers_the_ones_set) {
    const QStyle* platform = QApplication::style();
    qv::proxy_style style;
    EXPECT_EQ(style.styleHint(QStyle::SH_ToolTip_WakeUpDelay), platform->styleHint(QStyle::SH_ToolTip_WakeUpDelay));
    EXPECT_EQ(style.styleHint(QStyle::SH_ToolTip_FallAsleepDelay),
              platform->styleHint(QStyle::SH_ToolTip_FallAsleepDelay));

    const int cooldown = style.styleHint(QStyle::SH_ToolTip_FallAsleepDelay);
    style.set_tooltip_delay(2000);
    EXPECT_EQ(style.styleHint(QStyle::SH_ToolTip_WakeUpDelay), 2000);
    EXPECT_EQ(style.styleHint(QStyle::SH_ToolTip_FallAsleepDelay), cooldown);
    // Adding 321 makes a value unlike the one read, so only the setter can account for the hint
    // that comes back.
    style.set_tooltip_cooldown(cooldown + 321);
    EXPECT_EQ(style.styleHint(QStyle::SH_ToolTip_FallAsleepDelay), cooldown + 321);
    EXPECT_EQ(style.styleHint(QStyle::SH_ScrollBar_LeftClickAbsolutePosition),
              platform->styleHint(QStyle::SH_ScrollBar_LeftClickAbsolutePosition));
}

// A second start of a kind already held is not counted: one stop_user still lets the user activity
// go, and stopping the background one leaves the user one held.
TEST(app_nap_manager, holds_one_activity_of_each_kind_started_and_stopped_apart) {
    qv::app_nap_manager manager;
    EXPECT_FALSE(manager.holds_user_activity());
    manager.stop_user();  // none held: nothing
    manager.start_user("Rotavue");
    manager.start_user("again");
    manager.start_background("export");
    EXPECT_TRUE(manager.holds_user_activity());
    EXPECT_TRUE(manager.holds_background_activity());

    manager.stop_background();
    EXPECT_FALSE(manager.holds_background_activity());
    EXPECT_TRUE(manager.holds_user_activity());
    manager.stop_user();
    EXPECT_FALSE(manager.holds_user_activity());
}

}  // namespace
