/*
 * Image factories, a painter preset, a reproducible number sequence, font and text-outline helpers
 * and the mark painter used by every image painter. canvas multiplies pixel counts by the ratio
 * and records it as the device pixel ratio, so painters draw in 100% coordinates.
 */
#include "paint_support.h"

#include <QPen>
#include <cmath>

namespace app_images {

QImage canvas(int width, int height, qreal ratio, QImage::Format format, const QColor& fill) {
    // qRound of the scaled size: for example 800×38 at ratio 2 gives 1600×76, and 13 at ratio 1.5
    // gives 20.
    QImage image(qRound(width * ratio), qRound(height * ratio), format);
    image.setDevicePixelRatio(ratio);
    // The fill is needed because a new QImage's pixels start uninitialised.
    image.fill(fill);
    return image;
}

QImage transparent_image(int width, int height, qreal ratio) {
    return canvas(width, height, ratio, QImage::Format_ARGB32, Qt::transparent);
}

smooth_painter::smooth_painter(QImage* image) : QPainter(image) {
    setRenderHint(QPainter::Antialiasing);
    setRenderHint(QPainter::TextAntialiasing);
    setRenderHint(QPainter::SmoothPixmapTransform);
}

double noise::next() {
    // The unsigned 64-bit arithmetic wraps modulo 2^64, which is well defined.
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // The top 53 bits fit a double exactly; dividing by 2^53 yields values in [0, 1) that never
    // reach 1.
    return double(state >> 11) / double(1ull << 53);
}

QFont app_font(double pixel_size, bool bold) {
    QFont font(QStringLiteral("FreeSans"));
    font.setBold(bold);
    font.setPixelSize(int(std::lround(pixel_size)));
    // With no hinting, outlines keep their shape at any scale, so the 1x and 2x images match.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QPainterPath text_fitted_into(const QString& text, const QFont& font, const QRectF& box) {
    QPainterPath path;
    path.addText(0, 0, font, text);
    const QRectF ink = path.boundingRect();
    // The smaller ratio keeps the aspect. For example, ink 20×30 in a 7×11 box gives min(0.35,
    // 0.367) = 0.35.
    const double scale = std::min(box.width() / ink.width(), box.height() / ink.height());
    QTransform transform;
    transform.translate(box.center().x(), box.center().y());
    transform.scale(scale, scale);
    // Applied to points in reverse order: the ink centre moves to the origin, is scaled, then
    // lands on the box centre.
    transform.translate(-ink.center().x(), -ink.center().y());
    return transform.map(path);
}

void paint_spin_mark(QPainter& painter, const QRectF& box, const QColor& colour) {
    // Drawn in a 100-unit square and scaled to the box.
    painter.save();
    painter.translate(box.topLeft());
    painter.scale(box.width() / 100.0, box.height() / 100.0);

    const QPointF centre(50, 50);
    constexpr double radius = 38;
    painter.setPen(QPen(colour, 12, Qt::SolidLine, Qt::FlatCap));
    painter.setBrush(Qt::NoBrush);
    // The ring opens at the upper right; it runs counter-clockwise from 75 degrees over 280.
    painter.drawArc(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), 75 * 16, 280 * 16);

    // Arrow head at the ring's end (75 + 280 = 355 degrees), pointing along the turn.
    const double end = 355.0 * M_PI / 180.0;
    const QPointF on_ring(centre.x() + radius * std::cos(end), centre.y() - radius * std::sin(end));
    const QPointF along(-std::sin(end), -std::cos(end));  // counter-clockwise tangent, y pointing down
    const QPointF across(std::cos(end), -std::sin(end));  // outward
    QPainterPath head;
    head.moveTo(on_ring + along * 20.0);
    head.lineTo(on_ring + across * 15.0 - along * 2.0);
    head.lineTo(on_ring - across * 15.0 - along * 2.0);
    head.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPath(head);

    painter.drawEllipse(centre, 12, 12);
    // Restores the caller's transform, pen and brush.
    painter.restore();
}

}  // namespace app_images
