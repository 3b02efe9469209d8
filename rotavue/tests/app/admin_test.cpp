// The admin configuration: the "Hotspots" toggle, and the central-mode label that follows the
// stored "central_html" at start and after the settings dialog (also a cancelled one).
#include "app_test_support.h"

#include <app/application_config.h>
#include <app/dialog_settings.h>

#include <qv/widgets/button_dark.h>
#include <qv/widgets/checkbox.h>
#include <qv/widgets/label.h>
#include <qv/widgets/lineedit.h>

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

// Every field's enabled state follows the boxes after every change, also the changes one click
// makes to other boxes: clearing "Use central HTML file" clears "Make Javascript Library", and
// the folder prefix it had disabled is enabled again at once.
TEST_F(admin, the_settings_fields_follow_the_boxes_after_every_click) {
    ASSERT_TRUE(load_application_config(application_config_resource(application_config_number())));
    ASSERT_TRUE(application_config::instance()->enable_make_js_lib);
    qv::settings_store settings;
    dialog_settings dialog(nullptr, settings);
    dialog.show();
    const auto expect_fields_follow_the_boxes = [&dialog](const char* step) {
        const bool library = dialog.javascript_library_checkbox->isChecked();
        const bool central = dialog.central_html_checkbox->isChecked();
        EXPECT_EQ(dialog.images_prefix_field->isEnabled(), !library) << step;
        EXPECT_EQ(dialog.javascript_library_checkbox->isEnabled(), central) << step;
        EXPECT_EQ(dialog.example_html_checkbox->isEnabled(), library && central) << step;
        EXPECT_EQ(dialog.no_button_export_checkbox->isEnabled(),
                  !dialog.only_export_images_checkbox->isChecked() && !dialog.embed_icons_checkbox->isChecked())
            << step;
    };
    const struct {
        const char* step;
        qv::checkbox* box;
    } clicks[] = {
        {"central on", dialog.central_html_checkbox},   {"library on", dialog.javascript_library_checkbox},
        {"example on", dialog.example_html_checkbox},   {"central off", dialog.central_html_checkbox},
        {"central on", dialog.central_html_checkbox},   {"library on", dialog.javascript_library_checkbox},
        {"library off", dialog.javascript_library_checkbox}, {"only images on", dialog.only_export_images_checkbox},
        {"embed on", dialog.embed_icons_checkbox},      {"only images off", dialog.only_export_images_checkbox},
        {"embed off", dialog.embed_icons_checkbox},
    };
    expect_fields_follow_the_boxes("opened");
    for (const auto& c : clicks) {
        c.box->click();
        expect_fields_follow_the_boxes(c.step);
    }
    // The case users met: library on, then central off.
    dialog.javascript_library_checkbox->click();
    ASSERT_FALSE(dialog.images_prefix_field->isEnabled());
    dialog.central_html_checkbox->click();
    EXPECT_FALSE(dialog.javascript_library_checkbox->isChecked());
    EXPECT_TRUE(dialog.images_prefix_field->isEnabled());
}

}  // namespace
