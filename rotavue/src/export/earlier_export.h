#pragma once
// An export of this program as it lies on disk, so that a folder of photographs scanned again
// takes in the user's photographs and nothing the export wrote. In its folder an export writes the
// viewer page "NAME.html" (or the library "NAME.js", with its example page "NAME.html") and the
// image folder "NAME/", which holds the pictures named by row and column ("0_3.jpg",
// "full_0_3.jpg") and either the control icons or, in the central mode, the description
// "qv_rotavue.json" and the hotspot images it names; the central mode puts the icons beside the
// image folder. The image folder may be a folder of the user's own, with photographs in it.
//
// A folder is an export's image folder when its pictures form the export's grid
// (picture_grid.h) and this program's description lies inside it or its viewer page of the
// folder's name beside it (generated_files.h).
#include <QSet>
#include <QString>

namespace spin_export {

// The names of the files in `folder` (its own, not those below) that an earlier export wrote
// there: in an export's image folder its pictures, the control icons, the description and the
// hotspot images; beside the image folder of a central export, the control icons. Every other
// file is the user's.
QSet<QString> earlier_export_files(const QString& folder);

}  // namespace spin_export
