#pragma once
// The live state of the Space key as the window system sees it, whichever window has the
// keyboard focus, so that a press or release made elsewhere is not missed.
#include <optional>

namespace qv {

// Whether the Space key is held down right now on the X server the application talks to
// (the one of -display, which need not be $DISPLAY's). std::nullopt when the window system
// can't be asked (the offscreen or Wayland platforms); callers then rely on key events.
// GUI thread only.
std::optional<bool> live_space_key_down();

}  // namespace qv
