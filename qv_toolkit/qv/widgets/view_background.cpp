/*
 * Supplies what the image views paint under the scene: the checkerboard tile, a brush per mode,
 * and snapping of rectangles to whole device pixels, which both the background fill and the scene
 * image use so that their edges land on the same device pixels.
 */
#include <qv/widgets/view_background.h>

#include <qv/widgets/toolkit_resources.h>

#include <cmath>

namespace qv {

QImage view_background_texture() {
    // Resource paths under ":/" can be read only once the toolkit's resources are registered.
    init_toolkit_resources();
    return QImage(QStringLiteral(":/gui/graphics_view/background.png"));
}

QBrush view_background_brush(std::uint8_t mode, const QImage& texture) {
    switch (mode) {
    case 0:
        return QBrush(texture);
    case 1:
        return QBrush(QColor(255, 255, 255, 255));
    case 2:
        return QBrush(QColor(0, 0, 0, 255));
    default:
        return QBrush();
    }
}

QRectF on_device_pixels(const QPainter& painter, const QRectF& rect) {
    const QTransform to_device = painter.deviceTransform();
    // Rotation, shear or projection map a rectangle to no axis-aligned one, so there are no edges
    // to round.
    if (to_device.type() > QTransform::TxScale)
        return rect;
    const QRectF device = to_device.mapRect(rect);
    const QRectF whole(QPointF(std::round(device.left()), std::round(device.top())),
                       QPointF(std::round(device.right()), std::round(device.bottom())));
    return to_device.inverted().mapRect(whole);
}

void fill_view_background(QPainter& painter, const QRectF& area, const QBrush& brush) {
    // Snapped before the emptiness test: an area within one device pixel, say 10.2 to 10.4, rounds
    // to 10 to 10 and fills nothing.
    const QRectF filled = on_device_pixels(painter, area);
    if (brush.style() == Qt::NoBrush || filled.isEmpty())
        return;
    painter.fillRect(filled, brush);
}

}  // namespace qv
