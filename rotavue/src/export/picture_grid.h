#pragma once
// The pictures an export leaves in its image folder, told by their names among the folder's.
#include <QSet>
#include <QString>

namespace spin_export {

// The names among `file_names` (one folder's files) that form an export's grid of pictures, for
// each suffix the export writes ("jpg", "png"): the previews "<row>_<column>.<suffix>" from "0_0"
// on, rows and columns numbered from 0 as the export numbers them, and their "full_" twins. The
// columns are those of row 0; the rows run on from 0 for as long as each holds one of those
// columns. Either every preview of a grid has its twin, or none has (an older export copied small
// photographs under their preview names alone). Other names, also of the same shape, are not
// part of it (a phone's "20240315_142201.jpg" is no row of a grid). Empty when there is no grid.
QSet<QString> export_grid_pictures(const QSet<QString>& file_names);

}  // namespace spin_export
