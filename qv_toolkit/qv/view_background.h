#pragma once
// The background that the image views paint under the scene: a checkerboard texture, solid
// white or solid black, chosen by a mode number.
#include <QBrush>
#include <QImage>
#include <QPainter>
#include <QRect>

#include <cstdint>

namespace qv {

// The checkerboard tile ":/gui/graphics_view/background.png" (20 x 20, grey and white 10 x 10
// squares).
QImage view_background_texture();

// Mode 0: a texture brush of `texture`; 1: solid white; 2: solid black; any other: no brush.
QBrush view_background_brush(std::uint8_t mode, const QImage& texture);

// Fills the area whose bounding integer rectangle on the viewport is `area` (the corners of a
// mapped scene rectangle, both included) without its last row and column, so that an image
// edge is not painted over. Nothing for an empty area or an empty brush.
void fill_view_background(QPainter& painter, const QRect& area, const QBrush& brush);

}  // namespace qv
