/*
 * Hands each paint event to the caller's paint_function, drawing nothing, not even QPushButton's
 * own face, without one.
 */
#include <qv/widgets/button_custom.h>

#include <QPainter>

namespace qv {

button_custom::button_custom(QWidget* parent) : QPushButton(parent) {}

button_custom::~button_custom() = default;

void button_custom::paintEvent(QPaintEvent*) {
    if (!paint_function)
        return;
    QPainter painter(this);
    paint_function(painter);
}

}  // namespace qv
