#pragma once
// The metadata of an image file: ExifTool tag name to value text (UTF-8), one value per name.
#include <map>
#include <string>

namespace qv {

using metadata_map = std::map<std::string, std::string>;

}  // namespace qv
