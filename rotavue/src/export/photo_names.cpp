/*
 * Places a list index in the viewer's grid and names the cell's preview and full-size files from
 * the cell and suffix alone.
 */
#include "export/photo_names.h"

namespace spin_export {

grid_cell cell_of(int index, int columns, int start_column, bool invert) {
    // With 4 columns and start 2, index 4 gives -1, wrapped to 3 (inverted, 1).
    int offset = index % columns - (start_column - 1);
    if (invert)
        offset = -offset;
    if (offset < 0)
        offset += columns;
    else if (offset >= columns)
        offset -= columns;
    return {index / columns, offset};
}

QString preview_name(grid_cell cell, const QString& suffix) {
    return QStringLiteral("%1_%2.%3").arg(cell.row).arg(cell.column).arg(suffix);
}

QString full_size_name(grid_cell cell, const QString& suffix) {
    return QStringLiteral("full_") + preview_name(cell, suffix);
}

}  // namespace spin_export
