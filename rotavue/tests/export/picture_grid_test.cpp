// The pictures of an export's grid among a folder's file names: the export's names by row and
// column from 0_0 with their full_ twins, and nothing else of the same shape.
#include "export/picture_grid.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <string>

namespace {

// Duplicated names collapse, so comparisons ignore both order and repeats.
QSet<QString> set_of(const QStringList& names) {
    return QSet<QString>(names.begin(), names.end());
}

// Sorting and joining turn a set into one string, so a mismatch prints as two readable lists.
std::string sorted(const QSet<QString>& names) {
    QStringList list = names.values();
    list.sort();
    return list.join(' ').toStdString();
}

// Together the cases set the rules. A grid needs 0_0. Rows must follow on from 0 without a gap.
// Either every preview has its full_ twin or none has. A lone full_ picture counts for nothing.
// Each suffix forms its own grid. Names with padded digits, another case or another suffix are not
// grid names.
TEST(PictureGrid, TakesTheExportsNamesAndLeavesTheRest) {
    const struct {
        const char* folder;
        QStringList files;
        QStringList grid;
    } cases[] = {
        {"two rows of two, with the user's photographs",
         {"0_0.jpg", "0_1.jpg", "1_0.jpg", "1_1.jpg", "full_0_0.jpg", "full_0_1.jpg", "full_1_0.jpg", "full_1_1.jpg",
          "IMG_0001.jpg", "20240315_142201.jpg", "notes.txt"},
         {"0_0.jpg", "0_1.jpg", "1_0.jpg", "1_1.jpg", "full_0_0.jpg", "full_0_1.jpg", "full_1_0.jpg", "full_1_1.jpg"}},
        {"more photographs than the grid: a last row in part",
         {"0_0.png", "0_1.png", "0_2.png", "1_0.png", "full_0_0.png", "full_0_1.png", "full_0_2.png", "full_1_0.png"},
         {"0_0.png", "0_1.png", "0_2.png", "1_0.png", "full_0_0.png", "full_0_1.png", "full_0_2.png", "full_1_0.png"}},
        {"copied under the preview names alone, as older exports did",
         {"0_0.jpg", "0_1.jpg", "0_2.jpg"},
         {"0_0.jpg", "0_1.jpg", "0_2.jpg"}},
        {"a row past a gap and names of other shapes are not the grid's",
         {"0_0.jpg", "0_1.jpg", "2_0.jpg", "00_1.jpg", "0_1.JPG", "0_1.jpeg", "full_0_0.jpg", "full_0_1.jpg", "full_2_0.jpg"},
         {"0_0.jpg", "0_1.jpg", "full_0_0.jpg", "full_0_1.jpg"}},
        {"a grid in each suffix", {"0_0.jpg", "0_0.png"}, {"0_0.jpg", "0_0.png"}},
        {"no 0_0: phone photographs", {"20240315_142201.jpg", "20240315_142305.jpg", "0_1.jpg"}, {}},
        {"some pictures with their twins, some without", {"0_0.jpg", "0_1.jpg", "full_0_0.jpg"}, {}},
        {"a full-size picture without its preview", {"full_0_0.jpg"}, {}},
    };
    for (const auto& folder : cases) {
        SCOPED_TRACE(folder.folder);
        // Both sides go through set_of, so the order of a case's lists does not matter.
        EXPECT_EQ(sorted(spin_export::export_grid_pictures(set_of(folder.files))), sorted(set_of(folder.grid)));
    }
}

}  // namespace
