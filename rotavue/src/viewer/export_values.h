#pragma once
// The values an export hands to the viewer generation, as plain data: the export driver fills
// this record from the option panel, the settings and its own earlier steps (sizes, icons).
#include <map>
#include <string>

namespace viewer {

struct icon_size {
    int width = 24;
    int height = 24;
};

struct export_values {
    // Modes and names.
    bool central_mode = false;   // the viewer loads "qv_rotavue.json" from its folder
    bool library_mode = false;   // a JavaScript library instead of an HTML fragment
    bool example_page = false;   // library mode with the example page switched on everywhere
    std::string export_name;     // UTF-8, one path component
    std::string images_prefix;   // address of the images relative to the page, used as it is:
                                 // a name in it must already be percent-encoded (url_path_segment)
    std::string icon_prefix;     // address of the icons relative to the page
    int export_number = 1;       // part of every name of the viewer
    int name_suffix = 2;         // the export counter as advanced; ends every new short name

    // The grid and the photographs.
    int columns = 1;
    int rows = 1;
    int start_column = 1;        // 1-based, as entered
    int start_row = 1;
    int loaded_images = 0;
    std::string image_suffix = "jpg";  // "jpg" or "png"
    int image_width = 0;         // the first photograph's own size
    int image_height = 0;
    int entered_preview_width = 0;
    int entered_preview_height = 0;
    int preview_width = 0;       // the preview box fitted to the first photograph
    int preview_height = 0;

    // Controls of the option panel.
    bool zoom = false;           // zoom buttons kept after the size check
    bool up_down = false;        // up and down buttons: checked and (two rows or more, or library mode)
    bool show_play = false;
    bool show_left_right = false;
    bool show_fullscreen = false;
    bool show_drag_to_spin = false;
    bool spin_rotate = false;    // the auto-spin radio buttons as checked
    bool spin_pingpong = false;
    bool spin_once = false;
    float spin_speed = 4.0f;     // frames per second
    float spin_delay = 0.0f;     // seconds before auto-spin starts
    int button_distance = 20;    // pixels between two buttons

    // Settings.
    int size_type = 0;           // 0 preview size, 1 parent's size, 2 width from height, 3 height from width
    bool double_zoom_in = true;

    // The control icons, after the icon step: address and measured size by file name.
    std::map<std::string, std::string> icon_urls;
    std::map<std::string, icon_size> button_icon_sizes;
    int max_button_icon_height = 24;
    icon_size drag_hint{95, 50};  // size of the drag hint image
};

// The recorded size of an icon, 24 x 24 when none was measured.
icon_size button_icon_size(const export_values& values, const std::string& file_name);

// The recorded address of an icon, empty when none was recorded.
std::string icon_url(const export_values& values, const std::string& file_name);

// 1 rotate, 2 ping-pong, 0 off.
int autoplay_mode(const export_values& values);

}  // namespace viewer
