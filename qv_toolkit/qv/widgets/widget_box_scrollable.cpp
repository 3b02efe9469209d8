/*
 * Builds a strip that lines widgets up in one direction: a box layout ending in a stretch, set
 * into a content widget inside a scroll area whose cross bar is switched off. A filter on the
 * scroll area's viewport turns mostly vertical wheel turns into sideways scrolling when the strip
 * is horizontal. Each mouse handler runs the base handler and then hands the event to its callback
 * list. Painting runs the base paint and then the optional hook.
 */
#include <qv/widgets/widget_box_scrollable.h>

#include <qv/widgets/dark_scrollbars.h>

#include <QCoreApplication>
#include <QScrollBar>
#include <QWheelEvent>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>

namespace qv {

widget_box_scrollable::widget_box_scrollable(bool horizontal)
    : QWidget(nullptr),
      box_layout(new QBoxLayout(horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom)),
      scroll_area(new QScrollArea),
      horizontal_(horizontal) {
    box_layout->setContentsMargins(0, 0, 0, 0);
    box_layout->setSpacing(0);
    // The trailing stretch takes the spare room, so widgets inserted before it keep their size and
    // pack toward the start.
    box_layout->addStretch(1);

    scroll_area->setStyleSheet(QStringLiteral("border-style:none;background-color:rgb(47,47,47);"));
    scroll_area->setContentsMargins(0, 0, 0, 0);
    // The content follows the viewport's size, so the strip scrolls only when its widgets need
    // more room than the viewport has.
    scroll_area->setWidgetResizable(true);
    QScrollBar* across = horizontal ? scroll_area->verticalScrollBar() : scroll_area->horizontalScrollBar();
    if (horizontal)
        scroll_area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    else
        scroll_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar across the strip is disabled as well as hidden by its policy, so it neither shows
    // nor takes input.
    across->setEnabled(false);
    set_dark_scrollbars(scroll_area);

    auto* own_layout = new QVBoxLayout(this);
    own_layout->setContentsMargins(1, 1, 1, 1);
    own_layout->setSpacing(0);
    own_layout->addWidget(scroll_area);

    auto* content = new QWidget;
    content->setStyleSheet(QStringLiteral("border-style:none;"));
    content->setLayout(box_layout);
    scroll_area->setWidget(content);
    // Wheel turns over the strip's widgets come up to the viewport.
    scroll_area->viewport()->installEventFilter(this);
}

bool widget_box_scrollable::eventFilter(QObject* watched, QEvent* event) {
    if (horizontal_ && event->type() == QEvent::Wheel && watched == scroll_area->viewport()) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint delta = wheel->angleDelta();
        // The scroll area would hand a mostly vertical turn to its vertical bar, which a
        // horizontal strip keeps switched off; its horizontal bar takes it as a sideways step.
        if (std::abs(delta.y()) > std::abs(delta.x())) {
            // The turn goes straight to the horizontal bar, and returning true stops the viewport
            // from handling it as well.
            QCoreApplication::sendEvent(scroll_area->horizontalScrollBar(), wheel);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

widget_box_scrollable::~widget_box_scrollable() = default;

void widget_box_scrollable::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    std::printf("event->isAccepted(): %d \n", event->isAccepted() ? 1 : 0);
    std::fflush(stdout);
    lfgui::dispatch(press_callbacks, event);
}

void widget_box_scrollable::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    lfgui::dispatch(release_callbacks, event);
}

void widget_box_scrollable::mouseDoubleClickEvent(QMouseEvent* event) {
    QWidget::mouseDoubleClickEvent(event);
    lfgui::dispatch(double_click_callbacks, event);
}

void widget_box_scrollable::mouseMoveEvent(QMouseEvent* event) {
    QWidget::mouseMoveEvent(event);
    lfgui::dispatch(move_callbacks, event);
}

void widget_box_scrollable::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    // An empty hook is skipped, as calling an empty std::function throws bad_function_call.
    if (paint_hook)
        paint_hook(event);
}

}  // namespace qv
