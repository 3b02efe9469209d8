// spin_grid: rows and columns of the image list. Products of a row and the column count are
// taken in 64 bits: both come from text fields and may be large.
#include "grid/spin_grid.h"

#include <algorithm>
#include <cstdint>

namespace {

// Products past the int range are pinned to its limits instead of wrapping: 100000 columns times
// row 30000 is 3e9, which becomes INT32_MAX.
int clamp_to_int(std::int64_t value) {
    return int(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

// toInt fails on empty text, letters and numbers beyond the int range, and each of these reads as
// 0.
int field_number(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : 0;
}

bool image_count_mismatch(int columns, int rows, int image_count) {
    if (image_count < 1)
        return false;
    // The product is taken in 64 bits because 50000 by 50000 would overflow int. With 6 columns
    // and 4 rows, 24 images give no warning and 23 images give one.
    return columns < 1 || rows < 1 || std::int64_t(columns) * rows != image_count;
}

int strip_columns(int columns_field, int image_count) {
    // A columns field of 0 with 36 images gives 36 columns, so all images sit in one row.
    return columns_field >= 1 ? columns_field : std::max(image_count, 0);
}

int spin_grid::last_row() const {
    if (!has_columns())
        return 0;
    // Division truncates toward zero, so an empty list gives (0-1)/6 = 0. With 25 images in 6
    // columns, 24/6 = 4, so row 4 is last and holds one entry.
    return std::max(0, (count_ - 1) / columns_);
}

int spin_grid::clamp_row(int row) const {
    if (!has_columns())
        return row;
    return row < 0 ? 0 : std::min(row, last_row());
}

int spin_grid::first_of_row(int row) const {
    return clamp_to_int(std::int64_t(columns_) * row);
}

int spin_grid::end_of_row(int row) const {
    // With 25 images in 6 columns, row 4 ends at min(25, 30) = 25. Row 5 starts at 30 and ends at
    // 25, so entries_in_row gives -5.
    return clamp_to_int(std::min<std::int64_t>(count_, std::int64_t(columns_) * (std::int64_t(row) + 1)));
}

int spin_grid::entries_in_row(int row) const {
    return clamp_to_int(std::int64_t(end_of_row(row)) - first_of_row(row));
}

int spin_grid::row_up(int row) const {
    if (!has_columns())
        return row;
    // row + 1 is taken in 64 bits, so a row of INT_MAX cannot overflow before it is clamped to the
    // last row.
    return std::max(0, int(std::min<std::int64_t>(std::int64_t(row) + 1, last_row())));
}

int spin_grid::row_down(int row) const {
    if (!has_columns())
        return row;
    return row <= 0 ? 0 : std::min(last_row(), row - 1);
}

int spin_grid::row_from_field(const QString& text, int row) const {
    bool ok = false;
    const int typed = text.toInt(&ok);
    if (!ok || !has_columns())
        return row;
    // The typed number is 1-based: "3" gives row 2, and "0" or a negative number gives row 0.
    return typed <= 0 ? 0 : std::min(last_row(), typed - 1);
}

int spin_grid::next_column(int active_column, int row) const {
    if (!has_columns())
        return active_column;
    // When the row holds one entry, Right from column 0 wraps back to 0. The sum is taken in 64
    // bits to guard against active_column INT_MAX.
    return std::int64_t(active_column) + 1 < entries_in_row(row) ? active_column + 1 : 0;
}

int spin_grid::previous_column(int active_column, int row) const {
    if (!has_columns())
        return active_column;
    // An empty row (or one past the list) has no last column: nothing is selected then.
    return active_column <= 0 ? std::max(-1, entries_in_row(row) - 1) : active_column - 1;
}

spin_grid::button_state spin_grid::up_button(int row) const {
    if (!has_columns())
        return {button_state::unchanged, 0};
    if (row >= last_row())
        return {button_state::disabled, 0};
    // Up leads to row + 1, shown 1-based as row + 2: from 0-based row 2 the button reads 4.
    return {button_state::enabled, row + 2};
}

spin_grid::button_state spin_grid::down_button(int row) const {
    // Unlike up_button, this does not check has_columns; only row ≤ 0 disables it.
    if (row <= 0)
        return {button_state::disabled, 0};
    return {button_state::enabled, row};
}
