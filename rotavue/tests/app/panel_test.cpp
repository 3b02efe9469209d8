// The option panel in the default configuration: stored defaults, saving every key and reading
// them back, the radio numbers both ways, the size actions with their messages, the scale
// labels, the size warning, "Current", "Get name from source" and the open actions.
#include "app_test_support.h"

#include <qv/widgets/button_dark.h>
#include <qv/widgets/checkbox.h>
#include <qv/widgets/clickable_label.h>
#include <qv/widgets/lineedit.h>
#include <qv/widgets/radio.h>

#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>

namespace {

using app_test::window_test;

// Each test builds its own MainWindow on top of window_test. This class adds a temporary folder
// for the photographs a test writes, and a helper that records message boxes and closes them, so a
// modal box never stops a test.
class panel : public window_test {
protected:
    // A photograph of the given size in the test's folder, made the first photograph.
    void load_photo(MainWindow& window, int width, int height) {
        // The size is part of the file name, so photographs of different sizes never overwrite
        // each other. A second photograph of the same size rewrites the same file.
        const QString path = folder.filePath(QStringLiteral("photo_%1x%2.png").arg(width).arg(height));
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::gray);
        // An ASSERT inside a void helper ends only the helper, not the test. A failed save
        // therefore leaves the image list untouched, and the test goes on to fail on what it
        // expects next.
        ASSERT_TRUE(image.save(path));
        // Inserted at the front because the size actions and the percentage conversion read the
        // first photograph. The empty braces leave the entry's second member default-constructed.
        window.images.insert(window.images.begin(), image_entry{path, {}});
    }

    // Runs `action` and returns the text of every critical box it showed (each closed at once).
    QStringList boxes_of(const std::function<void()>& action) {
        QStringList texts;
        // The watcher closes every QMessageBox as soon as it is shown, so the action can return.
        // It lives only until this helper returns, so only boxes shown during `action` are
        // recorded. Each is recorded as title, ": ", text, which is the "Error: …" form the tests
        // expect.
        app_test::when_shown<QMessageBox> close([&](QMessageBox& box) {
            texts.push_back(box.windowTitle() + ": " + box.text());
            box.close();
        });
        action();
        return texts;
    }

    // QTemporaryDir deletes the folder, with every photograph written into it, when the test
    // object is destroyed.
    QTemporaryDir folder;
};

// Checks the text, radio or tick every control shows when the window reads the store at
// construction.
TEST_F(panel, a_fresh_store_shows_the_defaults) {
    MainWindow window;
    // Each pair is a field and the text it must show. The comparison is QString against a C
    // string.
    const std::pair<qv::lineedit*, const char*> fields[] = {
        {window.columns_field, "32"},         {window.rows_field, "1"},
        {window.start_column_field, "1"},     {window.start_row_field, "1"},
        {window.preview_width_field, "300"},  {window.preview_height_field, "200"},
        {window.full_width_field, "1200"},    {window.full_height_field, "800"},
        {window.button_distance_field, "20"}, {window.autospin_delay_field, "1"},
        {window.autospin_speed_field, "4"},   {window.export_name_field, "rotavue"},
    };
    for (const auto& [field, text] : fields)
        EXPECT_EQ(field->text(), text);
    // The defaults of the three radio groups are rotate, permanent and ask.
    EXPECT_TRUE(window.autospin_rotate_radio->isChecked());
    EXPECT_TRUE(window.autospin_permanent_radio->isChecked());
    EXPECT_TRUE(window.location_ask_radio->isChecked());
    for (qv::checkbox* box : {window.show_plus_minus_checkbox, window.show_play_checkbox,
                              window.show_left_right_checkbox, window.show_up_down_checkbox,
                              window.show_fullscreen_checkbox, window.show_drag_to_spin_checkbox})
        EXPECT_TRUE(box->isChecked());
    EXPECT_FALSE(window.invert_rotation_checkbox->isChecked());
    EXPECT_FALSE(window.name_from_source_checkbox->isChecked());
    // The name field is enabled because "Get name from source" starts unchecked.
    EXPECT_TRUE(window.export_name_field->isEnabled());
    // Loading the counts ran the check with no images: the warning is hidden.
    EXPECT_TRUE(window.mismatch_label->isHidden());
}

// The inner scope closes and destroys the first window before the store is read. Whatever closing
// writes is therefore in place when the checks run and when the second window reads it back.
TEST_F(panel, closing_stores_every_key_and_the_next_window_shows_them) {
    {
        MainWindow window;
        // Not a number, yet it is stored and shown again unchanged. The store keeps field text
        // rather than parsed values.
        window.columns_field->setText("12a");  // stored and shown again as typed
        window.rows_field->setText("3");
        window.start_column_field->setText("5");
        window.start_row_field->setText("2");
        window.preview_width_field->setText("640");
        window.preview_height_field->setText("480");
        window.invert_rotation_checkbox->setChecked(true);
        window.full_width_field->setText("2400");
        window.full_height_field->setText("1600");
        window.name_from_source_checkbox->setChecked(true);
        window.show_play_checkbox->setChecked(false);
        window.show_drag_to_spin_checkbox->setChecked(false);
        window.button_distance_field->setText("7");
        // Pingpong and once belong to different groups (rotation and repeat), so both stay
        // checked.
        window.autospin_pingpong_radio->setChecked(true);
        window.autospin_once_radio->setChecked(true);
        window.autospin_delay_field->setText("2.5");
        window.autospin_speed_field->setText("12");
        window.location_besides_radio->setChecked(true);
        window.export_name_field->setText("chair");
        window.close();
    }
    QSettings store;
    // All 23 keys, including ones this test never changed, such as show_plus_minus. Closing writes
    // every key, not only the edited ones.
    const QStringList keys = {"images_horizontal", "images_vertical", "starting_horizontal", "starting_vertical",
                              "output_width", "output_height", "invert_rotation", "output_full_width",
                              "output_full_height", "source_folder_name", "show_plus_minus", "show_play",
                              "show_left_right", "show_up_down", "show_fullscreen", "show_drag_to_spin",
                              "button_distance", "as_rotate", "as_repeat", "as_delay", "as_speed",
                              "export_folder", "export_name"};
    for (const QString& key : keys)
        EXPECT_TRUE(store.contains(key)) << key.toStdString();
    // A radio group is stored as the index of its checked button. Pingpong is third of
    // off/rotate/pingpong, giving 2. Once is first of once/permanent, giving 0. Besides is third
    // of ask/subfolder/besides, giving 2.
    EXPECT_EQ(store.value("as_rotate").toInt(), 2);
    EXPECT_EQ(store.value("as_repeat").toInt(), 0);
    EXPECT_EQ(store.value("export_folder").toInt(), 2);

    MainWindow again;
    EXPECT_EQ(again.columns_field->text(), "12a");
    EXPECT_EQ(again.rows_field->text(), "3");
    EXPECT_EQ(again.start_column_field->text(), "5");
    EXPECT_EQ(again.full_height_field->text(), "1600");
    EXPECT_TRUE(again.invert_rotation_checkbox->isChecked());
    EXPECT_TRUE(again.name_from_source_checkbox->isChecked());
    // Restoring the checkbox ran its toggled handler, so the name field is disabled on the new
    // window as well.
    EXPECT_FALSE(again.export_name_field->isEnabled());  // the toggle's handler ran
    EXPECT_FALSE(again.show_play_checkbox->isChecked());
    // A checkbox left alone is stored and read back as checked.
    EXPECT_TRUE(again.show_up_down_checkbox->isChecked());
    EXPECT_TRUE(again.autospin_pingpong_radio->isChecked());
    EXPECT_TRUE(again.autospin_once_radio->isChecked());
    EXPECT_EQ(again.autospin_delay_field->text(), "2.5");
    EXPECT_TRUE(again.location_besides_radio->isChecked());
    EXPECT_EQ(again.export_name_field->text(), "chair");
}

// The three numbers written to the store, then the button index each group must show and write
// back.
struct radio_case {
    int stored_rotate, stored_repeat, stored_folder;
    int rotate_button, repeat_button, folder_button;  // index of the button checked
};

TEST_F(panel, radio_numbers_map_to_buttons_and_back) {
    // In-range numbers pick that button. In every out-of-range case shown, the group falls to its
    // last button: rotate 5 and -1 give pingpong (2), repeat 7 and -1 give permanent (1), folder 9
    // and -4 give besides (2).
    const radio_case cases[] = {
        {0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1}, {2, 7, 2, 2, 1, 2}, {5, -1, 9, 2, 1, 2}, {-1, 1, -4, 2, 1, 2},
    };
    for (const radio_case& c : cases) {
        {
            QSettings store;
            store.setValue("as_rotate", c.stored_rotate);
            store.setValue("as_repeat", c.stored_repeat);
            store.setValue("export_folder", c.stored_folder);
        }
        MainWindow window;
        const qv::radio* rotate[] = {window.autospin_off_radio, window.autospin_rotate_radio,
                                     window.autospin_pingpong_radio};
        const qv::radio* repeat[] = {window.autospin_once_radio, window.autospin_permanent_radio};
        const qv::radio* folder[] = {window.location_ask_radio, window.location_subfolder_radio,
                                     window.location_besides_radio};
        EXPECT_TRUE(rotate[c.rotate_button]->isChecked()) << c.stored_rotate;
        EXPECT_TRUE(repeat[c.repeat_button]->isChecked()) << c.stored_repeat;
        EXPECT_TRUE(folder[c.folder_button]->isChecked()) << c.stored_folder;
        // Closing writes the button index, not the stored number. A stored 5 for rotation comes
        // back as 2.
        window.close();
        QSettings store;
        EXPECT_EQ(store.value("as_rotate").toInt(), c.rotate_button);
        EXPECT_EQ(store.value("as_repeat").toInt(), c.repeat_button);
        EXPECT_EQ(store.value("export_folder").toInt(), c.folder_button);
    }
}

struct entry_case {
    const char* typed;
    bool width;
    const char* becomes;
};

// A percentage becomes pixels of the first photograph's width or height only once editing
// finishes. With no photograph the text is left alone.
TEST_F(panel, size_entry_turns_percentages_into_pixels_only_with_a_photograph) {
    MainWindow window;
    window.preview_width_field->setText("50%");
    // Emitting the signal directly runs the same handler as the user leaving the field.
    emit window.preview_width_field->editingFinished();
    EXPECT_EQ(window.preview_width_field->text(), "50%");  // no photograph: kept as typed

    load_photo(window, 400, 300);
    // Traced on 400 × 300. 50% of width 400 is 200, and 10% of height 300 is 30. "300.7" is cut to
    // 300, not rounded to 301. "1,5%" reads the comma as a decimal point, and 1.5% of 400 is 6.
    // Letters, "inf" and the overflowing "1e39%" all give 0.
    const entry_case cases[] = {
        {"50%", true, "200"}, {"10%", false, "30"}, {"300.7", true, "300"}, {"abc", true, "0"},
        {"1,5%", true, "6"},  {"inf", true, "0"},   {"1e39%", false, "0"},
    };
    for (const entry_case& c : cases) {
        qv::lineedit* field = c.width ? window.full_width_field : window.full_height_field;
        field->setText(c.typed);
        emit field->editingFinished();
        EXPECT_EQ(field->text(), c.becomes) << c.typed;
    }
}

TEST_F(panel, adapt_and_image_with_their_messages) {
    MainWindow window;
    // No photograph: each button says so and changes nothing.
    const QStringList none = boxes_of([&] {
        // The handlers are called directly with the width and height fields they work on. With no
        // photograph, each one shows its own box.
        window.adapt_width_clicked(window.preview_width_field, window.preview_height_field);
        window.adapt_height_clicked(window.preview_width_field, window.preview_height_field);
        window.size_from_image_clicked(window.preview_width_field, window.preview_height_field);
    });
    EXPECT_EQ(none, QStringList({"Error: No images loaded to adapt the width to.",
                                 "Error: No images loaded to adapt the height to.",
                                 "Error: No images loaded to get the width and height from."}));

    // A 4:3 photograph. The following adaptations keep that ratio.
    load_photo(window, 4000, 3000);
    window.preview_height_field->setText("200");
    EXPECT_TRUE(boxes_of([&] { window.adapt_width_clicked(window.preview_width_field, window.preview_height_field); })
                    .isEmpty());
    // 200 × 4000 / 3000 = 266.67, shown as 266: the fraction is cut, not rounded.
    EXPECT_EQ(window.preview_width_field->text(), "266");
    window.full_width_field->setText("300");
    window.adapt_height_clicked(window.full_width_field, window.full_height_field);
    // 300 × 3000 / 4000 = 225.
    EXPECT_EQ(window.full_height_field->text(), "225");
    // Zero, a negative number, letters, a percentage and nan each give the same box. The width
    // keeps the 266 computed before.
    for (const char* bad : {"0", "-5", "abc", "50%", "nan"}) {
        window.preview_height_field->setText(bad);
        EXPECT_EQ(boxes_of([&] { window.adapt_width_clicked(window.preview_width_field, window.preview_height_field); }),
                  QStringList({"Error: Invalid height entered."}))
            << bad;
        EXPECT_EQ(window.preview_width_field->text(), "266");
    }
    // Copies the first photograph's full size into the pair of fields.
    window.size_from_image_clicked(window.full_width_field, window.full_height_field);
    EXPECT_EQ(window.full_width_field->text(), "4000");
    EXPECT_EQ(window.full_height_field->text(), "3000");

    // A first photograph that can't be read: named in the message, nothing computed from size 0.
    QFile broken(folder.filePath("broken #1.jpg"));
    // The file holds text, not an image, and its name has a space and a '#'. Being inserted first
    // makes it the photograph the actions read.
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a photograph");
    broken.close();
    window.images.insert(window.images.begin(), image_entry{broken.fileName(), {}});
    // The message names the unreadable photograph by its full path.
    EXPECT_EQ(boxes_of([&] { window.size_from_image_clicked(window.full_width_field, window.full_height_field); }),
              QStringList({"Error: Image can't be loaded: " + broken.fileName()}));
    // After a failed load the percentage stays as typed, as with no photograph, instead of being
    // worked out from a size of 0.
    window.full_width_field->setText("25%");
    emit window.full_width_field->editingFinished();
    EXPECT_EQ(window.full_width_field->text(), "25%");
}

struct label_case {
    const char* preview_width;
    const char* preview_height;
    const char* full_width;
    const char* full_height;
    const char* preview_text;
    const char* full_text;
    bool orange;
    bool warning_shown;
};

// The window is shown because isVisible is false for any label whose window is hidden. Without
// show() every warning check would read false.
TEST_F(panel, scale_labels_colours_and_the_size_warning) {
    MainWindow window;
    window.show();
    load_photo(window, 400, 300);
    // Traced on 400 × 300, each label shows the smaller of the two ratios to two decimals. Preview
    // 30 × 20 gives 7.5% and 6.67%, so 6.67%. Full 120 × 80 gives 30% and 26.67%, so 26.67%. Only
    // 90.00% turns orange here. The warning shows when a preview side reaches its full side,
    // including equal.
    const label_case cases[] = {
        {"30", "20", "120", "80", "6.67%", "26.67%", false, false},
        {"30", "20", "360", "270", "6.67%", "90.00%", true, false},
        {"30", "20", "400", "300", "6.67%", "100.00%", false, false},
        {"120", "20", "120", "80", "6.67%", "26.67%", false, true},   // equal widths count
        {"30", "80", "120", "80", "7.50%", "26.67%", false, true},    // equal heights count
        {"500", "400", "120", "80", "125.00%", "26.67%", false, true},
    };
    for (const label_case& c : cases) {
        window.preview_width_field->setText(c.preview_width);
        window.preview_height_field->setText(c.preview_height);
        window.full_width_field->setText(c.full_width);
        window.full_height_field->setText(c.full_height);
        window.update_labels();
        EXPECT_EQ(window.preview_scale_label->text(), c.preview_text);
        EXPECT_EQ(window.full_scale_label->text(), c.full_text);
        // The tooltip is set exactly when the label is orange, and is empty otherwise.
        EXPECT_EQ(window.full_scale_label->styleSheet().contains("color:orange"), c.orange) << c.full_text;
        EXPECT_EQ(window.full_scale_label->toolTip().isEmpty(), !c.orange);
        EXPECT_EQ(window.size_warning_label->isVisible(), c.warning_shown) << c.preview_width << "x" << c.preview_height;
    }
    // A field that is no number keeps what the labels and the warning showed.
    window.preview_width_field->setText("wide");
    // With a width that is no number, update_labels leaves the last case's 125.00% and its warning
    // as they were.
    window.update_labels();
    EXPECT_EQ(window.preview_scale_label->text(), "125.00%");
    EXPECT_TRUE(window.size_warning_label->isVisible());
}

// Thirty entries whose paths don't exist; only their count matters. Each setText triggers the
// check without editingFinished: 8 × 4 = 32 is not 30, so the warning shows. 30 × 1 matches, so it
// hides.
TEST_F(panel, count_warning_follows_the_grid_fields) {
    MainWindow window;
    for (int i = 0; i < 30; ++i)
        window.images.push_back(image_entry{QStringLiteral("/none/%1.jpg").arg(i), {}});
    window.columns_field->setText("8");
    window.rows_field->setText("4");
    EXPECT_FALSE(window.mismatch_label->isHidden());
    // Letters give no grid: the photographs stay loaded, and the warning says so.
    window.columns_field->setText("abc");
    EXPECT_FALSE(window.mismatch_label->isHidden());
    window.rows_field->setText("1");
    window.columns_field->setText("30");
    EXPECT_TRUE(window.mismatch_label->isHidden());
    // After the reset, letters in the column field leave the warning hidden, unlike the same
    // letters before it.
    window.reset_button->click();
    window.columns_field->setText("abc");
    EXPECT_TRUE(window.mismatch_label->isHidden());
}

TEST_F(panel, current_copies_the_selected_column_and_the_shown_row) {
    MainWindow window;
    window.start_column_field->setText("9");
    window.current_row = 1;
    // With no column selected, only the row is copied. current_row is zero-based and the field
    // one-based, so row 1 becomes "2".
    window.current_clicked();
    EXPECT_EQ(window.start_column_field->text(), "9");  // nothing selected: column unchanged
    EXPECT_EQ(window.start_row_field->text(), "2");
    window.active_column = 4;
    window.current_row = 0;
    window.current_clicked();
    // active_column 4 is shown as column 5, again counted from one.
    EXPECT_EQ(window.start_column_field->text(), "5");
    EXPECT_EQ(window.start_row_field->text(), "1");
}

TEST_F(panel, open_actions_use_file_addresses_of_the_real_path) {
    // The catcher records each address the window asks to open, without opening it.
    app_test::url_catcher catcher;
    MainWindow window;
    // The folder holds a space, '#', '%' and '?'. These survive only if the address is built from
    // a local file path, which toLocalFile then gives back unchanged.
    window.output_folder = "/tmp/spins #2 100%?/";
    window.export_name_field->setText("a/b\\c");
    window.open_output_file_clicked();
    window.export_name_field->setText("//");
    window.open_output_file_clicked();
    window.open_folder_clicked();
    {
        QSettings store;
        store.setValue("javascript_library", true);
    }
    // This configuration has no library mode: the export writes the page whatever the store says.
    window.export_name_field->setText("lib");
    window.open_output_file_clicked();
    // A name handed over from outside replaces the field, as it did for the export.
    window.output_name_override = QStringLiteral("from/outside");
    window.open_output_file_clicked();
    // Five opens in order. "a/b\c" loses its slashes and backslash to become "abc". "//" is left
    // empty and falls back to "rotavue". The folder action opens the folder itself. The outside
    // name "from/outside" becomes "fromoutside".
    ASSERT_EQ(catcher.opened.size(), 5);
    EXPECT_EQ(catcher.opened[0].toLocalFile(), "/tmp/spins #2 100%?/abc.html");
    EXPECT_EQ(catcher.opened[1].toLocalFile(), "/tmp/spins #2 100%?/rotavue.html");
    EXPECT_EQ(catcher.opened[2].toLocalFile(), "/tmp/spins #2 100%?/");
    EXPECT_EQ(catcher.opened[3].toLocalFile(), "/tmp/spins #2 100%?/lib.html");
    EXPECT_EQ(catcher.opened[4].toLocalFile(), "/tmp/spins #2 100%?/fromoutside.html");
}

TEST_F(panel, name_from_source_disables_the_name_field_and_keeps_its_text) {
    MainWindow window;
    window.export_name_field->setText("mine");
    window.name_from_source_checkbox->setChecked(true);
    // The toggle only disables the field and keeps its text, so unchecking restores the typed name
    // as it was.
    EXPECT_FALSE(window.export_name_field->isEnabled());
    EXPECT_EQ(window.export_name_field->text(), "mine");
    window.name_from_source_checkbox->setChecked(false);
    EXPECT_TRUE(window.export_name_field->isEnabled());
}

}  // namespace
