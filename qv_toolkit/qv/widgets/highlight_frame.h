#pragma once
// The light frame that toggle and plain buttons draw while checked or flashing.
#include <QPainter>
#include <QRect>

namespace qv {

inline void draw_highlight_frame(QPainter& painter, const QRect& rect) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(222, 222, 222), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect);
}

}  // namespace qv
