// The images-and-JSON-only configuration: a shorter window and panel, the viewer-control and
// auto-spin groups built but never shown, one open button, no settings button, the auto-spin
// keys left alone, and the settings dialog's shorter form.
#include "app_test_support.h"

#include <app/application_config.h>
#include <app/dialog_settings.h>

#include <qv/widgets/button_dark.h>
#include <qv/widgets/checkbox.h>
#include <qv/widgets/clickable_label.h>
#include <qv/widgets/lineedit.h>
#include <qv/widgets/radio.h>

#include <QScreen>

namespace {

class images_only : public app_test::window_test {};

TEST_F(images_only, the_window_leaves_out_the_viewer_groups) {
    MainWindow window;
    window.show();
    window.grab();  // the panels place their children when they paint
    ASSERT_TRUE(application_config::instance()->only_images_and_json);
    // The start size, shrunk to the screen's free area (the offscreen screen is 800 x 600).
    EXPECT_EQ(window.size(), QSize(1100, 497).boundedTo(window.screen()->availableGeometry().size()));
    EXPECT_EQ(window.option_panel->height(), 305);
    EXPECT_EQ(window.option_groups.size(), 4u);  // grid, two sizes, output
    EXPECT_EQ(window.option_groups.back()->geometry().y(), 200);
    // Built (every member exists) but never shown.
    const QWidget* const left_out[] = {window.show_play_checkbox, window.button_distance_field,
                                       window.size_warning_label, window.autospin_rotate_radio,
                                       window.autospin_delay_field};
    for (const QWidget* widget : left_out)
        EXPECT_FALSE(widget->isVisible());
    EXPECT_EQ(window.open_output_file_button, nullptr);
    ASSERT_NE(window.open_folder_button, nullptr);
    EXPECT_EQ(window.open_folder_button->geometry(), QRect(300, 70, 100, 26));
    for (auto* button : window.findChildren<qv::button_dark*>()) {
        if (button->toolTip() == "Shows the settings dialog.") {
            EXPECT_FALSE(button->isVisible());
        }
    }
}

TEST_F(images_only, stored_auto_spin_values_are_loaded_and_left_alone) {
    {
        QSettings store;
        store.setValue("as_rotate", 0);
        store.setValue("as_delay", "3");
    }
    {
        MainWindow window;
        EXPECT_TRUE(window.autospin_off_radio->isChecked());
        EXPECT_EQ(window.autospin_delay_field->text(), "3");
        window.autospin_pingpong_radio->setChecked(true);
        window.autospin_delay_field->setText("9");
        window.close();
    }
    QSettings store;
    EXPECT_EQ(store.value("as_rotate").toInt(), 0);
    EXPECT_EQ(store.value("as_delay").toString(), "3");
    EXPECT_FALSE(store.contains("as_repeat"));
    EXPECT_TRUE(store.contains("export_name"));
}

TEST_F(images_only, the_settings_dialog_hides_its_icon_and_size_rows) {
    ASSERT_TRUE(load_application_config(application_config_resource(application_config_number())));
    qv::settings_store settings;
    dialog_settings dialog(nullptr, settings);
    const QWidget* const hidden[] = {dialog.no_button_export_checkbox, dialog.embed_icons_checkbox,
                                     dialog.size_radios[0], dialog.double_zoom_checkbox};
    for (const QWidget* widget : hidden)
        EXPECT_TRUE(widget->isHidden());
    EXPECT_FALSE(dialog.buttons_prefix_field->isHidden());
    EXPECT_FALSE(dialog.always_jpeg_checkbox->isHidden());
    // This configuration offers central mode.
    EXPECT_FALSE(dialog.central_html_checkbox->isHidden());
    EXPECT_LT(dialog.height(), 450);
}

// No hotspot editor here: F1 leaves placement mode off, so a click on the preview places nothing
// that the export would write into the description.
TEST_F(images_only, f1_places_no_hotspot) {
    MainWindow window;
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_NE(window.pipette_button, nullptr);
    QTest::keyClick(&window, Qt::Key_F1);
    EXPECT_FALSE(window.pipette_button->isChecked());
}

}  // namespace
