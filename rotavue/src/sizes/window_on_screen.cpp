/*
 * Computes the main window's start geometry only when its wanted size overflows the free screen
 * area.
 */
#include "sizes/window_on_screen.h"

#include <algorithm>

namespace sizes {

std::optional<QRect> window_on_screen(QSize wanted, QSize minimum, const QRect& available) {
    if (available.isEmpty() || (wanted.width() <= available.width() && wanted.height() <= available.height()))
        return std::nullopt;
    // Example: wanted 2000x900 on area 1920x1040 at (0,40) gives 1920x900 at (0,110).
    const QSize size = wanted.boundedTo(available.size()).expandedTo(minimum);
    const int x = available.x() + std::max(0, (available.width() - size.width()) / 2);
    const int y = available.y() + std::max(0, (available.height() - size.height()) / 2);
    return QRect(QPoint(x, y), size);
}

}  // namespace sizes
