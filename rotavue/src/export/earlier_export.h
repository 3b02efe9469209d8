#pragma once
// An export of this program as it lies on disk, so that a folder of photographs scanned again
// does not take an earlier export in as photographs. In its folder an export writes the viewer
// page "NAME.html" (or the library "NAME.js", with its example page "NAME.html") and the image
// folder "NAME/", which holds the pictures named by row and column ("0_3.jpg", "full_0_3.jpg")
// and either the control icons or, in the central mode, the description "qv_rotavue.json"; the
// central mode puts the icons beside the image folder. The names are the export's own.
#include <QSet>
#include <QString>

namespace spin_export {

// Whether `folder` is the image folder of an export: it holds a picture named as the export
// names them, and the description inside it or the viewer page of its name beside it.
bool is_export_image_folder(const QString& folder);

// The entries of `folder` (its own names, not those below) that an earlier export wrote there:
// its image folders and, beside the image folder of a central export, the control icons.
QSet<QString> earlier_export_entries(const QString& folder);

}  // namespace spin_export
