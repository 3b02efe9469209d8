/*
 * The flash is started on release. Without a highlight rectangle, merge_stylesheet swaps between
 * the rest and flash declarations. With one, the highlight flag makes paintEvent draw the frame
 * there. A single-shot timer ends the flash in deaktivate_highlight.
 */
#include <qv/widgets/button.h>

#include <qv/widgets/highlight_frame.h>
#include <qv/widgets/merge_stylesheet.h>

#include <QTimer>

namespace qv {

namespace {

constexpr int flash_milliseconds = 200;

void merge(QWidget* widget, const char* declarations) {
    QString text = QLatin1String(declarations);
    merge_stylesheet(widget, text);
}

// Rest and flash trade a 2-pixel margin for a 2-pixel border, so the button's content stays in the
// same place during the flash.
constexpr char rest_declarations[] = "border:none;margin:2px 2px 2px 2px;";
constexpr char flash_declarations[] = "margin:0px 0px 0px 0px;border:2px solid rgb(222,222,222);";

}  // namespace

button::button(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    merge(this, rest_declarations);
    setFocusPolicy(Qt::NoFocus);
}

button::button(QWidget* parent, QRect rect) : button(QString(), parent) {
    // With a rect of (0,0) to (29,29) the frame runs from (4,4) to (30,30).
    highlight_rect = rect.adjusted(4, 4, 1, 1);
}

button::~button() = default;

void button::mouseReleaseEvent(QMouseEvent*) {
    if (!highlight_rect.isValid())
        merge(this, flash_declarations);
    // The timer's context is this button, so Qt drops it if the button is destroyed first.
    QTimer::singleShot(flash_milliseconds, this, &button::deaktivate_highlight);
    highlight = true;
    update();
    // The press left the button down; the base release, which would click a second time, does not run.
    setDown(false);
    emit clicked(false);
    emit released();
    emit toggled(isChecked());
}

void button::deaktivate_highlight() {
    if (!highlight_rect.isValid())
        merge(this, rest_declarations);
    highlight = false;
    update();
}

void button::paintEvent(QPaintEvent* event) {
    QPushButton::paintEvent(event);
    if (highlight_rect.isValid() && highlight) {
        QPainter painter(this);
        draw_highlight_frame(painter, highlight_rect);
    }
}

}  // namespace qv
