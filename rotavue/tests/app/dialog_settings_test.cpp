// The settings dialog in the default configuration: what a fresh store shows, the interlocks,
// "Ok" writing every key, closing without writing, and "Fill with default buttons".
#include "app_test_support.h"

#include <app/dialog_settings.h>

#include <qv/widgets/button_dark.h>
#include <qv/widgets/checkbox.h>
#include <qv/widgets/lineedit.h>
#include <qv/widgets/radio.h>

#include <QDir>
#include <QMessageBox>
#include <QTemporaryDir>

namespace {

using app_test::window_test;

// The settings dialog with a store of its own, as the main window lends it its own.
class settings_dialog : public window_test {
protected:
    void SetUp() override {
        window_test::SetUp();
        store.open();
    }
    qv::settings_store store{qv::settings_store::opened_later{}};
};

TEST_F(settings_dialog, a_fresh_store_and_the_default_rows) {
    dialog_settings dialog(nullptr, store);
    EXPECT_TRUE(dialog.buttons_path_field->text().isEmpty());
    EXPECT_TRUE(dialog.double_zoom_checkbox->isChecked());
    EXPECT_TRUE(dialog.size_radios[0]->isChecked());
    EXPECT_TRUE(dialog.no_button_export_checkbox->isEnabled());
    EXPECT_FALSE(dialog.javascript_library_checkbox->isEnabled());
    EXPECT_FALSE(dialog.example_html_checkbox->isEnabled());
    // Default configuration: no central, library or example rows.
    EXPECT_TRUE(dialog.central_html_checkbox->isHidden());
    EXPECT_TRUE(dialog.only_export_images_checkbox->isHidden());
    EXPECT_TRUE(dialog.javascript_library_checkbox->isHidden());
    EXPECT_TRUE(dialog.example_html_checkbox->isHidden());
    EXPECT_FALSE(dialog.size_radios[3]->isHidden());
    EXPECT_EQ(dialog.windowTitle(), "Settings");
}

TEST_F(settings_dialog, interlocks_follow_clicks_and_every_change) {
    dialog_settings dialog(nullptr, store);
    dialog.show();
    // Embed icons: checks and disables "Don't export icons"; unchecking enables it, still checked.
    dialog.embed_icons_checkbox->click();
    EXPECT_TRUE(dialog.no_button_export_checkbox->isChecked());
    EXPECT_FALSE(dialog.no_button_export_checkbox->isEnabled());
    dialog.embed_icons_checkbox->click();
    EXPECT_TRUE(dialog.no_button_export_checkbox->isEnabled());
    EXPECT_TRUE(dialog.no_button_export_checkbox->isChecked());
    // Only export images: the same, and unchecking keeps it disabled while icons are embedded.
    dialog.only_export_images_checkbox->click();
    EXPECT_FALSE(dialog.no_button_export_checkbox->isEnabled());
    dialog.embed_icons_checkbox->click();
    dialog.only_export_images_checkbox->click();
    EXPECT_FALSE(dialog.no_button_export_checkbox->isEnabled());
    dialog.embed_icons_checkbox->click();
    EXPECT_TRUE(dialog.no_button_export_checkbox->isEnabled());
    // Central mode gates the library, the library gates the example and the folder prefix.
    dialog.central_html_checkbox->click();
    EXPECT_TRUE(dialog.javascript_library_checkbox->isEnabled());
    EXPECT_FALSE(dialog.example_html_checkbox->isEnabled());
    dialog.javascript_library_checkbox->click();
    EXPECT_TRUE(dialog.example_html_checkbox->isEnabled());
    // This configuration makes no library, so the box (hidden here) leaves the folder prefix be.
    EXPECT_TRUE(dialog.images_prefix_field->isEnabled());
    dialog.example_html_checkbox->click();
    dialog.central_html_checkbox->click();
    EXPECT_FALSE(dialog.javascript_library_checkbox->isChecked());
    EXPECT_FALSE(dialog.javascript_library_checkbox->isEnabled());
    EXPECT_FALSE(dialog.example_html_checkbox->isChecked());
    EXPECT_FALSE(dialog.example_html_checkbox->isEnabled());
    // A change made by the program checks no other box, but what is enabled follows it too.
    dialog.embed_icons_checkbox->setChecked(true);
    EXPECT_FALSE(dialog.no_button_export_checkbox->isEnabled());
}

TEST_F(settings_dialog, ok_writes_every_key_and_closing_writes_none) {
    store.set_value("size_type", 7);
    QSettings stored;
    {
        dialog_settings dialog(nullptr, store);
        EXPECT_TRUE(dialog.size_radios[3]->isChecked());
        dialog.buttons_path_field->setText("/icons");
        dialog.images_prefix_field->setText("data/");
        dialog.reject();  // closed: nothing stored
    }
    EXPECT_FALSE(stored.contains("settings_buttons_path"));
    EXPECT_EQ(stored.value("size_type").toInt(), 7);

    dialog_settings dialog(nullptr, store);
    dialog.buttons_path_field->setText("/icons");
    dialog.buttons_prefix_field->setText("big_");
    dialog.images_prefix_field->setText("data/");
    dialog.always_jpeg_checkbox->setChecked(true);
    dialog.ok_button->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const std::pair<const char*, QVariant> written[] = {
        {"settings_buttons_path", "/icons"}, {"only_export_images", false}, {"no_button_export", false},
        {"embed_icons", false},              {"settings_buttons_prefix", "big_"},
        {"settings_images_prefix", "data/"}, {"central_html", false},   {"javascript_library", false},
        {"javascript_library_url_example_html", false}, {"double_zoom_in", true}, {"size_type", 3},
        {"always_export_jpeg", true},
    };
    stored.sync();
    for (const auto& [key, value] : written) {
        ASSERT_TRUE(stored.contains(key)) << key;
        EXPECT_EQ(stored.value(key).toString(), value.toString()) << key;
    }
}

TEST_F(settings_dialog, fill_with_default_buttons_writes_the_22_images) {
    QTemporaryDir folder;
    dialog_settings dialog(nullptr, store);
    dialog.buttons_path_field->setText(folder.path() + "/");
    dialog.fill_button->click();
    const QStringList written = QDir(folder.path()).entryList(QDir::Files);
    EXPECT_EQ(written.size(), 22);
    for (const auto& image : dialog_settings::default_button_images()) {
        const QImage read(folder.filePath(image.file_name));
        EXPECT_FALSE(read.isNull()) << image.file_name;
        EXPECT_EQ(read.size(), QImage(image.resource).size()) << image.file_name;
    }
    EXPECT_EQ(QImage(folder.filePath("play.png")).size(), QSize(24, 24));
    EXPECT_EQ(QImage(folder.filePath("x.png")).size(), QSize(26, 26));
    EXPECT_EQ(QImage(folder.filePath("drag_to_spin.png")).size(), QSize(95, 50));

    // Without the trailing "/", the names are appended to the folder's own name.
    dialog.buttons_path_field->setText(folder.path());
    dialog.fill_button->click();
    EXPECT_TRUE(QFile::exists(folder.path() + "fullscreen.png"));
    for (const auto& image : dialog_settings::default_button_images())
        QFile::remove(folder.path() + image.file_name);
}

TEST_F(settings_dialog, fill_without_a_folder_says_so_and_writes_nothing) {
    dialog_settings dialog(nullptr, store);
    for (const QString& folder : {QString(), QStringLiteral("/no/such/folder/")}) {
        dialog.buttons_path_field->setText(folder);
        QString text;
        app_test::when_shown<QMessageBox> close([&](QMessageBox& box) {
            text = box.windowTitle() + ": " + box.text();
            box.close();
        });
        dialog.fill_button->click();
        EXPECT_EQ(text, "Error: You have to choose a folder to export the images into.");
    }
}

}  // namespace
