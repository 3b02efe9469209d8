#pragma once
// Where a photograph of the list lands in the viewer's grid, and its file names there.
#include <QString>

namespace spin_export {

struct grid_cell {
    int row = 0;
    int column = 0;
};

// The photograph at list index `index` in a grid of `columns` columns whose starting photograph
// (1-based column `start_column`) becomes column 0 of every row; with `invert` the columns run the
// other way round.
grid_cell cell_of(int index, int columns, int start_column, bool invert);

// "<row>_<column>.<suffix>", and with "full_" in front for the full size.
QString preview_name(grid_cell cell, const QString& suffix);
QString full_size_name(grid_cell cell, const QString& suffix);

}  // namespace spin_export
