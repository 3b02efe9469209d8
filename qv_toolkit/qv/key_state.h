#pragma once
// The live state of the Space key as the window system sees it, whichever window has the
// keyboard focus, so that a press or release made elsewhere is not missed.
#include <optional>

namespace qv {

// Whether the Space key is held down right now. std::nullopt when the window system can't be
// asked (no X server: the offscreen or Wayland platforms); callers then rely on key events.
// GUI thread only. Under X the first call opens a connection of its own, kept until exit.
std::optional<bool> live_space_key_down();

}  // namespace qv
