/*
 * Paints the header band, the header logo, six small toolbar glyphs and the window icon. Each
 * painter except window_icon takes a device pixel ratio and draws in 100% coordinates on an image
 * from canvas or transparent_image, so one function serves both sizes. The band's grain is set
 * pixel by pixel from a noise sequence with a fixed seed, so every run writes the same pixels. The
 * glyphs are shapes in glyph_light on transparency; the settings glyph's hub is erased with the
 * Clear mode.
 */
#include "app_images.h"
#include "paint_support.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPen>
#include <cmath>

namespace app_images {

QImage header_band(qreal ratio) {
    constexpr int width = 800;
    constexpr int height = 38;
    QImage image = canvas(width, height, ratio, QImage::Format_RGB32, Qt::black);
    // A fixed seed makes the sequence, and so the grain, repeat exactly on every run.
    noise random(0x4ead5eedull);
    // The grain is one device pixel fine on every screen.
    const int rows = image.height();
    // rows counts device pixels, 38 at ratio 1 and 76 at ratio 2. The shade falls from 40 at the
    // top row to 28 at the last, plus up to ±1 per row. For example, y 37 of 38 gives 40 − 12 =
    // 28.
    for (int y = 0; y < rows; ++y) {
        // Darker towards the bottom; each row a shade apart gives a fine brushed grain, and the
        // per-pixel noise keeps no long streak, so the band tiles without a seam.
        const double shade = 40.0 - 12.0 * y / (rows - 1) + (random.next() - 0.5) * 2.0;
        for (int x = 0; x < image.width(); ++x) {
            // Each pixel adds up to ±2.5 more, then is rounded and clamped to 0…255.
            const int grey = qBound(0, int(std::lround(shade + (random.next() - 0.5) * 5.0)), 255);
            // Green and blue are one step above red, which gives a faint cool tint.
            image.setPixel(x, y, qRgb(grey, grey + 1, grey + 1));
        }
    }
    // Unlike setPixel above, the painter works in 100% coordinates, so each one-unit rule below
    // covers two device rows at ratio 2.
    QPainter painter(&image);
    painter.fillRect(0, 0, width, 1, QColor(88, 93, 91));
    painter.fillRect(0, 1, width, 1, QColor(58, 61, 60));
    painter.fillRect(0, height - 1, width, 1, QColor(14, 14, 14));
    return image;
}

QImage header_logo(qreal ratio) {
    QImage image = transparent_image(307, 27, ratio);
    smooth_painter painter(&image);
    const QColor light(206, 213, 210);
    const QColor grey(160, 168, 165);
    paint_spin_mark(painter, QRectF(1, 1, 25, 25), light);

    const QFont name = app_font(22, true);
    painter.setFont(name);
    painter.setPen(light);
    const QFontMetricsF name_metrics(name);
    const double baseline = 21;
    painter.drawText(QPointF(33, baseline), QStringLiteral("Rotavue"));
    // The rule and the second word are placed from the measured width of the name, so they follow
    // the font's real advance.
    const double name_end = 33 + name_metrics.horizontalAdvance(QStringLiteral("Rotavue"));

    // A thin rule, then the maker's name in spaced small capitals.
    painter.setPen(QPen(grey, 1));
    // The half-unit x offset centres the one-wide line on a pixel column at ratio 1, so it is not
    // smeared over two columns.
    painter.drawLine(QPointF(name_end + 10.5, 6), QPointF(name_end + 10.5, 22));
    QFont maker = app_font(11, false);
    maker.setLetterSpacing(QFont::AbsoluteSpacing, 2.2);
    painter.setFont(maker);
    painter.setPen(grey);
    painter.drawText(QPointF(name_end + 21, baseline - 1), QStringLiteral("QUORVANE"));
    return image;
}

QImage settings_glyph(qreal ratio) {
    QImage image = transparent_image(14, 13, ratio);
    smooth_painter painter(&image);
    const QPointF centre(7, 6.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(glyph_light);
    painter.drawEllipse(centre, 4.6, 4.6);
    // Eight teeth round the wheel.
    painter.setPen(QPen(glyph_light, 2.1, Qt::SolidLine, Qt::FlatCap));
    for (int tooth = 0; tooth < 8; ++tooth) {
        // The angle steps in 45-degree turns. Each tooth runs from radius 3.5 to 6.4, starting
        // inside the 4.6 disc so it joins it.
        const double angle = tooth * M_PI / 4.0;
        const QPointF direction(std::cos(angle), std::sin(angle));
        painter.drawLine(centre + direction * 3.5, centre + direction * 6.4);
    }
    // Clear sets the covered pixels to full transparency, which punches the hub hole through the
    // disc.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawEllipse(centre, 1.9, 1.9);
    return image;
}

QImage load_glyph(qreal ratio) {
    QImage image = transparent_image(13, 12, ratio);
    smooth_painter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(glyph_light);
    // The folder's back with its tab...
    QPainterPath back;
    back.moveTo(0, 1);
    back.lineTo(4.5, 1);
    back.lineTo(6, 2.5);
    back.lineTo(11.5, 2.5);
    back.lineTo(11.5, 4.5);
    back.lineTo(2.6, 4.5);
    back.lineTo(0, 10.2);
    back.closeSubpath();
    painter.drawPath(back);
    // ...and its front flap, opened forward.
    const QPointF flap[] = {{3.6, 5.6}, {13, 5.6}, {10.4, 11.5}, {0.6, 11.5}};
    painter.drawPolygon(flap, 4);
    return image;
}

QImage reset_glyph(qreal ratio) {
    QImage image = transparent_image(14, 12, ratio);
    smooth_painter painter(&image);
    const QPointF centre(7.3, 6.6);
    constexpr double radius = 4.1;
    painter.setPen(QPen(glyph_light, 1.8, Qt::SolidLine, Qt::FlatCap));
    // An open circle turning back (counter-clockwise): the gap at the upper left, the arrow
    // head at the top pointing left.
    painter.drawArc(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), 110 * 16, -270 * 16);
    const double start = 110.0 * M_PI / 180.0;
    // The y term is subtracted because image y grows downward.
    const QPointF on_arc(centre.x() + radius * std::cos(start), centre.y() - radius * std::sin(start));
    const QPointF counter_clockwise(-std::sin(start), -std::cos(start));
    const QPointF outward(std::cos(start), -std::sin(start));
    // The tip lies 3.6 ahead along the tangent. The two base corners lie 2.9 either side of the
    // arc and 1.2 behind its end.
    const QPointF head[] = {on_arc + counter_clockwise * 3.6, on_arc + outward * 2.9 - counter_clockwise * 1.2,
                            on_arc - outward * 2.9 - counter_clockwise * 1.2};
    painter.setPen(Qt::NoPen);
    painter.setBrush(glyph_light);
    painter.drawPolygon(head, 3);
    return image;
}

QImage info_glyph(qreal ratio) {
    // Pixel-exact: at five pixels wide, antialiased curves would only blur.
    QImage image = transparent_image(5, 11, ratio);
    // A plain painter has no antialiasing, so at ratio 2 each filled unit becomes an exact 2×2
    // block.
    QPainter painter(&image);
    painter.fillRect(1, 0, 3, 2, glyph_light);  // the dot
    painter.fillRect(0, 4, 4, 1, glyph_light);  // the stem's upper serif
    painter.fillRect(1, 5, 3, 5, glyph_light);  // the stem
    painter.fillRect(0, 10, 5, 1, glyph_light);  // the foot
    return image;
}

QImage help_glyph(qreal ratio) {
    QImage image = transparent_image(7, 11, ratio);
    smooth_painter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(glyph_light);
    // The font size does not matter here, because text_fitted_into rescales the outline to the
    // 7×11 box.
    painter.drawPath(text_fitted_into(QStringLiteral("?"), app_font(40, true), QRectF(0, 0, 7, 11)));
    return image;
}

QImage window_icon() {
    // Drawn only at ratio 1; main wraps it with at_100.
    QImage image = transparent_image(256, 256);
    smooth_painter painter(&image);
    const QRectF tile(8, 8, 240, 240);
    QLinearGradient face(tile.topLeft(), tile.bottomLeft());
    face.setColorAt(0, QColor(74, 78, 77));
    face.setColorAt(1, QColor(30, 31, 31));
    painter.setPen(QPen(QColor(18, 18, 18), 3));
    painter.setBrush(face);
    painter.drawRoundedRect(tile, 46, 46);
    painter.setPen(QPen(QColor(112, 118, 116), 2));
    painter.setBrush(Qt::NoBrush);
    // Inset by 4 with the radius reduced by 4, so the inner rule stays concentric with the outer
    // corners.
    painter.drawRoundedRect(tile.adjusted(4, 4, -4, -4), 42, 42);
    paint_spin_mark(painter, QRectF(40, 40, 176, 176), QColor(218, 228, 224));
    return image;
}

}  // namespace app_images
