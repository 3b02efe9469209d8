#pragma once
// Whether a viewer page or a description beside an export's pictures is one this program wrote,
// told by what it writes into them, not by the name alone: a page of the user's that shares the
// folder's name is none. Only the start and the end of a file are read, so a large file costs no
// more than a small one, and anything but a regular file (a FIFO, a device) is none.
#include <QSet>
#include <QString>

namespace spin_export {

// The viewer file, an HTML fragment or a JavaScript library (Hammer.js at its start, the public
// function qv_rotavue_init within), or the example page that loads the library. Pages of older
// versions and with Windows line ends count too.
bool is_viewer_page_of_this_program(const QString& path);

struct description_contents {
    bool of_this_program = false;
    QSet<QString> hotspot_images;  // the names it gives them, without the suffix ("i42")
};

// The description "qv_rotavue.json": a JSON object that opens with the grid's keys in the order
// the export writes them. Hotspot images named past the part that is read are not listed.
description_contents read_description(const QString& path);

}  // namespace spin_export
