#pragma once
// The turn that ExifTool's printed "Orientation" text asks for, as a code of correct_orientation
// (as in EXIF, except that 6 turns counter-clockwise and 8 clockwise).
#include <string_view>

namespace qv {

// 2 to 8; 0 when the text asks for no turn (the normal orientation, or no tag at all).
int orientation_code_from_text(std::string_view orientation);

}  // namespace qv
