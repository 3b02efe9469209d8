#pragma once
// The photographs of an export, one at a time: scaled to the preview and the full-size box with
// their colour profile and metadata, or copied as they are under both names when the first one is
// no larger than the preview box. Files are named by grid row and column; each replaces an
// earlier export's file only once it is complete.
#include <QSize>
#include <QString>
#include <QStringList>

#include <qv/image/whole_version.h>

#include <functional>
#include <memory>
#include <vector>

namespace spin_export {

struct image_export_inputs {
    std::vector<QString> photos;  // in list order
    QString image_folder;         // ends in "/"
    int columns = 1;
    int start_column = 1;
    bool invert_rotation = false;
    QString suffix = QStringLiteral("jpg");  // "jpg" or "png"
    QSize photo_size;             // the first photograph's own size
    QSize entered_preview;
    QSize preview;                // fitted
    QSize full;                   // fitted
    bool full_is_photo_size = false;  // the full-size percentage reads "100.00%"
    // What the export may still wait for photographs that are being written; shared with the
    // export's other steps.
    std::shared_ptr<qv::wait_allowance> waits = std::make_shared<qv::wait_allowance>();
    // The first photograph as the export read it to measure it: exported from those bytes, not
    // read again, so the sizes are those of the version published. Taken by its turn.
    std::shared_ptr<qv::version_read> first_read;
    // Runs for each photograph once it is checked, before its files are written: tests rewrite
    // the photograph there, as a tool that rewrites photographs in place may at any moment.
    std::function<void(const QString& photo)> checked;
    // Runs for each photograph once its bytes are read, before ExifTool reads its tags: tests
    // rewrite the photograph there, between the two reads of its file.
    std::function<void(const QString& photo)> bytes_read;
};

struct image_export_result {
    QStringList failures;
    int written = 0;  // photographs whose files were all written
};

// Whether the photographs are scaled (the first is larger than the entered preview box in either
// direction) rather than copied.
bool scales_photographs(QSize entered_preview, QSize photo_size);

// Every file the photographs are written to, in list order.
QStringList photograph_targets(const image_export_inputs& inputs);

// Writes every photograph; `progress` runs after each. A photograph that can't be read is left
// out and listed, one read only in part is written as decoded and listed; every file that can't
// be written is listed.
image_export_result export_photographs(const image_export_inputs& inputs, const std::function<void()>& progress);

}  // namespace spin_export
