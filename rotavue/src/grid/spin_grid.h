#pragma once
// The image list read as the spin's grid: with C columns, entry k is column k mod C of row
// k div C. Rows and columns here are 0-based; the strip, the row buttons, the row field and the
// arrow keys move through the grid by these rules.
#include <QString>

// The number a text field holds, as the window reads its fields: text that is no integer is 0.
int field_number(const QString& text);

// Whether the count warning shows: there are images, and the two counts do not make a grid
// (at least one column and one row) of exactly that many cells. Counts that make no grid at all
// (0, negative, letters read as 0) leave the photographs loaded, so the warning says so.
bool image_count_mismatch(int columns, int rows, int image_count);

// The columns the strip shows the list in: the columns field, or all photographs in one row when
// the field gives no column, so that no count ever hides loaded photographs.
int strip_columns(int columns_field, int image_count);

class spin_grid {
public:
    spin_grid(int columns, int image_count) : columns_(columns), count_(image_count < 0 ? 0 : image_count) {}

    // Without a column there are no rows to show, and the moves below change nothing.
    bool has_columns() const { return columns_ >= 1; }
    int columns() const { return columns_; }
    int image_count() const { return count_; }

    // The last row (0 for an empty list); 0 without columns.
    int last_row() const;
    // The row brought into 0 … last_row(); unchanged without columns.
    int clamp_row(int row) const;
    // The entries of `row` are first_of_row(row) up to end_of_row(row), the end excluded; a row
    // past the list holds none (entries_in_row ≤ 0).
    int first_of_row(int row) const;
    int end_of_row(int row) const;
    int entries_in_row(int row) const;

    // The row buttons: one row up (toward the last row) or down (toward row 0), clamped.
    int row_up(int row) const;
    int row_down(int row) const;
    // The row field: a number typed 1-based, clamped; text that is no number keeps `row`.
    int row_from_field(const QString& text, int row) const;

    // The arrow keys within the row: Right wraps from the row's last column to its first, Left
    // from the first (or from no selection) to the last. An empty row gives -1 for Left.
    int next_column(int active_column, int row) const;
    int previous_column(int active_column, int row) const;

    // What a row button shows: it is left as it is, disabled without a number, or enabled with
    // the 1-based number of the row it leads to.
    struct button_state {
        enum { unchanged, disabled, enabled } kind;
        int row_number;
    };
    button_state up_button(int row) const;
    button_state down_button(int row) const;

private:
    int columns_;
    int count_;
};
