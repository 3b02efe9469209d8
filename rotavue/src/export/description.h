#pragma once
// Central mode: the description "qv_rotavue.json" that the viewer loads from the spin's folder,
// with the hotspots placed on each photograph; hotspot icons travel inside it as data addresses,
// hotspot images are copied beside it under short names.
#include "export/source_guard.h"
#include "model/hotspot.h"

#include <qv/image/whole_version.h>

#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace spin_export {

// The description's file name in the image folder.
inline const QString description_file_name = QStringLiteral("qv_rotavue.json");

struct description_inputs {
    const std::vector<image_entry>* images = nullptr;
    const std::vector<hotspot>* hotspots = nullptr;
    int columns = 1;
    int rows = 1;
    int start_column = 1;
    int start_row = 1;
    QSize full;       // fitted
    QSize preview;    // fitted
    QString suffix;
    QString image_folder;  // ends in "/"
    // What the export reads: a hotspot image's copy never replaces one of these.
    const files_read* read_by_export = nullptr;
    // What the export may still wait for files that are being written (hotspot icons and
    // images); shared with the export's other steps.
    std::shared_ptr<qv::wait_allowance> waits = std::make_shared<qv::wait_allowance>();
};

struct description_result {
    QString stop_message;  // the export can't go on (the default icon is missing)
    QStringList failures;  // files not read or written; hotspot files that are no images
};

// Writes the description and copies the hotspot images. Icon and image paths are used only when
// they are files that read as images: an icon that isn't is named with the default icon's data,
// an image that isn't is left out; both are listed. An image that already lies in the image
// folder under its name stays as it is, and no copy takes the name of a file the export reads.
description_result write_central_description(const description_inputs& inputs);

}  // namespace spin_export
