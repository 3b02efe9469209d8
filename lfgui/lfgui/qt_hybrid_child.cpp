/*
 * Turns a child record into a rectangle: pixels plus a fraction of the container extent per value,
 * sizes clamped, then the anchor shift taken from the final size.
 */
#include <lfgui/qt_hybrid_child.h>

#include <algorithm>

namespace lfgui {

namespace {

// pixels + fraction x extent, truncated toward zero.
int span(int pixels, float fraction, int extent) {
    // Fraction 0.5 of extent 101 gives int(50.5) = 50, and -0.5 of extent 1 gives int(-0.5) = 0.
    return static_cast<int>(fraction * static_cast<float>(extent) + static_cast<float>(pixels));
}

// One axis: the size after minimum and maximum.
int limited_size(int size, int min_px, float min_rel, int max_px, float max_rel, int extent) {
    size = std::max(size, span(min_px, min_rel, extent));
    if (max_px > 0 || max_rel > 0)
        size = std::min(size, span(max_px, max_rel, extent));
    return size;
}

}  // namespace

QRect place(const qt_hybrid_child& c, int W, int H) {
    int x = span(c.x_px, c.x_rel, W);
    int y = span(c.y_px, c.y_rel, H);
    const int w = limited_size(span(c.width_px, c.width_rel, W), c.min_width_px, c.min_width_rel, c.max_width_px,
                               c.max_width_rel, W);
    const int h = limited_size(span(c.height_px, c.height_rel, H), c.min_height_px, c.min_height_rel,
                               c.max_height_px, c.max_height_rel, H);
    // x 100, width 25, anchor -0.5: 25 × -0.5 = -12.5 truncates to -12, so x becomes 88.
    x += static_cast<int>(static_cast<float>(w) * c.anchor_x);
    y += static_cast<int>(static_cast<float>(h) * c.anchor_y);
    return QRect(x, y, w, h);
}

}  // namespace lfgui
