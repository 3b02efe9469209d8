#include <qv/image/orientation_text.h>

namespace qv {

int orientation_code_from_text(std::string_view orientation) {
    // Searched in this order: the longer texts hold "Mirror horizontal", so it comes last.
    static constexpr struct {
        std::string_view text;
        int code;
    } turns[] = {
        {"Rotate 180", 3},
        {"Mirror vertical", 4},
        {"Mirror horizontal and rotate 270 CW", 5},
        {"Rotate 270 CW", 6},
        {"Mirror horizontal and rotate 90 CW", 7},
        {"Rotate 90 CW", 8},
        {"Mirror horizontal", 2},
    };
    for (const auto& turn : turns)
        if (orientation.find(turn.text) != std::string_view::npos)
            return turn.code;
    return 0;
}

int orientation_code_from_exif(int exif_value) {
    switch (exif_value) {
    case 6: return 8;  // EXIF 6 turns clockwise, which is our 8
    case 8: return 6;
    case 2: case 3: case 4: case 5: case 7: return exif_value;
    default: return 0;
    }
}

}  // namespace qv
