// MainWindow: the option panel's values in the settings store, loaded once while the window is
// built and written when it closes.
#include <app/mainwindow.h>

#include <app/application_config.h>
#include <options/option_keys.h>

#include <qv/widgets/checkbox.h>
#include <qv/widgets/lineedit.h>
#include <qv/widgets/radio.h>

namespace {

// Turns a plain ASCII key literal into the QString key the settings store is read and written
// with.
QString key(const char* name) {
    return QString::fromLatin1(name);
}

}  // namespace

// Each field gets the stored value, or the default given here when the store has no such key; the
// text and flag helpers skip a widget pointer that is null.
void MainWindow::load_settings() {
    // The default is given as text, so a missing "images_horizontal" key shows "32" in the columns
    // field exactly as written.
    const auto text = [this](const char* name, const char* default_text, QLineEdit* field) {
        if (field != nullptr)
            field->setText(settings.value(key(name), QString::fromLatin1(default_text)).toString());
    };
    // A missing key reads as the given bool, so a fresh store shows every button checkbox checked
    // and the two other checkboxes unchecked.
    const auto flag = [this](const char* name, bool default_value, QCheckBox* box) {
        if (box != nullptr)
            box->setChecked(settings.value(key(name), default_value).toBool());
    };

    text("images_horizontal", "32", columns_field);
    text("images_vertical", "1", rows_field);
    text("starting_horizontal", "1", start_column_field);
    text("starting_vertical", "1", start_row_field);
    text("output_width", "300", preview_width_field);
    text("output_height", "200", preview_height_field);
    flag("invert_rotation", false, invert_rotation_checkbox);
    text("output_full_width", "1200", full_width_field);
    text("output_full_height", "800", full_height_field);
    flag("source_folder_name", false, name_from_source_checkbox);
    flag("show_plus_minus", true, show_plus_minus_checkbox);
    flag("show_play", true, show_play_checkbox);
    flag("show_left_right", true, show_left_right_checkbox);
    flag("show_up_down", true, show_up_down_checkbox);
    flag("show_fullscreen", true, show_fullscreen_checkbox);
    flag("show_drag_to_spin", true, show_drag_to_spin_checkbox);
    text("button_distance", "20", button_distance_field);

    // The stored integer is read with 1 as its default and mapped by autospin_mode_from_stored to
    // one of the three modes; each mode checks one radio button.
    switch (options::autospin_mode_from_stored(settings.value(key("as_rotate"), 1).toInt())) {
    case options::autospin_mode::off: autospin_off_radio->setChecked(true); break;
    case options::autospin_mode::rotate: autospin_rotate_radio->setChecked(true); break;
    case options::autospin_mode::pingpong: autospin_pingpong_radio->setChecked(true); break;
    }
    // Only the "once" result checks the once button; any other result checks the permanent button.
    if (options::autospin_repeat_from_stored(settings.value(key("as_repeat"), 1).toInt()) ==
        options::autospin_repeat::once)
        autospin_once_radio->setChecked(true);
    else
        autospin_permanent_radio->setChecked(true);
    // The stored 1.0 shows as "1", as a number default does.
    text("as_delay", "1", autospin_delay_field);
    text("as_speed", "4", autospin_speed_field);

    // With no stored key, 0 goes through export_location_from_stored to choose the location radio
    // button.
    switch (options::export_location_from_stored(settings.value(key("export_folder"), 0).toInt())) {
    case options::export_location::ask: location_ask_radio->setChecked(true); break;
    case options::export_location::subfolder: location_subfolder_radio->setChecked(true); break;
    case options::export_location::besides: location_besides_radio->setChecked(true); break;
    }
    text("export_name", "rotavue", export_name_field);
}

// Writes under the same keys that load_settings reads, so a value saved here comes back at the
// next start.
void MainWindow::save_settings() {
    // Gathered and written in one write: each write of the store looks at the file again and
    // writes it whole.
    QVariantMap values;
    const auto text = [&values](const char* name, const QLineEdit* field) {
        if (field != nullptr)
            values.insert(key(name), field->text());
    };
    const auto flag = [&values](const char* name, const QCheckBox* box) {
        if (box != nullptr)
            values.insert(key(name), box->isChecked());
    };
    // The number of the first checked button; no checked button leaves the key alone.
    const auto choice = [&values](const char* name, std::initializer_list<const QAbstractButton*> buttons) {
        // The position in the list becomes the stored number: with autospin_pingpong_radio
        // checked, the loop passes the off and rotate buttons and stores 2.
        int number = 0;
        for (const QAbstractButton* button : buttons) {
            if (button->isChecked()) {
                values.insert(key(name), number);
                return;
            }
            ++number;
        }
    };

    text("images_horizontal", columns_field);
    text("images_vertical", rows_field);
    text("starting_horizontal", start_column_field);
    text("starting_vertical", start_row_field);
    text("output_width", preview_width_field);
    text("output_height", preview_height_field);
    flag("invert_rotation", invert_rotation_checkbox);
    text("output_full_width", full_width_field);
    text("output_full_height", full_height_field);
    flag("source_folder_name", name_from_source_checkbox);
    flag("show_plus_minus", show_plus_minus_checkbox);
    flag("show_play", show_play_checkbox);
    flag("show_left_right", show_left_right_checkbox);
    flag("show_up_down", show_up_down_checkbox);
    flag("show_fullscreen", show_fullscreen_checkbox);
    flag("show_drag_to_spin", show_drag_to_spin_checkbox);
    text("button_distance", button_distance_field);
    // When only_images_and_json is set, the four autospin keys are left out of this write.
    if (!application_config::instance()->only_images_and_json) {
        choice("as_rotate", {autospin_off_radio, autospin_rotate_radio, autospin_pingpong_radio});
        choice("as_repeat", {autospin_once_radio, autospin_permanent_radio});
        text("as_delay", autospin_delay_field);
        text("as_speed", autospin_speed_field);
    }
    // The list order here (ask, subfolder, besides) gives the numbers 0, 1 and 2 that are stored,
    // and 0 is also the default that load_settings reads.
    choice("export_folder", {location_ask_radio, location_subfolder_radio, location_besides_radio});
    text("export_name", export_name_field);
    settings.set_values(values);
}
