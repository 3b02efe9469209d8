#pragma once
// The viewer file of an export: the template filled with the export's 90 values, wrapped into an
// HTML fragment with its load listener (or left bare as a JavaScript library), then renamed by the
// obfuscator; and the example page that loads the library.
#include "viewer/export_values.h"
#include "viewer/text_template.h"

#include <QString>

#include <string>

namespace viewer {

// The parsed resource ":/images/input.js", read on the first call and kept until exit.
// Throws std::runtime_error when the resource is missing (a broken build).
const text_template& template_prototype();

// The template filled with the export's values: Hammer.js, the marker and the viewer's script.
text_template filled_template(const text_template& prototype, const export_values& values);

// The file's whole text before the obfuscator: the wrapper start, the filled template and the
// load listener with the wrapper end in an HTML fragment; the filled template alone in a library.
// Data values are still between their marks (js_obfuscator.h).
// Throws std::invalid_argument for values no viewer can be made of (an export name that is not
// one path component (path_component.h), an entered preview size below 1, fewer than one column
// or row, a starting image outside the grid, an image suffix other than letters and digits, an
// auto-spin speed or delay the script cannot hold).
std::string viewer_source(const text_template& prototype, const export_values& values);

// The file's text as written: viewer_source renamed with values.name_suffix.
std::string viewer_file_text(const text_template& prototype, const export_values& values);

// The page that shows the library in its div "target", the image folder taken from the page
// address's "id" parameter (only a relative folder whose requests stay below the page's own
// folder is taken).
std::string example_page_text(const export_values& values);

// export name + ".js" in library mode, + ".html" otherwise.
std::string viewer_file_name(const export_values& values);

struct written_viewer {
    QString viewer_path;   // the viewer file, also when writing it failed
    QString example_path;  // the example page, empty when none was due
    QString error;         // empty on success
};

// Writes the viewer file and, when due, the example page into `export_folder` (ends with "/").
// Each file is written completely or not at all; the first failure is reported and ends the call.
// Values no viewer can be made of throw as in viewer_source, before any file is touched.
written_viewer write_viewer_files(const QString& export_folder, const export_values& values);

}  // namespace viewer
