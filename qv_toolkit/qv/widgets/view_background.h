#pragma once
// The background that the image views paint under the scene: a checkerboard texture, solid
// white or solid black, chosen by a mode number.
#include <QBrush>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QRectF>

#include <cstdint>

namespace qv {

// The checkerboard tile ":/gui/graphics_view/background.png" (20 x 20, grey and white 10 x 10
// squares).
QImage view_background_texture();

// Mode 0: a texture brush of `texture`; 1: solid white; 2: solid black; any other: no brush.
QBrush view_background_brush(std::uint8_t mode, const QImage& texture);

// `rect` (in the painter's coordinates) with each edge moved to the nearest boundary of the
// device's pixels, so that whatever is drawn into it covers whole device pixels: at 200% half a
// logical pixel is a device pixel of its own. Rotated or sheared, it is returned as it is.
QRectF on_device_pixels(const QPainter& painter, const QRectF& rect);

// Fills `area`, on the viewport, on whole device pixels: exactly the device pixels that an image
// drawn into the same area covers, so that no background shows beside its edge. Nothing for an
// empty area or an empty brush.
void fill_view_background(QPainter& painter, const QRectF& area, const QBrush& brush);

}  // namespace qv
