#pragma once
// How the stored numbers of the option panel's three radio-button choices map to buttons.

namespace options {

// The radio choices, numbered as the store keeps them.
enum class autospin_mode { off = 0, rotate = 1, pingpong = 2 };
enum class autospin_repeat { once = 0, permanent = 1 };
enum class export_location { ask = 0, subfolder = 1, besides = 2 };

// Stored number -> button. Numbers outside the known ones pick the last button of the set
// ("Pingpong", "Permanent", "Besides images").
autospin_mode autospin_mode_from_stored(int stored);
autospin_repeat autospin_repeat_from_stored(int stored);
export_location export_location_from_stored(int stored);

}  // namespace options
