#include "app_images.h"
#include "paint_support.h"

#include <QPen>

namespace app_images {

namespace {

// Cuts `path` out of what has been painted (the glyphs are alpha shapes).
void cut_out(QPainter& painter, const QPainterPath& path) {
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawPath(path);
    painter.restore();
}

QPainterPath rectangle(double x, double y, double width, double height) {
    QPainterPath path;
    path.addRect(x, y, width, height);
    return path;
}

}  // namespace

QImage pipette_glyph(qreal ratio) {
    QImage image = transparent_image(13, 12, ratio);
    smooth_painter painter(&image);
    // A dropper lying from the lower left to the upper right: tip, glass tube, collar, bulb.
    painter.setPen(QPen(glyph_light, 2.0, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(2.6, 9.4), QPointF(7.6, 4.4));
    painter.setPen(QPen(glyph_light, 1.2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(1.0, 11.0), QPointF(2.6, 9.4));
    painter.setPen(QPen(glyph_light, 1.6, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(6.2, 3.0), QPointF(10.0, 6.8));
    painter.setPen(Qt::NoPen);
    painter.setBrush(glyph_light);
    painter.drawEllipse(QPointF(10.2, 2.8), 2.5, 2.5);
    return image;
}

QImage plus_glyph(qreal ratio) {
    // Pixel-exact bars, two pixels thick, crossing in the middle of the ten.
    QImage image = transparent_image(10, 10, ratio);
    QPainter painter(&image);
    painter.fillRect(0, 4, 10, 2, glyph_light);
    painter.fillRect(4, 0, 2, 10, glyph_light);
    return image;
}

QImage diskette_glyph(qreal ratio) {
    QImage image = transparent_image(13, 12, ratio);
    smooth_painter painter(&image);
    QPainterPath body;  // a square with its upper right corner cut off
    body.moveTo(0.5, 0.5);
    body.lineTo(10.0, 0.5);
    body.lineTo(12.5, 3.0);
    body.lineTo(12.5, 11.5);
    body.lineTo(0.5, 11.5);
    body.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(glyph_light);
    painter.drawPath(body);
    cut_out(painter, rectangle(3.0, 0.5, 6.0, 3.5));   // the shutter's opening...
    painter.fillRect(QRectF(6.5, 1.2, 1.6, 2.0), glyph_light);  // ...with the slot in it
    cut_out(painter, rectangle(2.5, 6.5, 8.0, 5.0));   // the label
    return image;
}

QImage trash_glyph(qreal ratio) {
    QImage image = transparent_image(13, 12, ratio);
    smooth_painter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(glyph_light);
    painter.drawRect(QRectF(1.0, 1.5, 11.0, 1.5));  // the lid
    painter.drawRect(QRectF(5.0, 0.0, 3.0, 1.5));   // its handle
    const QPointF can[] = {{2.2, 3.8}, {10.8, 3.8}, {10.0, 12.0}, {3.0, 12.0}};
    painter.drawPolygon(can, 4);
    cut_out(painter, rectangle(4.6, 5.3, 1.0, 5.2));  // two grooves down the can
    cut_out(painter, rectangle(7.4, 5.3, 1.0, 5.2));
    return image;
}

}  // namespace app_images
