#pragma once
// The turn that ExifTool's printed "Orientation" text asks for, as a code of correct_orientation
// (as in EXIF, except that 6 turns counter-clockwise and 8 clockwise).
#include <string_view>

namespace qv {

// 2 to 8; 0 when the text asks for no turn (the normal orientation, or no tag at all).
int orientation_code_from_text(std::string_view orientation);

// The same from the number stored in the file (EXIF 1 to 8); 0 for 1 and for values out of range.
int orientation_code_from_exif(int exif_value);

// What ExifTool prints, and takes back, for EXIF value 1.
constexpr std::string_view normal_orientation_text = "Horizontal (normal)";

}  // namespace qv
