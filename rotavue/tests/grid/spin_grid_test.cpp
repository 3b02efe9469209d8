// spin_grid: rows, row moves and column moves of the image list.
#include "grid/spin_grid.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// With 5 columns, 12 images fill rows [0,5), [5,10) and [10,12), so last_row is 2 and the last row
// holds 2.
TEST(SpinGrid, TwelveImagesInFiveColumnsMakeRowsOfFiveFiveAndTwo) {
    const spin_grid grid(5, 12);
    EXPECT_EQ(grid.last_row(), 2);
    const int expected[][3] = {{0, 5, 5}, {5, 10, 5}, {10, 12, 2}};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(grid.first_of_row(row), expected[row][0]) << row;
        EXPECT_EQ(grid.end_of_row(row), expected[row][1]) << row;
        EXPECT_EQ(grid.entries_in_row(row), expected[row][2]) << row;
    }
    // Row 3 lies past the list, so it can hold no entry.
    EXPECT_LE(grid.entries_in_row(3), 0);
}

TEST(SpinGrid, LastRowAndClamp) {
    struct row_case {
        int columns, count, last_row, clamp_of_minus_one, clamp_of_99;
    };
    // last_row is (count - 1) / columns when there are columns, e.g. 11 / 5 = 2 and 9 / 5 = 1, and
    // clamp_row pins a row to [0, last_row]. With 0 or negative columns, clamp_row returns the row
    // it was given.
    const row_case cases[] = {
        {5, 12, 2, 0, 2}, {5, 10, 1, 0, 1}, {36, 36, 0, 0, 0}, {1, 3, 2, 0, 2},
        {5, 0, 0, 0, 0},     // an empty list has row 0 only
        {0, 12, 0, -1, 99},  // without columns the row is left alone
        {-3, 12, 0, -1, 99},
    };
    for (const row_case& c : cases) {
        const spin_grid grid(c.columns, c.count);
        EXPECT_EQ(grid.last_row(), c.last_row) << c.columns << " / " << c.count;
        EXPECT_EQ(grid.clamp_row(-1), c.clamp_of_minus_one) << c.columns << " / " << c.count;
        EXPECT_EQ(grid.clamp_row(99), c.clamp_of_99) << c.columns << " / " << c.count;
    }
}

TEST(SpinGrid, RowButtonsMoveOneRowWithinTheList) {
    const spin_grid grid(5, 12);
    // row_up moves to the next row and stops at last_row; row_down moves back and stops at 0. Rows
    // out of range, such as 7, -4 and 9, land inside [0, 2].
    EXPECT_EQ(grid.row_up(0), 1);
    EXPECT_EQ(grid.row_up(2), 2);
    EXPECT_EQ(grid.row_up(7), 2);
    EXPECT_EQ(grid.row_down(2), 1);
    EXPECT_EQ(grid.row_down(0), 0);
    EXPECT_EQ(grid.row_down(-4), 0);
    EXPECT_EQ(grid.row_down(9), 2);
    const spin_grid no_columns(0, 12);
    EXPECT_EQ(no_columns.row_up(1), 1);
    EXPECT_EQ(no_columns.row_down(1), 1);
    // Columns from a field can be huge: no overflow.
    EXPECT_EQ(spin_grid(INT_MAX, 12).row_up(0), 0);
    EXPECT_EQ(spin_grid(5, 12).row_up(INT_MAX), 2);
}

TEST(SpinGrid, RowFieldTakesOneBasedNumbers) {
    const spin_grid grid(5, 12);  // three rows
    // The field is one-based: "1" is row 0, and numbers past the last row or below 1 are clamped.
    // Text that is not an integer returns the current row given as the second argument, here 1,
    // unlike field_number, which reads it as 0.
    const std::pair<const char*, int> cases[] = {{"1", 0}, {"2", 1}, {"3", 2}, {"99", 2}, {"0", 0},
                                                 {"-5", 0}, {"abc", 1}, {"", 1}, {"2.5", 1}};
    for (const auto& [text, row] : cases)
        EXPECT_EQ(grid.row_from_field(QString::fromUtf8(text), 1), row) << text;
    // Without columns, the field leaves the current row alone.
    EXPECT_EQ(spin_grid(0, 12).row_from_field("3", 1), 1);
}

TEST(SpinGrid, ArrowKeysWrapWithinTheRow) {
    const spin_grid grid(5, 12);
    // The last row holds two images.
    EXPECT_EQ(grid.next_column(1, 2), 0);
    EXPECT_EQ(grid.next_column(0, 2), 1);
    EXPECT_EQ(grid.previous_column(0, 2), 1);
    EXPECT_EQ(grid.previous_column(1, 2), 0);
    // Column 3 was selected in a full row; on the short row Right starts again at 0.
    EXPECT_EQ(grid.next_column(3, 2), 0);
    // No selection (-1) or a column past the row's end: Right gives 0, and Left from -1 gives the
    // last column of a full row, 4.
    EXPECT_EQ(grid.next_column(4, 0), 0);
    EXPECT_EQ(grid.next_column(-1, 0), 0);
    EXPECT_EQ(grid.previous_column(-1, 0), 4);
    // An empty list: Left selects nothing.
    EXPECT_EQ(spin_grid(5, 0).previous_column(-1, 0), -1);
    // On an empty list, Left from a selected column still steps back by one. Without columns, the
    // column stays as it is.
    EXPECT_EQ(spin_grid(5, 0).previous_column(3, 0), 2);
    EXPECT_EQ(spin_grid(0, 12).next_column(2, 0), 2);
}

TEST(SpinGrid, RowButtonsShowTheRowTheyLeadTo) {
    using state = spin_grid::button_state;
    const spin_grid grid(5, 12);
    // A button shows the one-based number of the row it leads to: up from row 1 leads to row 2,
    // shown as 3. Down from row 2 leads to row 1, shown as 2. Buttons that lead nowhere are
    // disabled, and with no columns they stay unchanged.
    const auto top = grid.up_button(2);
    EXPECT_EQ(top.kind, state::disabled);
    const auto middle_up = grid.up_button(1);
    EXPECT_EQ(middle_up.kind, state::enabled);
    EXPECT_EQ(middle_up.row_number, 3);
    const auto last_down = grid.down_button(2);
    EXPECT_EQ(last_down.kind, state::enabled);
    EXPECT_EQ(last_down.row_number, 2);
    EXPECT_EQ(grid.down_button(0).kind, state::disabled);
    EXPECT_EQ(spin_grid(0, 12).up_button(0).kind, state::unchanged);
    EXPECT_EQ(spin_grid(5, 3).up_button(0).kind, state::disabled);
}

TEST(ImageCountMismatch, ShowsWhileLoadedImagesHaveNoGridOfTheirNumber) {
    struct mismatch_case {
        int columns, rows, count;
        bool shown;
    };
    // Shown when images are loaded and columns x rows is not their count. 100000 x 100000 = 10^10
    // exceeds int and must not wrap into a match.
    const mismatch_case cases[] = {
        {36, 1, 36, false}, {36, 2, 36, true}, {5, 3, 12, true}, {36, 1, 0, false}, {0, 0, 0, false},
        // Counts that make no grid (0, letters read as 0, negatives) while images are loaded.
        {0, 1, 36, true}, {36, 0, 36, true}, {-6, -6, 36, true}, {-1, -1, 1, true},
        {100000, 100000, 36, true},  // no overflow into a match
    };
    for (const mismatch_case& c : cases)
        EXPECT_EQ(image_count_mismatch(c.columns, c.rows, c.count), c.shown)
            << c.columns << " x " << c.rows << " for " << c.count;
}

TEST(StripColumns, ACountThatGivesNoColumnShowsAllImagesInOneRow) {
    // A positive column count is kept. 0 or a negative count yields the image count, so all images
    // go in one row; with no images, 7 stays 7.
    const int cases[][3] = {{5, 12, 5}, {1, 12, 1}, {0, 12, 12}, {-4, 12, 12}, {0, 0, 0}, {7, 0, 7}};
    for (const auto& c : cases)
        EXPECT_EQ(strip_columns(c[0], c[1]), c[2]) << c[0] << " / " << c[1];
    // All in one row: row moves stay in row 0, the arrow keys walk the whole list.
    const spin_grid one_row(strip_columns(0, 12), 12);
    EXPECT_EQ(one_row.last_row(), 0);
    EXPECT_EQ(one_row.entries_in_row(0), 12);
    // Left from column 0 wraps to the last of the 12 images.
    EXPECT_EQ(one_row.previous_column(0, 0), 11);
}

TEST(FieldNumber, TextThatIsNoIntegerIsZero) {
    // Surrounding spaces are allowed, but a decimal, letters or empty text read as 0.
    EXPECT_EQ(field_number("12"), 12);
    EXPECT_EQ(field_number(" 7 "), 7);
    EXPECT_EQ(field_number("-3"), -3);
    EXPECT_EQ(field_number("abc"), 0);
    EXPECT_EQ(field_number("1.5"), 0);
    EXPECT_EQ(field_number(""), 0);
}

}  // namespace
