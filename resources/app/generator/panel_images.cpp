#include "app_images.h"
#include "paint_support.h"

#include <QPen>
#include <array>

namespace app_images {

namespace {

using grey_rows = std::array<std::array<int, 9>, 9>;

// The group frame's grey levels, row by row: light at the top and left, dark at the right and
// bottom, a black last row; the inside grey 47 is the panel's own.
constexpr grey_rows frame_with_light_top = {{
    {80, 72, 65, 65, 65, 65, 65, 55, 41},
    {72, 69, 59, 59, 59, 59, 59, 46, 32},
    {65, 59, 47, 47, 47, 47, 47, 41, 29},
    {65, 59, 47, 47, 47, 47, 47, 41, 29},
    {65, 59, 47, 47, 47, 47, 47, 41, 29},
    {65, 59, 47, 47, 47, 47, 47, 41, 29},
    {54, 45, 40, 40, 40, 40, 40, 36, 26},
    {40, 31, 28, 28, 28, 28, 28, 26, 24},
    {0, 0, 0, 0, 0, 0, 0, 0, 0},
}};

// The "Show Buttons:" picture. The group puts it at x 18 and its six check boxes (18 x 18) at
// x 39, 84, 129, 189, 234 and 275, y 64; a check box's 16-pixel indicator sits 2 pixels in, so
// in the picture the indicators start at y 32, under the brackets.
constexpr int picture_x = 18;
constexpr int indicator_inset = 2, indicator_size = 16;
constexpr int icon_size = 20;
constexpr int icon_top = 2;
constexpr int bracket_rule = 27;      // the bracket's horizontal line
constexpr int bracket_tick_top = 24;  // its ends rise to here
struct control_set {
    std::vector<viewer_control> controls;  // empty: the drag-to-spin badge
    int check_box_x;                       // in the group
    int centre() const { return check_box_x - picture_x + indicator_inset + indicator_size / 2; }
};

void paint_bracket(QPainter& painter, int left, int right) {
    const QColor colour(122, 129, 126);
    painter.fillRect(left, bracket_rule, right - left + 1, 1, colour);
    painter.fillRect(left, bracket_tick_top, 1, bracket_rule - bracket_tick_top, colour);
    painter.fillRect(right, bracket_tick_top, 1, bracket_rule - bracket_tick_top, colour);
}

void paint_drag_badge(QPainter& painter, const QRectF& box) {
    painter.setPen(QPen(QColor(255, 255, 255, 90), 1));
    painter.setBrush(QColor(20, 20, 20, 150));
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    painter.setPen(QColor(255, 255, 255, 235));
    painter.setFont(app_font(8, true));
    painter.drawText(box.adjusted(0, 1, 0, 0), Qt::AlignCenter, QStringLiteral("DRAG TO\nSPIN"));
}

}  // namespace

QImage group_frame(bool light_top) {
    grey_rows rows = frame_with_light_top;
    if (!light_top)
        rows[0] = rows[1] = rows[2];  // without the light top bevel: the top rows repeat the side rows
    QImage image(9, 9, QImage::Format_RGB32);  // no alpha: saved as a 24-bit PNG
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            image.setPixel(x, y, qRgb(rows[y][x], rows[y][x], rows[y][x]));
    return image;
}

QImage show_buttons_background(qreal ratio) {
    QImage image = canvas(291, 52, ratio, QImage::Format_RGB32, panel_grey);
    smooth_painter painter(&image);
    constexpr int gap = 4;  // between the icons of one set
    const std::vector<control_set> sets = {
        {{viewer_control::minus, viewer_control::plus}, 39},
        {{viewer_control::play}, 84},
        {{viewer_control::left, viewer_control::right}, 129},
        {{viewer_control::up, viewer_control::down}, 189},
        {{viewer_control::fullscreen}, 234},
        {{}, 275},
    };
    for (const control_set& set : sets) {
        const int width = set.controls.empty()
                              ? 44
                              : int(set.controls.size()) * icon_size + (int(set.controls.size()) - 1) * gap;
        const int left = set.centre() - width / 2;
        if (set.controls.empty()) {
            paint_drag_badge(painter, QRectF(left, icon_top, width, icon_size));
        } else {
            for (std::size_t i = 0; i < set.controls.size(); ++i)
                paint_viewer_button(painter, QRectF(left + int(i) * (icon_size + gap), icon_top, icon_size, icon_size),
                                    set.controls[i], false);
        }
        paint_bracket(painter, left, left + width - 1);
    }
    return image;
}

QImage drop_hint(qreal ratio) {
    constexpr int width = 320, height = 160;
    QImage image = transparent_image(width, height, ratio);
    smooth_painter painter(&image);
    const QColor line(112, 119, 116);
    QPen dashes(line, 1.5, Qt::CustomDashLine, Qt::FlatCap);
    dashes.setDashPattern({4, 3});
    painter.setPen(dashes);
    painter.setBrush(QColor(255, 255, 255, 10));
    painter.drawRoundedRect(QRectF(1, 1, width - 2, height - 2), 14, 14);

    // Two photographs, one behind the other, and an arrow coming down onto them.
    const QColor sheet(150, 158, 155);
    painter.setPen(QPen(sheet, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(137, 38, 40, 30), 3, 3);
    painter.setBrush(QColor(40, 42, 41));
    painter.drawRoundedRect(QRectF(143, 44, 40, 30), 3, 3);
    painter.setPen(Qt::NoPen);
    painter.setBrush(sheet);
    const QPointF hills[] = {{147, 70}, {157, 58}, {163, 64}, {169, 57}, {179, 70}};
    painter.drawPolygon(hills, 5);
    painter.drawEllipse(QPointF(174, 51), 2.6, 2.6);
    painter.setPen(QPen(QColor(196, 204, 201), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(QPointF(160, 14), QPointF(160, 34));
    const QPointF head[] = {{153, 28}, {160, 35}, {167, 28}};
    painter.drawPolyline(head, 3);

    painter.setPen(QColor(184, 196, 191));
    painter.setFont(app_font(17, true));
    painter.drawText(QRectF(0, 86, width, 26), Qt::AlignCenter, QStringLiteral("Drop photos or folders here"));
    painter.setPen(QColor(128, 136, 133));
    painter.setFont(app_font(12, false));
    painter.drawText(QRectF(0, 114, width, 20), Qt::AlignCenter,
                     QStringLiteral("or open them with the folder button above"));
    return image;
}

}  // namespace app_images
