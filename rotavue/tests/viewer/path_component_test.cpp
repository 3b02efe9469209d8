/*
 * Tests viewer::is_path_component on both std::string and QString input against one list of names
 * it must refuse and one it must take. It also checks that viewer::write_viewer_files throws
 * std::invalid_argument for every refused export name, with library mode and the example page both
 * off and both on. Afterwards the temporary root must hold only the empty export folder it started
 * with.
 */
#include "sample_export.h"
#include "viewer/path_component.h"
#include "viewer/viewer_code.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <stdexcept>
#include <string>

namespace {

using namespace std::string_literals;

// Names that would leave the folder, name the folder itself, or hold what no file name should.
const std::string refused_names[] = {
    "", ".", "..", "../x", "x/..", "/abs", "a/b", "a\\b", "..\\x", "a\nb", "a\rb", "a\tb", "a\x7f" "b",
    "a\0b"s, "\xc2\x85" "next line", "a\xc2\x9f" "b",
};

TEST(PathComponent, RefusesWhatIsNotOneName) {
    for (const std::string& name : refused_names) {
        EXPECT_FALSE(viewer::is_path_component(name)) << "'" << name << "'";
        // The length is passed explicitly so the NUL inside "a\0b" reaches the QString instead of
        // ending it early.
        EXPECT_FALSE(viewer::is_path_component(QString::fromUtf8(name.data(), int(name.size())))) << "'" << name << "'";
    }
}

TEST(PathComponent, TakesOrdinaryNames) {
    // Only the exact names "." and ".." are refused among dotted names: repeated dots, inner dots,
    // percent escapes, a trailing colon, quotes, angle brackets and non-ASCII letters all pass. So
    // does a no-break space, unlike the C1 controls in the refused list.
    for (const std::string name : {"ring", "...", "a..b", ".hidden", "two words", "it's \"odd\" <b>x", "Pr\xc3\xbc" "fung",
                                   "\xc2\xa0nbsp", "x%2e%2e", "C:"}) {
        EXPECT_TRUE(viewer::is_path_component(name)) << "'" << name << "'";
        EXPECT_TRUE(viewer::is_path_component(QString::fromStdString(name))) << "'" << name << "'";
    }
}

// The viewer refuses such a name before it touches any file, inside its folder or beside it.
TEST(PathComponent, TheViewerWritesNothingForARefusedName) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString export_folder = root.filePath("export/");
    ASSERT_TRUE(QDir().mkpath(export_folder));
    for (const std::string& name : refused_names) {
        for (const bool library : {false, true}) {
            viewer::export_values v = sample_export();
            v.export_name = name;
            // Library mode with an example page writes two files, so both settings are tried to
            // show that the name is refused before either file is written.
            v.library_mode = v.example_page = library;
            EXPECT_THROW(viewer::write_viewer_files(export_folder, v), std::invalid_argument) << "'" << name << "'";
        }
    }
    // Hidden entries are included, so a dot file written by mistake would also fail the checks.
    EXPECT_EQ(QDir(root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"export"});
    EXPECT_TRUE(QDir(export_folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

}  // namespace
