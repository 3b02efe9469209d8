/*
 * Styles a QLineEdit with the dark field sheet for "qv--lineedit" and turns off the macOS focus
 * rectangle.
 */
#include <qv/widgets/lineedit.h>

#include <qv/widgets/dark_field_style.h>

namespace qv {

lineedit::lineedit(const QString& text, QWidget* parent) : QLineEdit(text, parent) {
    setStyleSheet(dark_field_style_sheet(QStringLiteral("qv--lineedit")));
    setAttribute(Qt::WA_MacShowFocusRect, false);
}

lineedit::lineedit(QWidget* parent) : lineedit(QString(), parent) {}

lineedit::~lineedit() = default;

}  // namespace qv
