// Paints the about box's images at build time:
//   images/Head.png  800 x 97  dark grey brushed metal with a light line along the top edge
//   images/logo.png  229 x 70  the product logo, light on transparent
// Usage: qv_about_image_generator <output folder> <FreeSansBold.ttf>
#include <QDir>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// A fixed pseudo-random sequence, so every build paints the same pixels.
class noise {
public:
    double next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return double(state >> 11) / double(1ull << 53);
    }

private:
    unsigned long long state = 0x5eed5eedull;
};

// Brushed metal: streaks along x, each row a little lighter or darker than its neighbours.
QImage head_strip() {
    constexpr int width = 800;
    constexpr int height = 97;
    QImage image(width, height, QImage::Format_RGB32);
    noise random;
    std::vector<double> streak(width);
    for (int y = 0; y < height; ++y) {
        const double row = (random.next() - 0.5) * 6.0;
        // A random walk smoothed over a few pixels gives long, soft streaks.
        double walk = 0.0;
        for (int x = 0; x < width; ++x) {
            walk = walk * 0.92 + (random.next() - 0.5) * 2.2;
            streak[x] = walk;
        }
        // Slightly lighter towards the top, like light falling on the strip.
        const double shade = 58.0 - 12.0 * double(y) / height;
        for (int x = 0; x < width; ++x) {
            const int grey = qBound(0, int(std::lround(shade + row + streak[x])), 255);
            image.setPixel(x, y, qRgb(grey, grey + 1, grey + 1));
        }
    }
    QPainter painter(&image);
    painter.setPen(QColor(150, 160, 157));
    painter.drawLine(0, 0, width - 1, 0);
    painter.setPen(QColor(92, 99, 97));
    painter.drawLine(0, 1, width - 1, 1);
    painter.setPen(QColor(30, 30, 30));
    painter.drawLine(0, height - 1, width - 1, height - 1);
    return image;
}

// A turning arrow (the spin) and the product name.
QImage logo(const QString& family) {
    constexpr int width = 229;
    constexpr int height = 70;
    const QColor light(222, 230, 227);
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    const QRectF ring(8, 13, 44, 44);
    painter.setPen(QPen(light, 5, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(ring, 120 * 16, 290 * 16);
    // Arrow head at the arc's end (120 + 290 = 410 degrees, i.e. 50 degrees).
    const double end = 50.0 * M_PI / 180.0;
    const QPointF tip(ring.center().x() + 22 * std::cos(end), ring.center().y() - 22 * std::sin(end));
    QPainterPath head;
    head.moveTo(tip + QPointF(-9, -5));
    head.lineTo(tip + QPointF(6, -9));
    head.lineTo(tip + QPointF(3, 7));
    head.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(light);
    painter.drawPath(head);
    painter.drawEllipse(ring.center(), 5, 5);

    const QRectF text_box(62, 0, width - 64, height);
    QFont font(family);
    font.setBold(true);
    font.setPixelSize(40);
    const double fits = text_box.width() / QFontMetricsF(font).horizontalAdvance(QStringLiteral("Rotavue"));
    if (fits < 1.0)
        font.setPixelSize(int(40 * fits));
    painter.setFont(font);
    painter.setPen(light);
    painter.drawText(text_box, Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Rotavue"));
    return image;
}

bool save(const QImage& image, const QString& path) {
    if (image.save(path, "PNG"))
        return true;
    std::fprintf(stderr, "qv_about_image_generator: cannot write %s\n", qPrintable(path));
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: qv_about_image_generator <output folder> <FreeSansBold.ttf>\n");
        return 2;
    }
    const int font_id = QFontDatabase::addApplicationFont(QString::fromLocal8Bit(argv[2]));
    if (font_id < 0) {
        std::fprintf(stderr, "qv_about_image_generator: cannot load the font %s\n", argv[2]);
        return 1;
    }
    const QString family = QFontDatabase::applicationFontFamilies(font_id).value(0);
    const QString folder = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/images");
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "qv_about_image_generator: cannot create %s\n", qPrintable(folder));
        return 1;
    }
    const bool written = save(head_strip(), folder + QStringLiteral("/Head.png")) &&
                         save(logo(family), folder + QStringLiteral("/logo.png"));
    return written ? 0 : 1;
}
