#include "app_images.h"
#include "paint_support.h"

#include <QPen>
#include <QRadialGradient>
#include <cmath>

namespace app_images {

namespace {

// The viewer's buttons lie on the photograph: a dark, half-clear disc with a white glyph reads
// on light and dark pictures alike; under the pointer the disc turns white and the glyph dark.
struct button_look {
    QColor disc, rim, glyph;
};
const button_look normal_look{QColor(20, 20, 20, 150), QColor(255, 255, 255, 90), QColor(255, 255, 255, 240)};
const button_look hover_look{QColor(250, 250, 250, 235), QColor(0, 0, 0, 130), QColor(26, 26, 26)};

void paint_disc(QPainter& painter, const QRectF& box, const button_look& look) {
    painter.setPen(QPen(look.rim, 1));
    painter.setBrush(look.disc);
    painter.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
}

QPen glyph_pen(const QColor& colour, double width, Qt::PenCapStyle cap = Qt::RoundCap) {
    return QPen(colour, width, Qt::SolidLine, cap, Qt::RoundJoin);
}

// Four corners in a 24-unit square: pointing outwards (full screen) or inwards (back from it).
void paint_corners(QPainter& painter, bool outwards, const QColor& colour) {
    painter.setPen(glyph_pen(colour, 2.0, Qt::SquareCap));
    const double arm = outwards ? 3.4 : 3.2;
    const double reach = outwards ? 5.0 : 3.4;    // of each corner's vertex from the centre
    const double toward = outwards ? -1.0 : 1.0;  // arms run back to the centre, or away from it
    for (const double sx : {-1.0, 1.0})
        for (const double sy : {-1.0, 1.0}) {
            const QPointF vertex(12 + sx * reach, 12 + sy * reach);
            const QPointF points[] = {vertex + QPointF(0, toward * sy * arm), vertex,
                                      vertex + QPointF(toward * sx * arm, 0)};
            painter.drawPolyline(points, 3);
        }
}

// A chevron pointing along (dx, dy), centred in a 24-unit square.
void paint_chevron(QPainter& painter, double dx, double dy, const QColor& colour) {
    painter.setPen(glyph_pen(colour, 2.4));
    const QPointF centre(12 + dx * 1.0, 12 + dy * 1.0);  // the tip sits a little ahead of the middle
    const QPointF along(dx, dy), across(-dy, dx);
    const QPointF points[] = {centre - along * 2.5 + across * 4.8, centre + along * 2.3,
                              centre - along * 2.5 - across * 4.8};
    painter.drawPolyline(points, 3);
}

// The glyph of one control in a 24-unit square.
void paint_glyph(QPainter& painter, viewer_control control, const QColor& colour) {
    painter.setBrush(Qt::NoBrush);
    switch (control) {
    case viewer_control::fullscreen:
        paint_corners(painter, true, colour);
        break;
    case viewer_control::smaller:
        paint_corners(painter, false, colour);
        break;
    case viewer_control::right:
        paint_chevron(painter, 1, 0, colour);
        break;
    case viewer_control::left:
        paint_chevron(painter, -1, 0, colour);
        break;
    case viewer_control::up:
        paint_chevron(painter, 0, -1, colour);
        break;
    case viewer_control::down:
        paint_chevron(painter, 0, 1, colour);
        break;
    case viewer_control::play: {
        // A triangle with softened corners, its weight centred a pixel right of the middle.
        painter.setPen(glyph_pen(colour, 1.6));
        painter.setBrush(colour);
        const QPointF points[] = {{9.6, 7.4}, {17.0, 12.0}, {9.6, 16.6}};
        painter.drawPolygon(points, 3);
        break;
    }
    case viewer_control::pause:
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawRoundedRect(QRectF(8.2, 7.5, 2.9, 9), 0.8, 0.8);
        painter.drawRoundedRect(QRectF(12.9, 7.5, 2.9, 9), 0.8, 0.8);
        break;
    case viewer_control::plus:
        painter.setPen(glyph_pen(colour, 2.4));
        painter.drawLine(QPointF(7.2, 12), QPointF(16.8, 12));
        painter.drawLine(QPointF(12, 7.2), QPointF(12, 16.8));
        break;
    case viewer_control::minus:
        painter.setPen(glyph_pen(colour, 2.4));
        painter.drawLine(QPointF(7.2, 12), QPointF(16.8, 12));
        break;
    }
}

// The drag hint at its own size, 95 x 50.
void paint_drag_hint(QPainter& painter) {
    painter.setPen(QPen(normal_look.rim, 1));
    painter.setBrush(normal_look.disc);
    painter.drawRoundedRect(QRectF(0.5, 0.5, 94, 49), 12, 12);

    // The turn: the near half of an ellipse, as a turntable seen from above, with arrows at both
    // ends and a finger's touch in the middle.
    const QRectF orbit(17, 2, 61, 22);
    painter.setPen(glyph_pen(normal_look.glyph, 2.6, Qt::FlatCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawArc(orbit, 202 * 16, 136 * 16);
    painter.setPen(Qt::NoPen);
    painter.setBrush(normal_look.glyph);
    for (const double degrees : {202.0, 338.0}) {
        const double angle = degrees * M_PI / 180.0;
        const QPointF end(orbit.center().x() + orbit.width() / 2 * std::cos(angle),
                          orbit.center().y() - orbit.height() / 2 * std::sin(angle));
        // Tangent of the ellipse, pointing away from the arc's middle.
        QPointF out(-orbit.width() / 2 * std::sin(angle), -orbit.height() / 2 * std::cos(angle));
        out /= std::hypot(out.x(), out.y());
        if (degrees < 270)
            out = -out;
        const QPointF across(-out.y(), out.x());
        const QPointF head[] = {end + out * 6.5, end + across * 4.4 - out * 0.5, end - across * 4.4 - out * 0.5};
        painter.drawPolygon(head, 3);
    }
    const QPointF touch(orbit.center().x(), orbit.bottom());
    painter.setBrush(QColor(20, 20, 20, 220));
    painter.drawEllipse(touch, 5.2, 5.2);
    painter.setBrush(normal_look.glyph);
    painter.drawEllipse(touch, 3.4, 3.4);

    painter.setPen(normal_look.glyph);
    painter.setFont(app_font(13, true));
    painter.drawText(QRectF(0, 28, 95, 19), Qt::AlignCenter, QStringLiteral("drag to spin"));
}

}  // namespace

void paint_viewer_button(QPainter& painter, const QRectF& box, viewer_control control, bool hover) {
    const button_look& look = hover ? hover_look : normal_look;
    painter.save();
    paint_disc(painter, box, look);
    painter.translate(box.topLeft());
    painter.scale(box.width() / 24.0, box.height() / 24.0);
    paint_glyph(painter, control, look.glyph);
    painter.restore();
}

QImage viewer_button(viewer_control control, bool hover) {
    QImage image = transparent_image(24, 24);
    smooth_painter painter(&image);
    paint_viewer_button(painter, QRectF(0, 0, 24, 24), control, hover);
    return image;
}

QImage viewer_close_button() {
    QImage image = transparent_image(26, 26);
    smooth_painter painter(&image);
    paint_disc(painter, QRectF(0, 0, 26, 26), normal_look);
    painter.setPen(glyph_pen(normal_look.glyph, 2.6));
    painter.drawLine(QPointF(8.8, 8.8), QPointF(17.2, 17.2));
    painter.drawLine(QPointF(17.2, 8.8), QPointF(8.8, 17.2));
    return image;
}

QImage drag_to_spin_hint() {
    QImage image = transparent_image(95, 50);
    smooth_painter painter(&image);
    paint_drag_hint(painter);
    return image;
}

QImage default_hotspot_icon() {
    QImage image = transparent_image(32, 32);
    smooth_painter painter(&image);
    const QPointF centre(16, 16);
    // A soft shadow lifts the marker off light photographs...
    QRadialGradient shadow(centre + QPointF(0, 0.8), 16);
    shadow.setColorAt(0.70, QColor(0, 0, 0, 110));
    shadow.setColorAt(1.0, QColor(0, 0, 0, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(shadow);
    painter.drawEllipse(centre + QPointF(0, 0.8), 16, 16);
    // ...a white ring round a dark face off dark ones, and a white dot marks the spot.
    painter.setBrush(QColor(255, 255, 255));
    painter.drawEllipse(centre, 12.5, 12.5);
    painter.setBrush(QColor(30, 32, 31, 225));
    painter.drawEllipse(centre, 9.8, 9.8);
    painter.setBrush(QColor(255, 255, 255));
    painter.drawEllipse(centre, 4.2, 4.2);
    return image;
}

}  // namespace app_images
