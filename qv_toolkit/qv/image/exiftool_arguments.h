#pragma once
// The lines of ExifTool's argument-file protocol: one argument a line, so text from outside
// (a path, a tag value) must never carry a line break into the request, and the tag lines that
// come back are read into a tag map.
#include <qv/image/metadata.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::exiftool_protocol {

// The line that passes `argument` to ExifTool as one argument: as it stands (a value assigned
// with a leading space gets the one more space that ExifTool drops after '='), or in ExifTool's
// "#[CSTR]" escaped form when it holds a line break. Nothing when it can't be passed whole (a
// NUL byte; or a line break together with '$' or '@', which that form does not keep).
std::optional<std::string> argument_line(std::string_view argument);

// A tag name ExifTool reads as a name, never as an option or another form of assignment:
// letters, digits, '_', and '-' or ':' inside (group names), with an optional trailing '#'.
bool is_tag_name(std::string_view name);

// The tag lines ("-Name=Value") of an answer: split at the first '=' only, the name trimmed of
// white space, the value kept as it stands (C-escaped, it carries its own spaces; only a CR of
// the line end goes); a later line of the same name wins. Other lines are passed over.
metadata_map parse_tag_lines(std::string_view answer);

// The names of ExifTool's warnings "Tag 'Name' is not defined" in its error output, in order:
// names it knows no tag of, so it writes none of them.
std::vector<std::string> undefined_tag_names(std::string_view errors);

// Whether the text, without trailing white space, ends with the whole line `line`.
bool ends_with_line(std::string_view text, std::string_view line);

}  // namespace qv::exiftool_protocol
