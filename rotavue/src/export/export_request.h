#pragma once
// Everything one export reads, as plain values: the option panel's fields as the user typed them,
// the settings dialog's keys, the feature flags of the configuration, the image list with its
// hotspots and the single-use overrides. The main window fills it; the export road takes it.
#include "model/hotspot.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

namespace spin_export {

// The "Location:" radio buttons of the option panel.
enum class folder_choice { ask, subfolder_of_images, besides_images };

// The option panel, by the settings keys of its fields. Texts are taken as typed; the
// validation turns them into numbers.
struct panel_fields {
    QString images_horizontal;   // columns
    QString images_vertical;     // rows
    QString starting_horizontal; // 1-based
    QString starting_vertical;
    QString output_width;        // the preview box
    QString output_height;
    QString output_full_width;   // the full-size box
    QString output_full_height;
    QString button_distance;
    QString as_speed;            // frames per second
    QString as_delay;            // seconds
    QString export_name;

    bool invert_rotation = false;
    bool show_plus_minus = false;
    bool show_play = false;
    bool show_left_right = false;
    bool show_up_down = false;
    bool show_fullscreen = false;
    bool show_drag_to_spin = false;

    folder_choice location = folder_choice::ask;
    bool spin_rotate = false;    // the auto-spin radio buttons as checked
    bool spin_pingpong = false;
    bool spin_once = false;

    // The count-mismatch warning ("Number of loaded images doesn´t match.") is shown.
    bool count_mismatch_shown = false;
};

// The settings store's keys the export reads.
struct export_settings {
    bool central_html = false;
    bool only_export_images = false;
    bool no_button_export = false;
    bool javascript_library = false;
    bool javascript_library_url_example_html = false;
    bool embed_icons = false;
    bool always_export_jpeg = false;
    bool double_zoom_in = true;
    int size_type = 0;
    QString settings_images_prefix;
    QString settings_buttons_prefix;
    QString settings_buttons_path;
    std::optional<QString> path_save;   // absent when never stored
    std::optional<QString> photo_path;
};

// A value of the settings store; an invalid QVariant for a key it does not hold.
using stored_setting = std::function<QVariant(const QString& key)>;

// Reads the keys above with their defaults.
export_settings read_export_settings(const stored_setting& stored);

// The export number of the stored export counter "rotavue_id" (invalid: never stored), as the
// viewer's names can carry it: 1 when never stored; a stored value that is no positive number, or
// leaves no room for the next one, starts the count again at 1.
int export_number_from_stored(const QVariant& stored);

// The feature flags of the application configuration the export reads.
struct config_flags {
    bool enable_use_central = false;
    bool enable_make_js_lib = false;
    bool enable_export_html_example = false;
    bool only_images_and_json = false;
};

struct export_request {
    std::vector<image_entry> images;  // sorted and without duplicates
    std::vector<hotspot> hotspots;
    panel_fields panel;
    export_settings settings;
    config_flags config;
    std::optional<QString> export_folder_override;  // single use: the road reports its use
    std::optional<QString> output_name_override;
    // A remote peer is connected: a starting image outside the grid becomes 1 instead of failing.
    bool remote_connected = false;
};

}  // namespace spin_export
