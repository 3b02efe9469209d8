/*
 * Tests the viewer generator from end to end: the parsed template resource and its placeholders,
 * the numbers filled in, the HTML fragment and library forms, how outside values are escaped,
 * which values are refused, the files written to disk and the example page. Where node starts
 * (NODE_PROGRAM may name it), generated scripts get a syntax check with --check. Where
 * VIEWER_CHECK_SCRIPT names the template check, that script runs on generated sources and on a
 * table of small templates. The helpers count substrings, write temporary files and cut the script
 * out of a fragment.
 */
#include "sample_export.h"
#include "viewer/js_obfuscator.h"
#include "viewer/viewer_code.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <limits>
#include <set>
#include <string>

namespace {

using viewer::export_values;

export_values typical() {
    return sample_export();
}

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Runs node with the arguments; skips the test where node is missing.
struct node_result {
    bool ran = false;
    int exit_code = -1;
    std::string output;
};

// Output and errors are merged into one stream. If the process does not start within 10 s, ran
// stays false so callers can skip. After the 60 s wait the exit code and output are read whether
// or not the process has finished.
node_result run_node(const QStringList& arguments) {
    const QByteArray configured = qgetenv("NODE_PROGRAM");
    QProcess node;
    node.setProcessChannelMode(QProcess::MergedChannels);
    node.start(configured.isEmpty() ? QStringLiteral("node") : QString::fromLocal8Bit(configured), arguments);
    node_result result;
    if (!node.waitForStarted(10000))
        return result;
    node.waitForFinished(60000);
    result.ran = true;
    result.exit_code = node.exitCode();
    result.output = node.readAll().toStdString();
    return result;
}

// Records a failure rather than stopping when the file cannot be opened, and returns the path
// either way. The QFile closes when it goes out of scope.
QString write_temporary(const QTemporaryDir& folder, const QString& name, const std::string& text) {
    const QString path = folder.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.data(), static_cast<qint64>(text.size()));
    return path;
}

// The script of an HTML fragment, or the whole library.
std::string script_of(const std::string& viewer_file, bool library_mode) {
    if (library_mode)
        return viewer_file;
    // The fragment must hold both tags. The 8 skips "<script>", and the end is the last
    // "</script>", so the result is the text between them.
    const std::size_t start = viewer_file.find("<script>") + 8;
    return viewer_file.substr(start, viewer_file.rfind("</script>") - start);
}

TEST(ViewerTemplate, ResourceHoldsHammerTheMarkerAndThePlaceholdersOfTheNinetyPairs) {
    const text_template& prototype = viewer::template_prototype();
    const std::size_t marker = prototype.text.find("/*OBF*/");
    ASSERT_NE(marker, std::string::npos);
    // The parsed text must start with a newline and the Hammer.JS banner; rfind at position 0
    // tests for a prefix.
    EXPECT_EQ(prototype.text.rfind("\n/*! Hammer.JS", 0), 0u);
    EXPECT_EQ(count(prototype.text, "/*OBF*/"), 1u);
    EXPECT_EQ(prototype.text.find("sourceMappingURL"), std::string::npos);
    std::set<std::string> names;
    for (const auto& [name, position] : prototype.positions) {
        names.insert(name);
        EXPECT_GT(position, marker) << name << " stands in front of the marker";
    }
    EXPECT_GE(prototype.positions.count("qvrt_id"), 500u);
    EXPECT_EQ(names.size(), 81u);
    // Filling the 90 pairs spends every placeholder the template holds: none is left unfilled.
    const text_template filled = viewer::filled_template(prototype, typical());
    // The message reads begin() only when the check fails, that is when positions is not empty, so
    // it names a leftover placeholder.
    EXPECT_TRUE(filled.positions.empty()) << filled.positions.begin()->first;
    // The text before the marker is the same as in the prototype, byte for byte.
    EXPECT_EQ(filled.text.compare(0, marker, prototype.text, 0, marker), 0);
    // Every viewer name carries the export number; only the context menu's id is written without.
    EXPECT_EQ(count(filled.text, "qvrt"), count(filled.text, "qvrt12_") + count(filled.text, "qvrt_menu"));
}

TEST(ViewerCode, NumbersOfTheFill) {
    export_values v = typical();
    v.spin_speed = 24.0f;
    v.spin_rotate = true;
    const std::string filled = js_without_data_marks(viewer::filled_template(viewer::template_prototype(), v).text);
    EXPECT_TRUE(contains(filled, "qvrt12_active_image_v=1;")) << "starting row 2 of 2";
    // 20 is twice the ratio 3000 / 300 of image width to preview width.
    EXPECT_TRUE(contains(filled, "qvrt12_max_zoom=20;"));
    EXPECT_TRUE(contains(filled, "qvrt12_max_zoom=2/fit_scale;"));
    EXPECT_TRUE(contains(filled, "qvrt12_autoplay=true;"));
    EXPECT_TRUE(contains(filled, "qvrt12_as_permanent=1;"));
    // 41.666… is 1000 / 24 for spin_speed 24, written with every digit of the double; at speed 4
    // it becomes 250.
    EXPECT_TRUE(contains(filled, "setInterval(qvrt12_play_step,41.66666666666666429819088079966604709625244140625);"));
    EXPECT_TRUE(contains(filled, "qvrt12_prefix='ring/';"));

    v.spin_rotate = false;
    v.spin_once = true;
    v.spin_speed = 4.0f;
    v.double_zoom_in = false;
    v.image_width = 200;  // smaller than the preview box
    v.image_height = 100;
    const std::string other = viewer::filled_template(viewer::template_prototype(), v).text;
    EXPECT_TRUE(contains(other, "qvrt12_autoplay=false;"));
    EXPECT_TRUE(contains(other, "qvrt12_as_permanent=0;"));
    EXPECT_TRUE(contains(other, "qvrt12_max_zoom=1;"));
    EXPECT_TRUE(contains(other, "setInterval(qvrt12_play_step,250);"));
}

TEST(ViewerCode, HtmlFragmentAndLibrary) {
    export_values v = typical();
    // The fragment wraps the script in a div and a script element with CRLF line ends; its last 19
    // bytes are "</script>\r\n</div>\r\n".
    const std::string fragment = js_without_data_marks(viewer::viewer_source(viewer::template_prototype(), v));
    EXPECT_EQ(fragment.rfind("<div>\r\n<script>\r\n\n/*! Hammer.JS", 0), 0u);
    EXPECT_TRUE(contains(fragment, "var script_tag=document.currentScript;"));
    EXPECT_TRUE(contains(fragment, "var viewer_init=qv_rotavue_init;"));
    EXPECT_TRUE(contains(fragment, "viewer_init(target_tag,\"\");"));
    EXPECT_EQ(fragment.substr(fragment.size() - 19), "</script>\r\n</div>\r\n");
    EXPECT_EQ(viewer::viewer_file_name(v), "ring.html");

    // In central mode the export name goes to the init call percent-encoded, so the blank becomes
    // %20.
    v.central_mode = true;
    v.export_name = "ring 2";
    EXPECT_TRUE(contains(js_without_data_marks(viewer::viewer_source(viewer::template_prototype(), v)),
                         "viewer_init(target_tag,\"ring%202\");"));

    // The library is the bare script, with no wrapper and no load listener, and its file name
    // changes from .html to .js.
    v.library_mode = true;
    const std::string library = viewer::viewer_source(viewer::template_prototype(), v);
    EXPECT_EQ(library.rfind("\n/*! Hammer.JS", 0), 0u);
    EXPECT_FALSE(contains(library, "<script>"));
    EXPECT_FALSE(contains(library, "addEventListener('load'"));
    EXPECT_EQ(viewer::viewer_file_name(v), "ring 2.js");
}

TEST(ViewerCode, ValuesFromOutsideStayData) {
    export_values v = typical();
    v.export_name = "var qvrt1_x";
    v.images_prefix = "</script><script>var i=1;//'\"\\\n/";
    v.icon_prefix = "qvrt9_icons/";
    v.icon_urls["left.png"] = "a\");}</style><b>";
    v.central_mode = true;
    const std::string file = viewer::viewer_file_text(viewer::template_prototype(), v);
    // The only script element ends where the wrapper ends it; nothing of the prefix's markup is left.
    EXPECT_EQ(count(file, "</script>"), 1u);
    EXPECT_EQ(count(file, "</style>"), 1u);
    // The images prefix appears as one single-quoted string with "<" as \x3C and the quotes,
    // backslash and newline escaped.
    EXPECT_TRUE(contains(file, "'\\x3C/script>\\x3Cscript>var i=1;//\\'\\\"\\\\\\n/'")) << "prefix renamed or broken";
    // The icon prefix keeps its qvrt9_ text inside the alert message.
    EXPECT_TRUE(contains(file, "alert('Error: qvrt9_icons/hammer.min.js"));
    EXPECT_TRUE(contains(file, "=qv_rotavue_init;"));  // the listener's own names are renamed...
    EXPECT_TRUE(contains(file, ",\"var%20qvrt1_x\");"));  // ...the folder is not
    // No data mark reaches the written file.
    EXPECT_EQ(file.find('\x01'), std::string::npos);
    EXPECT_EQ(file.find('\x02'), std::string::npos);
}

TEST(ViewerCode, InvalidValuesAreRefused) {
    export_values v = typical();
    v.entered_preview_height = 0;
    EXPECT_THROW(viewer::viewer_source(viewer::template_prototype(), v), std::invalid_argument);
    v = typical();
    v.columns = 0;
    EXPECT_THROW(viewer::viewer_source(viewer::template_prototype(), v), std::invalid_argument);
    v = typical();
    // A suffix holding a quote and code is refused rather than escaped.
    v.image_suffix = "jpg';alert(1);'";
    EXPECT_THROW(viewer::viewer_source(viewer::template_prototype(), v), std::invalid_argument);
    // Numbers the script could not read, and a start outside the grid.
    const auto refused = [](void (*change)(export_values&)) {
        export_values changed = typical();
        change(changed);
        return [&] {
            try {
                viewer::viewer_source(viewer::template_prototype(), changed);
            } catch (const std::invalid_argument&) {
                return true;
            }
            return false;
        }();
    };
    EXPECT_TRUE(refused([](export_values& c) { c.spin_speed = 0.0f; }));
    EXPECT_TRUE(refused([](export_values& c) { c.spin_speed = std::numeric_limits<float>::quiet_NaN(); }));
    EXPECT_TRUE(refused([](export_values& c) { c.spin_delay = std::numeric_limits<float>::infinity(); }));
    EXPECT_TRUE(refused([](export_values& c) { c.spin_delay = 1e38f; }));  // 1e41 ms is no float
    EXPECT_TRUE(refused([](export_values& c) { c.spin_delay = -0.5f; }));
    EXPECT_TRUE(refused([](export_values& c) { c.start_column = 37; }));
    EXPECT_TRUE(refused([](export_values& c) { c.start_row = 0; }));
    // The edges stay allowed: column 36 of 36, a zero delay and a speed of 0.1.
    EXPECT_FALSE(refused([](export_values& c) { c.start_column = 36; c.spin_delay = 0.0f; c.spin_speed = 0.1f; }));
}

// Every combination of modes and options gives a script that parses and that the template check
// passes before the obfuscator.
TEST(ViewerCode, GeneratedViewersParseAndPassTheTemplateCheck) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QByteArray check_script = qgetenv("VIEWER_CHECK_SCRIPT");
    int index = 0;
    for (const bool library : {false, true}) {
        for (const bool central : {false, true}) {
            for (const bool everything : {false, true}) {
                export_values v = typical();
                v.library_mode = library;
                v.central_mode = central;
                v.zoom = v.up_down = v.show_play = v.show_left_right = v.show_fullscreen = v.show_drag_to_spin = everything;
                // rows and start_row move together, 2 with every control on and 1 otherwise, so
                // the start stays inside the grid.
                v.rows = v.start_row = everything ? 2 : 1;
                v.size_type = everything ? 3 : 0;
                // All eight combinations use a prefix with both quotes and a closing script tag,
                // so the syntax check also covers its escaping.
                v.images_prefix = "it's \"odd\" </script>/";
                const std::string file = viewer::viewer_file_text(viewer::template_prototype(), v);
                // Only the script part is checked: a fragment's markup is cut away, while a
                // library file is checked whole.
                const QString script = write_temporary(folder, QStringLiteral("viewer%1.js").arg(index), script_of(file, library));
                const node_result syntax = run_node({QStringLiteral("--check"), script});
                // GTEST_SKIP returns from the test, so a missing node skips the first combination
                // and all the later ones.
                if (!syntax.ran)
                    GTEST_SKIP() << "node is not available";
                EXPECT_EQ(syntax.exit_code, 0) << "library " << library << " central " << central << ": " << syntax.output;
                if (!check_script.isEmpty()) {
                    const QString source = write_temporary(folder, QStringLiteral("source%1.js").arg(index),
                                                           viewer::viewer_source(viewer::template_prototype(), v));
                    const node_result checked = run_node({QString::fromLocal8Bit(check_script), QStringLiteral("--generated"), source});
                    EXPECT_EQ(checked.exit_code, 0) << checked.output;
                }
                ++index;
            }
        }
    }
}

TEST(ViewerCode, WritesTheViewerAndTheExamplePageWhenDue) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString root = folder.path() + "/";
    export_values v = typical();
    v.library_mode = true;
    v.example_page = true;
    // Library mode with example_page writes ring.js and ring.html into root and reports an empty
    // error.
    const viewer::written_viewer written = viewer::write_viewer_files(root, v);
    EXPECT_TRUE(written.error.isEmpty()) << written.error.toStdString();
    EXPECT_EQ(written.viewer_path, root + "ring.js");
    EXPECT_EQ(written.example_path, root + "ring.html");
    QFile page(written.example_path);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const std::string text = page.readAll().toStdString();
    // The page's markup is pinned by its start, two inner lines and its last 8 bytes.
    EXPECT_EQ(text.rfind("<div id=\"target\">\r\n  <script src=\"ring.js\"></script>\r\n  <script>\r\n", 0), 0u);
    EXPECT_TRUE(contains(text, "    var qv_image_folder;\r\n"));
    EXPECT_TRUE(contains(text, "      qv_rotavue_init(\"target\",qv_image_folder);\r\n"));
    EXPECT_EQ(text.substr(text.size() - 8), "</div>\r\n");

    // Without example_page, example_path stays empty and no page file appears.
    v.example_page = false;
    v.export_name = "plain";
    EXPECT_TRUE(viewer::write_viewer_files(root, v).example_path.isEmpty());
    EXPECT_FALSE(QFile::exists(root + "plain.html"));

    // A folder that does not exist gives no exception but an error text naming the viewer path,
    // followed by " (" and a reason.
    const viewer::written_viewer failed = viewer::write_viewer_files(root + "missing/folder/", v);
    EXPECT_TRUE(failed.error.startsWith("Can't write output file: " + root + "missing/folder/plain.js ("))
        << failed.error.toStdString();
}

TEST(ViewerCode, ExamplePageEncodesTheScriptAddress) {
    export_values v = typical();
    // A double quote, a blank and # in the name become %22, %20 and %23 in the script address.
    v.export_name = "a\"b c#";
    const std::string page = viewer::example_page_text(v);
    EXPECT_TRUE(contains(page, "<script src=\"a%22b%20c%23.js\"></script>"));
    // The folder check resolves the requests with the images prefix, which stays a string.
    v.images_prefix = "it's \"odd\" </script>/";
    // Inside the double-quoted string the apostrophe and the double quotes get backslashes and "<"
    // becomes \x3C.
    EXPECT_TRUE(contains(viewer::example_page_text(v), "var prefix=\"it\\'s \\\"odd\\\" \\x3C/script>/\"+folder;\r\n"));
}

}  // namespace

namespace {

// The build-time check of the template: what it must reject, and what it lets pass.
TEST(TemplateCheck, RejectsWhatTheObfuscatorCannotTake) {
    // Runs only where VIEWER_CHECK_SCRIPT names the check script, and skips as well if node cannot
    // be started.
    const QByteArray check_script = qgetenv("VIEWER_CHECK_SCRIPT");
    if (check_script.isEmpty())
        GTEST_SKIP() << "VIEWER_CHECK_SCRIPT is not set";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    struct check_case {
        const char* text;
        const char* complaint;  // empty: the text passes
    };
    // Every row puts its text after a "head" and the marker, except the placeholder row. Only the
    // first row must pass, even though its declared name clear also appears inside a string; every
    // other row must fail and name its complaint.
    const check_case table[] = {
        {"head/*OBF*/\nvar count=1;\nfunction clear(){};s='<a onClick=\"clear();\">';\n", ""},
        {"head/*OBF*/\nvar a=1; // a comment\n", "comment behind the marker"},
        {"head/*OBF*/\nvar s='<style>/* x */</style>';\n", "style comment"},
        {"head/*OBF*/\nvar s='\xC3\xA9';\n", "character 0xc3"},
        {"head/*OBF*/\nvar width=1;x.style.width=2;\n", "\"width\" is also a property"},
        {"head/*OBF*/\nvar left=1;var o={left:1};\n", "\"left\" is also an object key"},
        {"head/*OBF*/\nvar top=1;var s='<div style=\"top:0\">';\n", "\"top\" is also text of a string"},
        {"head/*OBF*/\nvar i;if(/x/i)f();\n", "flag \"i\""},
        {"head/*OBF*/\nvar Hammer;\n", "relies on the browser's own"},
        {"he%%x%%ad/*OBF*/\nvar a;\n", "in front of the marker holds"},
        {"head/*OBF*/\nvar a=$_b;\n", "was not expanded"},
    };
    int index = 0;
    for (const check_case& row : table) {
        const QString path = write_temporary(folder, QStringLiteral("template%1.js").arg(index++), row.text);
        const node_result checked = run_node({QString::fromLocal8Bit(check_script), path});
        if (!checked.ran)
            GTEST_SKIP() << "node is not available";
        // An empty complaint marks a row that must pass with exit code 0; any other row must exit
        // with 1 and print the complaint text.
        if (*row.complaint == '\0') {
            EXPECT_EQ(checked.exit_code, 0) << row.text << checked.output;
        } else {
            EXPECT_EQ(checked.exit_code, 1) << row.text;
            EXPECT_TRUE(contains(checked.output, row.complaint)) << row.text << " gave: " << checked.output;
        }
    }
}

}  // namespace
