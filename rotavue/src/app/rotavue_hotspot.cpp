/*
 * A small fixed-size marker, 25 by 19 pixels, that draws a dark rounded box with its number
 * centred in white; the border is white when selected and grey otherwise. A mouse release accepts
 * the event, runs click_action if one is set, and then asks for a repaint.
 */
#include <app/rotavue_hotspot.h>

#include <QMouseEvent>
#include <QPainter>

rotavue_hotspot::rotavue_hotspot(int hotspot_id, bool selected) : hotspot_id(hotspot_id), selected(selected) {
    setFixedSize(25, 19);
}

rotavue_hotspot::~rotavue_hotspot() = default;

// The event is accepted so the release goes no further up the widget chain.
void rotavue_hotspot::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // The action may replace the strip's tiles; this tile is then deleted later, not now.
    if (click_action)
        click_action();
    update();
}

void rotavue_hotspot::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(36, 36, 36));
    QPen pen(selected ? QColor(255, 255, 255) : QColor(99, 99, 99));
    pen.setWidthF(2.0);
    painter.setPen(pen);
    // The box is inset by one pixel on each side so the two-pixel pen stays inside the widget.
    painter.drawRoundedRect(QRectF(1, 1, width() - 2, height() - 2), 5, 5, Qt::AbsoluteSize);
    pen.setColor(QColor(255, 255, 255));
    painter.setPen(pen);
    // The text rectangle leaves room at the edges so the number sits inside the border.
    painter.drawText(QRect(QPoint(5, 0), QPoint(width() - 6, height() - 2)), Qt::AlignHCenter | Qt::AlignVCenter,
                     QString::number(hotspot_id, 10));
}
