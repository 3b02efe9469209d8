#pragma once
// A typical export's values: export 12 of a 36 x 2 spin starting at column 3 of row 2, every
// control on, photographs of 3000 x 2000 in a 300 x 200 preview box.
#include "viewer/export_values.h"

inline viewer::export_values sample_export() {
    viewer::export_values v;
    v.export_name = "ring";
    v.images_prefix = v.icon_prefix = "ring/";
    v.export_number = 12;
    v.name_suffix = 13;
    v.columns = 36;
    v.rows = 2;
    v.start_column = 3;
    v.start_row = 2;
    v.loaded_images = 72;
    v.entered_preview_width = 300;
    v.entered_preview_height = 200;
    v.preview_width = 300;
    v.preview_height = 200;
    v.image_width = 3000;
    v.image_height = 2000;
    v.zoom = v.up_down = v.show_play = v.show_left_right = v.show_fullscreen = v.show_drag_to_spin = true;
    for (const char* icon : {"left", "right", "up", "down", "play", "pause", "plus", "minus", "fullscreen", "smaller"}) {
        v.icon_urls[std::string(icon) + ".png"] = "ring/" + std::string(icon) + ".png";
        v.icon_urls[std::string(icon) + "_over.png"] = "ring/" + std::string(icon) + "_over.png";
    }
    return v;
}
