/*
 * Sets up the toolkit's text edit with the dark field style sheet, dark scroll bars and no macOS
 * focus rectangle.
 */
#include <qv/widgets/textedit.h>

#include <qv/widgets/dark_field_style.h>
#include <qv/widgets/dark_scrollbars.h>

namespace qv {

textedit::textedit(const QString& text, QWidget* parent) : QTextEdit(text, parent) {
    setStyleSheet(dark_field_style_sheet(QStringLiteral("qv--textedit")));
    set_dark_scrollbars(this);
    setAttribute(Qt::WA_MacShowFocusRect, false);
}

textedit::~textedit() = default;

}  // namespace qv
