/*
 * Gives a QLabel the toolkit's tool-tip style sheet when it is built.
 */
#include <qv/widgets/label.h>

#include <qv/widgets/tooltip_style.h>

namespace qv {

label::label(const QString& text) : QLabel(text) { setStyleSheet(QLatin1String(tooltip_style_sheet)); }

label::~label() = default;

}  // namespace qv
