// The image views on one dark window, saved as an offscreen screenshot for a reviewer: a view
// widget with its button bar showing a partly transparent image zoomed in over the
// checkerboard, the loupe beside the cursor, the navigation view framing the visible part, a
// large photo fitted into a small view (drawn smoothly), and a thumbnail strip below.
//     QT_QPA_PLATFORM=offscreen qv_views_screenshot <screenshot.png>
// (the build target views_screenshot runs it into the build folder).
#include <qv/widgets/graphics_view.h>
#include <qv/widgets/graphics_view_navigation.h>
#include <qv/widgets/toolkit_resources.h>
#include <qv/widgets/view_widget.h>
#include <qv/widgets/widget_box_scrollable.h>
#include <qv/widgets/widget_thumbnail.h>

#include <QApplication>
#include <QConicalGradient>
#include <QCursor>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// A colour wheel on a partly transparent field, so that the checkerboard shows through.
QImage sample_image() {
    QImage image(600, 400, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(0, 0, 600, 400, QColor(30, 60, 110, 120));
    QConicalGradient wheel(QPointF(300, 200), 0);
    const QColor stops[] = {Qt::red, Qt::yellow, Qt::green, Qt::cyan, Qt::blue, Qt::magenta, Qt::red};
    for (int i = 0; i < 7; ++i)
        wheel.setColorAt(i / 6.0, stops[i]);
    painter.setPen(Qt::NoPen);
    painter.setBrush(wheel);
    painter.drawEllipse(QPointF(300, 200), 170, 170);
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.drawEllipse(QPointF(300, 200), 60, 60);  // a hole down to the background
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setPen(QPen(QColor(250, 250, 250), 3));
    painter.setFont(QFont(QStringLiteral("FreeSans"), 28, QFont::Bold));
    painter.drawText(QRect(0, 330, 600, 60), Qt::AlignCenter, QStringLiteral("Rotavue"));
    return image;
}

// A large photo-sized zone plate: rings that get finer outwards, with a caption. Shown
// reduced, its fine rings must fade to an even grey; drawn by nearest-neighbour sampling they
// would turn into false rings (moire).
QImage zone_plate() {
    QImage image(2400, 1600, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const double dx = x - 1200.0;
            const double dy = y - 800.0;
            const int level = int(127.5 + 127.5 * std::cos((dx * dx + dy * dy) * 0.0003));
            row[x] = qRgb(level, level, std::min(255, level + 30));
        }
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(220, 40, 40));
    painter.setFont(QFont(QStringLiteral("FreeSans"), 120, QFont::Bold));
    painter.drawText(QRect(0, 1300, 2400, 260), Qt::AlignCenter, QStringLiteral("2400 x 1600"));
    return image;
}

void settle(int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

QPushButton* bar_button(const QString& text) {
    auto* button = new QPushButton(text);
    button->setFixedSize(44, 22);
    button->setStyleSheet(QStringLiteral("QPushButton{background:rgb(36,36,36);color:rgb(198,213,210);"
                                         "border:1px solid rgb(99,99,99);}"));
    return button;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <screenshot.png>\n", argv[0]);
        return 2;
    }
    // Never destroyed: destroying it on the offscreen platform leaves objects the leak checker reports.
    new QApplication(argc, argv);
    qv::init_toolkit_resources();
    for (const char* font : {":/images/FreeSans.ttf", ":/images/FreeSansBold.ttf"})
        QFontDatabase::addApplicationFont(QString::fromLatin1(font));
    QApplication::setFont(QFont(QStringLiteral("FreeSans"), 9));

    QImage photo = sample_image();

    QWidget window;
    window.setStyleSheet(QStringLiteral("background-color:rgb(47,47,47);color:rgb(198,213,210);"));
    auto* rows = new QVBoxLayout(&window);
    rows->setContentsMargins(8, 8, 8, 8);
    rows->setSpacing(8);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    rows->addLayout(top, 1);

    auto* preview = new qv::view_widget(nullptr, true);
    preview->add_button(bar_button(QStringLiteral("Fit")), qv::view_widget::button_slot::left);
    preview->add_button(bar_button(QStringLiteral("1:1")), qv::view_widget::button_slot::left);
    preview->add_button(bar_button(QStringLiteral("Loupe")), qv::view_widget::button_slot::middle);
    preview->add_button(bar_button(QStringLiteral("-")), qv::view_widget::button_slot::right);
    preview->add_button(bar_button(QStringLiteral("+")), qv::view_widget::button_slot::right);
    preview->set_background_grayscale(20);
    top->addWidget(preview, 1);

    auto* side = new QVBoxLayout;
    side->addWidget(new QLabel(QStringLiteral("Navigation")));
    auto* overview = new qv::graphics_view_navigation(preview->view, false);
    side->addWidget(overview);
    side->addSpacing(12);
    side->addWidget(new QLabel(QStringLiteral("A large photo, fitted")));
    auto* fitted = new qv::view_widget(nullptr, false);
    fitted->setFixedSize(240, 170);
    fitted->set_background_grayscale(20);
    side->addWidget(fitted);
    side->addStretch(1);
    top->addLayout(side);

    auto* strip = new qv::widget_box_scrollable(true);
    strip->setFixedHeight(124);
    for (int i = 0; i < 8; ++i) {
        auto* tile = new qv::widget_thumbnail(120, 120);
        tile->top_label->setText(QString::number(i + 1));
        tile->bottom_label->setText(QStringLiteral("photo_%1.png").arg(i + 1, 2, 10, QLatin1Char('0')));
        QImage turned = photo.transformed(QTransform().rotate(i * 45.0)).scaled(100, 70, Qt::KeepAspectRatio,
                                                                                    Qt::SmoothTransformation);
        tile->image_label->setPixmap(QPixmap::fromImage(turned));
        strip->box_layout->insertWidget(strip->box_layout->count() - 1, tile);
        strip->widgets.push_back(tile);
    }
    rows->addWidget(strip, 0);

    window.resize(1000, 640);
    window.show();
    settle(100);

    QImage large = zone_plate();
    fitted->set_image(&large, true);
    preview->set_image(&photo, true);
    preview->set_zoom_level(2.5f);
    preview->view->centerOn(QPointF(250, 150));
    preview->view->show_loupe = true;
    overview->fit();
    settle(50);

    // The cursor over the rim of the hole, where colour meets the checkerboard; moving it
    // there fills the loupe.
    QWidget* port = preview->view->viewport();
    const QPoint rim = preview->view->mapFromScene(QPointF(300 + 42.5, 200 - 42.5));
    QCursor::setPos(port->mapToGlobal(rim));
    settle(100);

    const QString path = QString::fromLocal8Bit(argv[1]);
    if (!window.grab().save(path, "PNG")) {
        std::fprintf(stderr, "qv_views_screenshot: cannot write %s\n", qPrintable(path));
        return 1;
    }
    std::printf("%s\n", qPrintable(path));
    return 0;
}
