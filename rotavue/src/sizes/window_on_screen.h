#pragma once
// Where the main window opens: its start size when the screen holds it, else shrunk to the
// screen's free area (never below its minimum size) and placed on that area, so that no part of
// it, the title bar included, opens off the screen.
#include <QRect>
#include <QSize>

#include <optional>

namespace sizes {

// The window's geometry for a start size `wanted` and a minimum size `minimum` on a screen whose
// free area is `available` (both in the screen's logical pixels): nothing when the start size
// fits (the window system places the window); else the size shrunk to the area, not below the
// minimum, centred in the area where it fits and at the area's top or left edge where it does not.
std::optional<QRect> window_on_screen(QSize wanted, QSize minimum, const QRect& available);

}  // namespace sizes
