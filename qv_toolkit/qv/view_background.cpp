/*
 * Gives the image views their background: the checkerboard tile from resources, a brush for a mode
 * number, and a fill of a viewport rectangle minus its last row and column.
 */
#include <qv/view_background.h>

#include <qv/toolkit_resources.h>

namespace qv {

QImage view_background_texture() {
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

void fill_view_background(QPainter& painter, const QRect& area, const QBrush& brush) {
    // A 100 x 50 area fills 99 x 49; a 1 x 1 area becomes empty and paints nothing.
    const QRect filled(area.x(), area.y(), area.width() - 1, area.height() - 1);
    if (brush.style() == Qt::NoBrush || filled.isEmpty())
        return;
    painter.fillRect(filled, brush);
}

}  // namespace qv
