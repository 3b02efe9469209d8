/*
 * Checks that add_icon_entries adds the images of a chosen folder, subfolders included, and adds a
 * file named on its own whatever its suffix. A path already in the set is never added again, and
 * the return value counts only new entries. icon_list gives the set back in case-sensitive sorted
 * order, and icon_set_from builds the same set from a list with repeats.
 */
#include "hotspots/icon_set.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace hotspots;

namespace {

void touch(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write("x");
}

}  // namespace

TEST(IconSet, FoldersAddTheirImagesOnceInSortedOrder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkdir("more");
    for (const char* name : {"star.png", "Arrow.png", "more/pin.png", "dot.jpg", "notes.txt"})
        touch(dir.filePath(name));
    const QString single = dir.filePath("notes.txt");

    icon_set icons;
    // Four images are found: star, Arrow, more/pin and dot. The folder scan leaves notes.txt out
    // because it is not an image.
    EXPECT_EQ(add_icon_entries(icons, {dir.path()}), 4);
    // Both paths are already present, so nothing new is counted.
    EXPECT_EQ(add_icon_entries(icons, {dir.path(), dir.filePath("star.png")}), 0);
    EXPECT_EQ(add_icon_entries(icons, {single, QString()}), 1);  // a file chosen by name is taken as it is

    const QStringList expected{dir.filePath("Arrow.png"), dir.filePath("dot.jpg"), dir.filePath("more/pin.png"),
                               dir.filePath("notes.txt"), dir.filePath("star.png")};
    EXPECT_EQ(icon_list(icons), expected);  // case-sensitive order: 'A' before 'd'
    EXPECT_EQ(icon_set_from(expected + expected), icons);
}
