#pragma once
// The settings dialog: the export options that change less often than the option panel's
// (button icons, server prefixes, output modes, size behaviour, zoom limit, image format). It
// reads its keys when built and writes all of them on "Ok"; closing it any other way discards
// the changes. Rows depend on the application configuration.
#include <qv/services/settings/settings_store.h>

#include <QDialog>
#include <QString>
#include <vector>

namespace qv {
class button_dark;
class checkbox;
class lineedit;
class radio;
}  // namespace qv

class dialog_settings : public QDialog {
    Q_OBJECT
public:
    // `settings`: the main window's store, which the dialog reads and writes.
    dialog_settings(QWidget* parent, qv::settings_store& settings);
    ~dialog_settings() override;

    // The 22 button images of the exported viewer: resource path and file name.
    struct button_image {
        const char* resource;
        const char* file_name;
    };
    static const std::vector<button_image>& default_button_images();

    // Writes the 22 images to `prefix` + file name (the folder field's text, which ends in "/"
    // when chosen with the folder button). Returns how many were written.
    static int write_default_buttons(const QString& prefix);

    // The actions, also for tests.
    void choose_buttons_folder();
    void fill_with_default_buttons();
    void ok_clicked();

    qv::settings_store& settings;
    qv::lineedit* buttons_path_field = nullptr;
    qv::checkbox* no_button_export_checkbox = nullptr;
    qv::checkbox* embed_icons_checkbox = nullptr;
    qv::lineedit* buttons_prefix_field = nullptr;
    qv::lineedit* images_prefix_field = nullptr;
    qv::checkbox* only_export_images_checkbox = nullptr;
    qv::checkbox* central_html_checkbox = nullptr;
    qv::checkbox* javascript_library_checkbox = nullptr;
    qv::checkbox* example_html_checkbox = nullptr;
    qv::checkbox* double_zoom_checkbox = nullptr;
    qv::radio* size_radios[4] = {nullptr, nullptr, nullptr, nullptr};  // by "size_type" value
    qv::checkbox* always_jpeg_checkbox = nullptr;
    qv::button_dark* folder_button = nullptr;
    qv::button_dark* clear_button = nullptr;
    qv::button_dark* fill_button = nullptr;
    qv::button_dark* ok_button = nullptr;

private:
    void load_values();
    // Which fields are enabled, from the boxes as they are checked now.
    void follow_boxes();
    // What a click on a box also checks or clears.
    void embed_icons_clicked(bool checked);
    void only_export_images_clicked(bool checked);
    void central_html_clicked(bool checked);
    void javascript_library_clicked(bool checked);

    bool make_js_lib_offered = false;
};
