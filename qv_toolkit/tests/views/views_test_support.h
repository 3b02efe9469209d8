#pragma once
// Helpers of the image view tests: synthetic mouse, wheel and key events, scenes with one
// image, and reading rendered pixels. The program's QApplication and wait_until come from the
// stk Qt tests' header.
#include <qt_application.h>

#include <qv/widgets/dark_scrollbars.h>
#include <qv/widgets/graphics_view.h>
#include <qv/widgets/scene_image.h>

#include <QApplication>
#include <QColor>
#include <QCursor>
#include <QGraphicsScene>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

#include <memory>

namespace views_test {

using stk_test::wait_until;

// Sends a mouse event straight to `target` (a view's viewport), as the window system would.
inline void send_mouse(QWidget* target, QEvent::Type type, QPoint position, Qt::MouseButton button = Qt::LeftButton,
                       Qt::MouseButtons buttons = Qt::NoButton) {
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)
        buttons |= button;
    QMouseEvent event(type, position, target->mapToGlobal(position), type == QEvent::MouseMove ? Qt::NoButton : button,
                      buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

inline void send_wheel(QWidget* target, QPoint position, int angle_delta) {
    QWheelEvent event(QPointF(position), QPointF(target->mapToGlobal(position)), QPoint(), QPoint(0, angle_delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

inline void send_key(QWidget* target, QEvent::Type type, int key, bool auto_repeat = false) {
    QKeyEvent event(type, key, Qt::NoModifier, key == Qt::Key_Space ? QStringLiteral(" ") : QString(), auto_repeat);
    QApplication::sendEvent(target, &event);
}

// Moves the pointer through the window system (the offscreen platform delivers a real move to
// the widget under it), so that QCursor::pos() follows.
inline void move_pointer(QWidget* widget, QPoint position) {
    QCursor::setPos(widget->mapToGlobal(position));
    QCoreApplication::processEvents();
}

// An image of one colour, ARGB32.
inline std::unique_ptr<QImage> filled_image(int width, int height, const QColor& colour) {
    auto image = std::make_unique<QImage>(width, height, QImage::Format_ARGB32);
    image->fill(colour);
    return image;
}

// A scene with one scene_image showing `image`, the scene rectangle set to the image.
inline std::unique_ptr<QGraphicsScene> scene_with(QImage* image) {
    auto scene = std::make_unique<QGraphicsScene>();
    scene->addItem(new qv::scene_image(image, nullptr));
    scene->setSceneRect(0, 0, image->width(), image->height());
    return scene;
}

// A shown view of `size` on `scene` without frame, with the toolkit's 11-pixel scroll bars;
// they are hidden unless `scroll_bars`.
inline std::unique_ptr<qv::graphics_view> shown_view(QGraphicsScene* scene, QSize size, bool scroll_bars = false) {
    auto view = std::make_unique<qv::graphics_view>(scene, true);
    view->setFrameStyle(0);
    qv::set_dark_scrollbars(view.get());
    if (!scroll_bars) {
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    view->resize(size);
    view->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    return view;
}

inline QImage render(QWidget& widget) { return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32); }

inline QColor pixel(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

inline bool near(const QColor& actual, const QColor& expected, int tolerance = 8) {
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance;
}

// Resets the process-wide Space flag around each test.
class space_flag_guard {
public:
    space_flag_guard() { qv::graphics_view::spacebar_pressed() = false; }
    ~space_flag_guard() { qv::graphics_view::spacebar_pressed() = false; }
    space_flag_guard(const space_flag_guard&) = delete;
    space_flag_guard& operator=(const space_flag_guard&) = delete;
};

}  // namespace views_test
