#pragma once
// Opening the help page of the current language in the system's web browser.
#include <QString>

namespace qv {

// Reads the page `path_template` with %1 replaced by the language suffix (key "lang"), resolves
// the control-key markers ("CtXrl" and "StXrg" become "Ctrl" and "Strg"), writes it completely
// into this user's cache folder as "<application name>_help_<suffix>.html" and opens that file.
// The page is written to a new file renamed into place, so a link planted under its name is
// replaced, never followed, and the browser never sees half a page. A source that cannot be read
// (a language without a page) is logged, and an empty page is written and opened; a page that
// cannot be written is logged and nothing is opened.
void open_help(const QString& path_template);

}  // namespace qv
