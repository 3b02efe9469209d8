/*
 * A QLabel that sends clicked() on a left mouse press; both constructors give it the tool-tip
 * style sheet.
 */
#include <qv/widgets/clickable_label.h>

#include <qv/widgets/tooltip_style.h>

#include <QMouseEvent>

namespace qv {

clickable_label::clickable_label(const QString& text, bool hand_cursor, QWidget* parent) : QLabel(text, parent) {
    if (hand_cursor)
        setCursor(Qt::PointingHandCursor);
    setStyleSheet(QLatin1String(tooltip_style_sheet));
}

clickable_label::clickable_label(QWidget* parent) : QLabel(parent) {
    setStyleSheet(QLatin1String(tooltip_style_sheet));
}

clickable_label::~clickable_label() = default;

void clickable_label::mousePressEvent(QMouseEvent* event) {
    // The QLabel handler is never called, so no press is passed on to the base class.
    if (event->button() == Qt::LeftButton)
        emit clicked();
}

}  // namespace qv
