#pragma once
// The metadata of an image file: ExifTool tag name to value text (UTF-8), one value per name.
// Values are as ExifTool prints them with its C escape (its option "-ec"): a control character
// becomes \n, \r, \t or \xHH and a backslash \\, so a value is one line that still holds every
// byte of the tag, and ExifTool undoes the escape when the value is written. Printed names (an
// orientation, a colour space) hold neither and read as plain text.
#include <map>
#include <string>

namespace qv {

using metadata_map = std::map<std::string, std::string>;

}  // namespace qv
