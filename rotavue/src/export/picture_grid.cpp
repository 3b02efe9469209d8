/*
 * Picks an export's grid out of one folder's file names: for each suffix the preview names are
 * parsed into rows and columns, row 0 fixes the width, rows are walked up from 0, and each preview
 * is taken with its "full_" twin when that exists.
 */
#include "export/picture_grid.h"

#include "export/photo_names.h"

#include <QRegularExpression>

#include <map>
#include <set>

namespace spin_export {

namespace {

const QString export_suffixes[] = {QStringLiteral("jpg"), QStringLiteral("png")};

// Rows to the columns they hold, of the preview names with `suffix`. Numbers as the export writes
// them: decimal without leading zeros, small enough for an int.
std::map<int, std::set<int>> preview_cells(const QSet<QString>& file_names, const QString& suffix) {
    // At most nine digits and no leading zeros, so toInt cannot overflow; the suffix is captured
    // and compared separately so one pattern serves both formats.
    static const QRegularExpression name(QStringLiteral("^(0|[1-9][0-9]{0,8})_(0|[1-9][0-9]{0,8})\\.(jpg|png)$"));
    std::map<int, std::set<int>> rows;
    for (const QString& file_name : file_names) {
        const QRegularExpressionMatch match = name.match(file_name);
        if (match.hasMatch() && match.capturedRef(3) == suffix)
            rows[match.capturedRef(1).toInt()].insert(match.capturedRef(2).toInt());
    }
    return rows;
}

QSet<QString> grid_pictures(const QSet<QString>& file_names, const QString& suffix) {
    const std::map<int, std::set<int>> rows = preview_cells(file_names, suffix);
    const auto first_row = rows.find(0);
    if (first_row == rows.end() || first_row->second.count(0) == 0)
        return {};
    // The width is row 0's highest column plus one: row 0 holding 0, 1 and 3 gives 4 columns.
    const int columns = *first_row->second.rbegin() + 1;

    QSet<QString> pictures;
    int twins = 0;
    int previews = 0;
    for (int row = 0;; ++row) {
        const auto found = rows.find(row);
        if (found == rows.end())
            break;
        bool row_in_grid = false;
        for (const int column : found->second) {
            // Columns past row 0's width belong to no grid; a row with only such columns ends the
            // walk.
            if (column >= columns)
                continue;
            row_in_grid = true;
            ++previews;
            pictures.insert(preview_name({row, column}, suffix));
            const QString twin = full_size_name({row, column}, suffix);
            if (file_names.contains(twin)) {
                ++twins;
                pictures.insert(twin);
            }
        }
        if (!row_in_grid)
            break;
    }
    // Six previews with three twins is a mixed folder and yields nothing for this suffix; zero or
    // six twins is a grid.
    if (twins != 0 && twins != previews)
        return {};
    return pictures;
}

}  // namespace

QSet<QString> export_grid_pictures(const QSet<QString>& file_names) {
    QSet<QString> pictures;
    for (const QString& suffix : export_suffixes)
        pictures.unite(grid_pictures(file_names, suffix));
    return pictures;
}

}  // namespace spin_export
