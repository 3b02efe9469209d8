// Paints the toolkit's skin images into a folder, at build time:
//     qv_skin_generator <folder>
// writes <folder>/gui/... as the resource file qv_toolkit.qrc lists them. Each image is drawn
// from the sizes and colours the widgets expect; nothing is read from outside.
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

QImage transparent(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

// Strokes an open polyline in one colour, anti-aliased.
void stroke(QImage& image, const std::vector<QPointF>& points, const QColor& colour, qreal width) {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(points.data(), static_cast<int>(points.size()));
}

// The same image with every pixel's alpha multiplied by alpha / 255.
QImage faded(const QImage& source, int alpha) {
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] = qRgba(qRed(row[x]), qGreen(row[x]), qBlue(row[x]), qAlpha(row[x]) * alpha / 255);
    }
    return image;
}

// --- check box: 16 x 16, a 1-pixel grey frame around a near-black face ---

QImage checkbox(bool checked) {
    QImage image(16, 16, QImage::Format_RGB32);  // no alpha: saved as a 24-bit PNG
    image.fill(QColor(99, 99, 99));
    QPainter(&image).fillRect(1, 1, 14, 14, QColor(21, 21, 21));
    if (checked)
        stroke(image, {{3.5, 8.0}, {6.5, 11.0}, {12.5, 4.5}}, QColor(185, 198, 193), 2.0);
    return image;
}

// --- radio: 13 x 13, a ring around a disc, with a dot when checked ---

QImage radio(bool checked, bool enabled) {
    const QColor ring = enabled ? QColor(98, 102, 100) : QColor(116, 118, 117);
    const QColor disc = enabled ? QColor(0, 0, 0) : QColor(79, 79, 79);
    QImage image = transparent(13, 13);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ring);
    painter.drawEllipse(QRectF(0.5, 0.5, 12, 12));
    painter.setBrush(disc);
    painter.drawEllipse(QRectF(1.75, 1.75, 9.5, 9.5));
    if (checked) {
        painter.setBrush(ring);
        painter.drawEllipse(QPointF(6.5, 6.5), 2.5, 2.5);
    }
    return image;
}

// --- combo box arrow: 24 x 24, a light grey chevron pointing down, 18 x 6, centred ---

QImage combobox_arrow() {
    QImage image = transparent(24, 24);
    stroke(image, {{3.5, 9.5}, {12.0, 15.0}, {20.5, 9.5}}, QColor(194, 194, 194), 1.5);
    return image;
}

// --- button nine-patches: 9 x 9, 3-pixel border ---

struct bevel {
    QColor frame, top, left, face, bottom, right;
    int corner_alpha;  // 255: square corners
};

QImage nine_patch(const bevel& b) {
    QImage image(9, 9, QImage::Format_ARGB32);
    image.fill(b.frame);
    QPainter painter(&image);
    painter.fillRect(1, 1, 7, 7, b.face);
    painter.fillRect(1, 7, 7, 1, b.bottom);
    painter.fillRect(7, 1, 1, 7, b.right);
    painter.fillRect(1, 2, 1, 5, b.left);
    painter.fillRect(1, 1, 7, 1, b.top);
    painter.end();
    QColor corner = b.frame;
    corner.setAlpha(b.corner_alpha);
    for (const QPoint p : {QPoint(0, 0), QPoint(8, 0), QPoint(0, 8), QPoint(8, 8)})
        image.setPixelColor(p, corner);
    return image;
}

const bevel dark_normal{QColor(0, 0, 0), QColor(76, 76, 76), QColor(55, 55, 55),
                        QColor(36, 36, 36), QColor(29, 29, 29), QColor(31, 31, 31), 255};
const bevel dark_pressed{QColor(0, 0, 0), QColor(35, 35, 35), QColor(15, 15, 15),
                         QColor(15, 15, 15), QColor(15, 15, 15), QColor(15, 15, 15), 110};
const bevel header_normal{QColor(10, 10, 10), QColor(93, 95, 94), QColor(83, 85, 84),
                          QColor(48, 50, 49), QColor(39, 40, 39), QColor(44, 46, 45), 255};
const bevel header_pressed{QColor(0, 0, 0), QColor(35, 35, 35), QColor(26, 26, 26),
                           QColor(26, 26, 26), QColor(26, 26, 26), QColor(26, 26, 26), 110};

// --- fader sprite: 121 frames of 40 x 250; the visible part of frame i is columns 40i+9 to
// 40i+30 and rows 10 to 239 (22 x 230). The 35-pixel knob runs from the bottom (frame 0) to the
// top (frame 120), where the slider's own handle geometry puts it. ---

constexpr int frames = 121;
constexpr int pitch = 40;
constexpr int view_left = 9, view_top = 10, view_width = 22, view_height = 230;
constexpr int knob_height = 35;

void paint_fader_frame(QPainter& painter, int frame, bool center_mark) {
    const qreal left = pitch * frame + view_left;
    const qreal centre_x = left + view_width / 2.0;

    // The groove: a dark slot with a lighter rim, the knob's travel long.
    const QRectF groove(centre_x - 2.5, view_top + knob_height / 2.0 - 2, 5, view_height - knob_height + 4);
    painter.setPen(QPen(QColor(72, 74, 73), 1));
    painter.setBrush(QColor(14, 14, 14));
    painter.drawRoundedRect(groove, 2, 2);
    if (center_mark) {
        painter.setPen(QPen(QColor(200, 206, 204), 1));
        painter.drawLine(QPointF(centre_x - 6, view_top + view_height / 2.0), QPointF(centre_x + 6, view_top + view_height / 2.0));
    }

    // The knob.
    const qreal travel = view_height - knob_height;
    const qreal top = view_top + travel * (frames - 1 - frame) / (frames - 1);
    const QRectF knob(left + 2.5, top + 0.5, view_width - 5, knob_height - 1);
    QLinearGradient shade(knob.topLeft(), knob.bottomLeft());
    shade.setColorAt(0, QColor(150, 153, 152));
    shade.setColorAt(0.5, QColor(118, 121, 120));
    shade.setColorAt(1, QColor(92, 94, 93));
    painter.setPen(QPen(QColor(20, 20, 20), 1));
    painter.setBrush(shade);
    painter.drawRoundedRect(knob, 2.5, 2.5);
    painter.setPen(QPen(QColor(40, 41, 40), 1));
    const qreal middle = knob.center().y();
    painter.drawLine(QPointF(knob.left() + 3, middle), QPointF(knob.right() - 3, middle));
    painter.setPen(QPen(QColor(190, 194, 192), 1));
    painter.drawLine(QPointF(knob.left() + 3, middle + 1), QPointF(knob.right() - 3, middle + 1));
}

QImage fader_sprite(bool center_mark) {
    QImage image = transparent(pitch * frames, 250);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int frame = 0; frame < frames; ++frame)
        paint_fader_frame(painter, frame, center_mark);
    return image;
}

// --- fold arrows: 15 x 15, opaque, a thin chevron on the panel background ---

QImage fold_arrow(bool folded) {
    QImage image(15, 15, QImage::Format_ARGB32);
    image.fill(QColor(47, 47, 47));
    const QColor chevron(170, 181, 177);
    if (folded)
        stroke(image, {{5.5, 2.0}, {10.5, 7.5}, {5.5, 13.0}}, chevron, 1.2);  // pointing right, tall
    else
        stroke(image, {{2.0, 6.0}, {7.5, 10.5}, {13.0, 6.0}}, chevron, 1.2);  // pointing down, flat
    return image;
}

// --- image view background: 20 x 20, four 10 x 10 squares, grey at top left and bottom
// right, white at top right and bottom left; no alpha, saved as a 24-bit PNG ---

QImage checkerboard() {
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(QColor(255, 255, 255));
    QPainter painter(&image);
    painter.fillRect(0, 0, 10, 10, QColor(128, 128, 128));
    painter.fillRect(10, 10, 10, 10, QColor(128, 128, 128));
    painter.end();
    return image;
}

// --- warning sign: 47 x 41, a yellow triangle with rounded corners and a dark exclamation mark,
// on transparent ---

QImage warning_sign() {
    QImage image = transparent(47, 41);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor yellow(242, 192, 28);
    const QPointF corners[] = {{23.5, 3.0}, {44.0, 38.0}, {3.0, 38.0}};
    // A wide pen of the fill colour with round joins rounds the corners.
    painter.setPen(QPen(yellow, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(yellow);
    painter.drawPolygon(corners, 3);

    const QColor mark(36, 36, 36);
    painter.setPen(QPen(mark, 4.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(23.5, 15.0), QPointF(23.5, 27.5));
    painter.setPen(Qt::NoPen);
    painter.setBrush(mark);
    painter.drawEllipse(QPointF(23.5, 33.0), 2.6, 2.6);
    return image;
}

// --- row arrows: 11 x 7, a light triangle on transparent, for 23 x 28 buttons that recolour it
// by its alpha; the up arrow points up, the down arrow down ---

QImage row_arrow(bool up) {
    QImage image = transparent(11, 7);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(240, 240, 240));
    const qreal tip = up ? 0.5 : 6.5, base = up ? 6.5 : 0.5;
    const QPointF corners[] = {{0.5, base}, {5.5, tip}, {10.5, base}};
    painter.drawPolygon(corners, 3);
    return image;
}

struct skin_image {
    const char* path;
    std::function<QImage()> paint;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const std::vector<skin_image> images = {
        {"gui/checkbox/unchecked.png", [] { return checkbox(false); }},
        {"gui/checkbox/checked.png", [] { return checkbox(true); }},
        {"gui/checkbox/disabled_unchecked.png", [] { return faded(checkbox(false), 128); }},
        {"gui/checkbox/disabled_checked.png", [] { return faded(checkbox(true), 128); }},
        {"gui/radio/unchecked.png", [] { return radio(false, true); }},
        {"gui/radio/checked.png", [] { return radio(true, true); }},
        {"gui/radio/disabled_unchecked.png", [] { return radio(false, false); }},
        {"gui/radio/disabled_checked.png", [] { return radio(true, false); }},
        {"gui/combobox/arrow.png", combobox_arrow},
        {"gui/button/dark_normal.png", [] { return nine_patch(dark_normal); }},
        {"gui/button/dark_pressed.png", [] { return nine_patch(dark_pressed); }},
        {"gui/button/header_normal.png", [] { return nine_patch(header_normal); }},
        {"gui/button/header_pressed.png", [] { return nine_patch(header_pressed); }},
        {"gui/fader/fader_normal_center_mark_vertical.png", [] { return fader_sprite(true); }},
        {"gui/fader/fader_normal_no_center_mark_vertical.png", [] { return fader_sprite(false); }},
        {"gui/fold_open.png", [] { return fold_arrow(false); }},
        {"gui/fold_closed.png", [] { return fold_arrow(true); }},
        {"gui/graphics_view/background.png", checkerboard},
        {"gui/warning_yellow.png", warning_sign},
        {"gui/icon_arrow_up.png", [] { return row_arrow(true); }},
        {"gui/icon_arrow_down.png", [] { return row_arrow(false); }},
    };
    for (const skin_image& image : images) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(image.path);
        if (!QDir().mkpath(QFileInfo(path).path()) || !image.paint().save(path, "PNG")) {
            std::fprintf(stderr, "qv_skin_generator: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
