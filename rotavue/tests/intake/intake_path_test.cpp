// classify_intake_path and the folder name: what a handed-over path means.
#include "intake/folder_name.h"
#include "intake/intake_path.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// One expected classification: the path handed over, the kind it must yield, and the export
// folder, which is empty in every case except an export_dir_marker.
struct marker_case {
    const char* path;
    intake_kind kind;
    const char* export_folder;
};

TEST(IntakePath, MarkersAreKnownByNameAlone) {
    // The base name decides which marker a path is. export is accepted in any case, while reset is
    // accepted only as lower-case 'reset' (the suffix itself may be in any case). Any other base
    // name with the auto-exec suffix is ignored. A marker suffix that is not at the end of the
    // name gives a plain file.
    const marker_case cases[] = {
        {"/x/export.qv-auto-exec", intake_kind::export_marker, ""},
        {"/x/export.QV-AUTO-EXEC", intake_kind::export_marker, ""},
        {"/x/Export.qv-auto-exec", intake_kind::export_marker, ""},
        {"/x/reset.QV-auto-exec", intake_kind::reset_marker, ""},
        {"/x/Reset.qv-auto-exec", intake_kind::ignored_marker, ""},
        {"/x/other.qv-auto-exec", intake_kind::ignored_marker, ""},
        {"/data/out/spin7.qv-export-dir", intake_kind::export_dir_marker, "/data/out/spin7"},
        {"/data/out/spin7.QV-Export-Dir", intake_kind::export_dir_marker, "/data/out/spin7"},
        // The base name ends at the first '.'.
        {"/data/out/spin.v2.qv-export-dir", intake_kind::export_dir_marker, "/data/out/spin"},
        {"/x/photo.jpg", intake_kind::file, ""},
        {"/x/notes.txt", intake_kind::file, ""},
        {"/x/export.qv-auto-exec.jpg", intake_kind::file, ""},
        {"/x/no_suffix", intake_kind::file, ""},
    };
    for (const marker_case& c : cases) {
        const intake_path result = classify_intake_path(QString::fromUtf8(c.path));
        EXPECT_EQ(result.kind, c.kind) << c.path;
        EXPECT_EQ(result.export_folder, QString::fromUtf8(c.export_folder)) << c.path;
    }
}

// Each refused name is not one plain folder name: it is only dots, holds backslashes, or holds a
// control character such as a line break, a tab or U+0085. Such a marker yields refused_export_dir
// and no folder.
TEST(IntakePath, ExportFolderNamesMustBeOneFolderName) {
    for (const QString& path : {QStringLiteral("/out/.qv-export-dir"), QStringLiteral("/out/..qv-export-dir"),
                               QStringLiteral("/out/...qv-export-dir"), QStringLiteral("/out/a\\..\\b.qv-export-dir"),
                               QStringLiteral("/out/line\nbreak.qv-export-dir"),
                               QStringLiteral("/out/tab\tname.qv-export-dir"), QString::fromUtf8("/out/c1\u0085.qv-export-dir")}) {
        const intake_path result = classify_intake_path(path);
        EXPECT_EQ(result.kind, intake_kind::refused_export_dir) << path.toStdString();
        EXPECT_TRUE(result.export_folder.isEmpty()) << path.toStdString();
    }
    // Spaces and letters beyond ASCII are accepted and come back unchanged.
    EXPECT_EQ(classify_intake_path(QString::fromUtf8("/out/Drehteller ölig.qv-export-dir")).export_folder,
              QString::fromUtf8("/out/Drehteller ölig"));
}

TEST(IntakePath, AMarkerRelativeToTheWorkingFolderGivesAnAbsoluteExportFolder) {
    // With no folder part, the export folder is built on the working folder current at the time of
    // the call.
    const intake_path result = classify_intake_path(QStringLiteral("spin.qv-export-dir"));
    EXPECT_EQ(result.kind, intake_kind::export_dir_marker);
    EXPECT_EQ(result.export_folder, QDir::currentPath() + "/spin");
}

TEST(IntakePath, AnExistingFolderIsScannedWhateverItsName) {
    // Real folders are created so the classification can see that they exist.
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // A folder whose name carries a marker suffix is still scanned as a folder, so existence on
    // disk wins over the name.
    for (const char* name : {"plain", "export.qv-auto-exec", "out.qv-export-dir"}) {
        ASSERT_TRUE(QDir(root.path()).mkdir(name));
        EXPECT_EQ(classify_intake_path(root.filePath(name)).kind, intake_kind::folder) << name;
    }
    // An empty path is neither a marker nor a folder and falls back to file.
    EXPECT_EQ(classify_intake_path(QString()).kind, intake_kind::file);
}

TEST(FolderName, IsTheLastFolderOfTheFirstImage) {
    // Backslashes count as separators too. A name with no separator comes back whole, and a file
    // directly under the root gives an empty name.
    const std::pair<const char*, const char*> cases[] = {
        {"/Users/a/photos/turntable/img_01.jpg", "turntable"},
        {"C:\\shots\\chair\\01.jpg", "chair"},
        {"relative/stool/01.jpg", "stool"},
        {"stool/01.jpg", "stool"},
        {"img.jpg", "img.jpg"},  // no folder at all: the text as it is
        {"/img.jpg", ""},
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ(folder_name_of_image(QString::fromUtf8(path)), QString::fromUtf8(name)) << path;
}

}  // namespace
