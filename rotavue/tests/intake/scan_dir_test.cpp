// scan_dir: which files a folder gives, in which order.
#include "intake/scan_dir.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Gives each test a fresh temporary root. touch creates empty files together with any missing
// parent folders, and scanned reports a scan relative to that root.
class ScanDir : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(root.isValid()); }

    QString path(const QString& relative) const { return root.filePath(relative); }

    void touch(const QString& relative) {
        // The parent folders are made first, because opening a file for writing does not create
        // missing folders.
        QDir().mkpath(QFileInfo(path(relative)).absolutePath());
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << relative.toStdString();
    }

    // The scan's results relative to the root, for readable expectations.
    QStringList scanned(const QString& folder, bool recursive = true) const {
        QStringList relative;
        // Every result must be absolute; this is checked while converting, so tests that compare
        // relative names still catch a relative result.
        for (const QString& found : scan_dir(folder, recursive)) {
            EXPECT_TRUE(QFileInfo(found).isAbsolute()) << found.toStdString();
            relative += QDir(root.path()).relativeFilePath(found);
        }
        return relative;
    }

    QTemporaryDir root;
};

TEST_F(ScanDir, TakesTheSixPatternsInAnyCaseAndNothingElse) {
    // Only jpg, jpeg, png, tif, tiff and bmp are taken. A pattern that is only part of the name
    // (i.jpg.txt), a name that is just 'jpg', gif and DNG are all left out.
    for (const char* name : {"a.JPG", "b.Png", "c.jpeg", "d.TIF", "e.tiff", "f.bmp", "g.txt", "h.gif", "i.jpg.txt",
                             "jpg", "k.DNG"})
        touch(name);
    EXPECT_EQ(scanned(root.path()), QStringList({"a.JPG", "b.Png", "c.jpeg", "d.TIF", "e.tiff", "f.bmp"}));
}

TEST_F(ScanDir, NamesComeInNaturalOrderIgnoringCase) {
    // Numbers compare by value and case is ignored: IMG1, then img1a, img2 and img10, and 'shot 9'
    // before 'Shot 10'.
    for (const char* name : {"img10.jpg", "img2.jpg", "IMG1.jpg", "img1a.jpg", "shot 9.png", "Shot 10.png"})
        touch(name);
    EXPECT_EQ(scanned(root.path()),
              QStringList({"IMG1.jpg", "img1a.jpg", "img2.jpg", "img10.jpg", "shot 9.png", "Shot 10.png"}));
}

TEST_F(ScanDir, SubfoldersStandInlineWhereTheirNameFallsIgnoringCase) {
    // A subfolder's contents appear where the folder's name sorts among the files, so c/ falls
    // between B.jpg and K/. K's own files and its deeper folder are ordered the same way. A folder
    // with no images contributes nothing.
    for (const char* name : {"B.jpg", "a.jpg", "m.jpg", "K/z.jpg", "K/b.jpg", "K/deeper/x.jpg", "c/y.png",
                             "empty.folder/readme.txt"})
        touch(name);
    EXPECT_EQ(scanned(root.path()),
              QStringList({"a.jpg", "B.jpg", "c/y.png", "K/b.jpg", "K/deeper/x.jpg", "K/z.jpg", "m.jpg"}));
    // Without recursion, subfolders are left out entirely.
    EXPECT_EQ(scanned(root.path(), false), QStringList({"a.jpg", "B.jpg", "m.jpg"}));
    // Scanning a subfolder still yields full paths, shown here relative to the root.
    EXPECT_EQ(scanned(path("K")), QStringList({"K/b.jpg", "K/deeper/x.jpg", "K/z.jpg"}));
}

TEST_F(ScanDir, SkipsHiddenEntriesLinksAndPipes) {
    for (const char* name : {"shown.jpg", ".hidden.jpg", ".hidden_folder/inner.jpg", "target/t.jpg"})
        touch(name);
    // Symbolic links are made to a file and to a folder. The target folder is scanned through its
    // real path only, and neither link appears.
    ASSERT_TRUE(QFile::link(path("shown.jpg"), path("link.jpg")));
    ASSERT_TRUE(QFile::link(path("target"), path("linked_folder")));
    // A pipe named like a photograph would block whoever opened it.
    ASSERT_EQ(mkfifo(path("pipe.jpg").toLocal8Bit().constData(), 0600), 0);
    EXPECT_EQ(scanned(root.path()), QStringList({"shown.jpg", "target/t.jpg"}));
}

TEST_F(ScanDir, SkipsUnreadableFiles) {
    // Root can read a file that lacks read permission, so the check would prove nothing.
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    touch("open.jpg");
    touch("closed.jpg");
    // Write-only for the owner: the file exists but cannot be read.
    ASSERT_TRUE(QFile::setPermissions(path("closed.jpg"), QFileDevice::WriteOwner));
    EXPECT_EQ(scanned(root.path()), QStringList({"open.jpg"}));
}

TEST_F(ScanDir, APathThatIsNoFolderGivesNothing) {
    touch("photo.jpg");
    // A file, a missing path and an empty path each give an empty list rather than an error.
    EXPECT_TRUE(scan_dir(path("photo.jpg"), true).isEmpty());
    EXPECT_TRUE(scan_dir(path("missing"), true).isEmpty());
    EXPECT_TRUE(scan_dir(QString(), true).isEmpty());
}

}  // namespace
