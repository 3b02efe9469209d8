/*
 * Keeps child records and lays them out with place() on every paint, and sends each Qt mouse
 * handler and the paint handler to its own callback list through dispatch. The base QWidget
 * handler always runs before the list, and paintEvent places the children before any paint
 * callback draws.
 */
#include <lfgui/qt_hybrid.h>

#include <algorithm>

namespace lfgui {

qt_hybrid::qt_hybrid(QWidget* parent) : QWidget(parent) {}

qt_hybrid::~qt_hybrid() = default;

void qt_hybrid::add_child(const qt_hybrid_child& child) {
    children.push_back(child);
    if (child.widget)
        child.widget->setParent(this);
}

void qt_hybrid::place_children() {
    for (const qt_hybrid_child& child : children) {
        if (!child.widget)
            continue;
        const QRect r = place(child, width(), height());
        // A negative size has no widget form; it shows as nothing.
        const QSize size(std::max(r.width(), 0), std::max(r.height(), 0));
        child.widget->setGeometry(QRect(r.topLeft(), size));
        // Minimum and maximum are pinned to the placed size as well as the geometry; the widget
        // test checks both.
        child.widget->setFixedSize(size);
    }
}

void qt_hybrid::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    dispatch(press_callbacks, event);
}

void qt_hybrid::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    dispatch(release_callbacks, event);
}

void qt_hybrid::mouseDoubleClickEvent(QMouseEvent* event) {
    QWidget::mouseDoubleClickEvent(event);
    dispatch(double_click_callbacks, event);
}

void qt_hybrid::mouseMoveEvent(QMouseEvent* event) {
    QWidget::mouseMoveEvent(event);
    dispatch(move_callbacks, event);
}

void qt_hybrid::paintEvent(QPaintEvent* event) {
    place_children();
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // E is given explicitly, because deducing it from the painter would give QPainter, which
    // clashes with the list's QPainter&.
    dispatch<QPainter&>(paint_callbacks, painter);
}

}  // namespace lfgui
