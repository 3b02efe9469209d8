#pragma once
// The spin's shared records: the hotspots, where they sit on single photographs, and the image
// list's entries. The window, the hotspot editor, the preset bundles and the export all read them.
#include <QString>
#include <vector>

// One hotspot of the spin. Placements refer to it by `id`.
struct hotspot {
    int id = 0;
    QString icon;   // path of the icon image; empty when none was chosen
    QString name;
    QString image;  // path of an image shown with the hotspot
    QString html;   // HTML content, kept as the user wrote it
    bool required = false;
};

// A hotspot on one photograph, as fractions of the photograph's width and height
// (0 at the left and top edges, 1 at the right and bottom edges), never in pixels.
struct hotspot_placement {
    int id = 0;
    float x = 0.f;
    float y = 0.f;
};

// One photograph of the image list and the hotspots placed on it.
struct image_entry {
    QString path;
    std::vector<hotspot_placement> placements;
};
