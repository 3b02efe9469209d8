/*
 * Turns stored option numbers into radio choices; each function checks the known numbers and
 * returns the last choice for any other.
 */
#include <options/option_keys.h>

namespace options {

autospin_mode autospin_mode_from_stored(int stored) {
    if (stored == 1)
        return autospin_mode::rotate;
    if (stored == 0)
        return autospin_mode::off;
    return autospin_mode::pingpong;
}

autospin_repeat autospin_repeat_from_stored(int stored) {
    // Only 0 gives once; 1, 2 or -1 give permanent.
    return stored == 0 ? autospin_repeat::once : autospin_repeat::permanent;
}

export_location export_location_from_stored(int stored) {
    if (stored == 1)
        return export_location::subfolder;
    if (stored == 0)
        return export_location::ask;
    return export_location::besides;
}

}  // namespace options
