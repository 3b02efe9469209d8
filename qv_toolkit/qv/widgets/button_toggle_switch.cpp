/*
 * Keeps the style sheet's background image in step with the checked state. Each press and release
 * sets a new sheet. Each paint compares the sheet of the current state with the one in use and
 * replaces it when they differ, which also catches changes made from code. Clearing
 * highlight_follows_checked stops the base class from copying the checked state into highlight.
 */
#include <qv/widgets/button_toggle_switch.h>

#include <qv/widgets/tooltip_style.h>

#include <QMouseEvent>

namespace qv {

button_toggle_switch::button_toggle_switch(const QString& unchecked, const QString& checked, QWidget* parent)
    : button_toggle(parent, false, QRect()), image_unchecked(unchecked), image_checked(checked) {
    highlight_follows_checked = false;
    update_stylesheet();
}

button_toggle_switch::~button_toggle_switch() = default;

QString button_toggle_switch::current_sheet() const {
    // Without a border: a native frame would be drawn over the image.
    return QStringLiteral("QPushButton{background-image:url(") + (isChecked() ? image_checked : image_unchecked) +
           QStringLiteral(");border:none;}") + QLatin1String(tooltip_style_sheet);
}

void button_toggle_switch::update_stylesheet() {
    update();
    setStyleSheet(current_sheet());
}

void button_toggle_switch::paintEvent(QPaintEvent* event) {
    button_toggle::paintEvent(event);
    const QString sheet = current_sheet();
    // The comparison matters because setting a sheet causes another paint. That paint then finds
    // the sheets equal and stops.
    if (sheet != styleSheet())
        setStyleSheet(sheet);
}

void button_toggle_switch::mousePressEvent(QMouseEvent* event) {
    button_toggle::mousePressEvent(event);
    update_stylesheet();
    // For example, a right press on a checked switch toggles it off at once, but a left press
    // leaves unchecking to the click.
    if (toggle_on_press && !(event->button() == Qt::LeftButton && isChecked())) {
        toggle();
        // Up again, so the release does not click it back.
        setDown(false);
    }
}

void button_toggle_switch::mouseReleaseEvent(QMouseEvent* event) {
    button_toggle::mouseReleaseEvent(event);
    update_stylesheet();
}

}  // namespace qv
