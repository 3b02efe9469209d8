#pragma once
// Values from outside (the export name, prefixes, folders, icon addresses) escaped for the place
// where they land in the viewer, so that no value can end a string, an attribute, a style sheet
// or the script element it stands in.
#include <string>
#include <string_view>

namespace viewer {

// Inside a JavaScript string literal of either quote: backslash, quotes, line breaks and other
// control characters escaped; "<" as \x3C so neither "</script" nor "<!--" can appear.
std::string escape_js_string(std::string_view value);

// Inside a double- or single-quoted HTML attribute value.
std::string escape_html_attribute(std::string_view value);

// Inside a double-quoted CSS string, such as url("..."), within a style element.
std::string escape_css_string(std::string_view value);

// One path segment of a URL: every byte but letters, digits and "-._~" percent-encoded.
std::string url_path_segment(std::string_view value);

// The compositions by landing place, each protected from the obfuscator (js_obfuscator.h).
// A JavaScript string of the script.
std::string in_script_string(std::string_view value);
// An attribute of the markup, which the script carries as one single-quoted string.
std::string in_markup_attribute(std::string_view value);
// A url("...") of the style sheet in that markup.
std::string in_markup_css_url(std::string_view value);

}  // namespace viewer
