// The admin configuration: the "Hotspots" toggle, and the central-mode label that follows the
// stored "central_html" at start and after the settings dialog (also a cancelled one).
#include "app_test_support.h"

#include <app/application_config.h>
#include <app/dialog_settings.h>

#include <qv/button_dark.h>
#include <qv/checkbox.h>
#include <qv/label.h>

namespace {

class admin : public app_test::window_test {};

TEST_F(admin, the_hotspot_toggle_swaps_the_panel_groups) {
    MainWindow window;
    window.show();
    ASSERT_NE(window.hotspots_button, nullptr);
    EXPECT_TRUE(window.hotspots_button->isCheckable());
    window.hotspots_button->click();
    for (QWidget* group : window.option_groups)
        EXPECT_FALSE(group->isVisible());
    for (QWidget* group : window.hotspot_groups)
        EXPECT_TRUE(group->isVisible());
    window.hotspots_button->click();
    for (QWidget* group : window.option_groups)
        EXPECT_TRUE(group->isVisible());
}

TEST_F(admin, the_central_mode_label_follows_the_store) {
    {
        QSettings store;
        store.setValue("central_html", true);
    }
    MainWindow window;
    window.show();
    EXPECT_TRUE(window.central_mode_label->isVisible());
    auto* settings_button = [&]() -> qv::button_dark* {
        for (auto* button : window.findChildren<qv::button_dark*>())
            if (button->toolTip() == "Shows the settings dialog.")
                return button;
        return nullptr;
    }();
    ASSERT_NE(settings_button, nullptr);
    app_test::when_shown<dialog_settings> untick_and_ok([](dialog_settings& dialog) {
        dialog.central_html_checkbox->click();
        dialog.ok_button->click();
    });
    settings_button->click();
    EXPECT_FALSE(window.central_mode_label->isVisible());
}

}  // namespace
