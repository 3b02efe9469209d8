/*
 * A QRadioButton whose style sheet draws the toolkit's indicator images for each enabled and
 * checked state and adds the tool-tip style.
 */
#include <qv/widgets/radio.h>

#include <qv/widgets/toolkit_resources.h>
#include <qv/widgets/tooltip_style.h>

namespace qv {

radio::radio(const QString& text, QWidget* parent) : QRadioButton(text, parent) {
    // Runs before init() sets the sheet that refers to :/gui/radio images.
    init_toolkit_resources();
    init();
}

radio::~radio() = default;

void radio::init() {
    // Built once for all buttons; the %1 placeholder keeps each button's spacing separate.
    static const QString sheet =
        QStringLiteral("QRadioButton{spacing:%1px;}"
                       "QRadioButton::indicator:enabled:unchecked{image:url(:/gui/radio/unchecked.png);}"
                       "QRadioButton::indicator:enabled:checked{image:url(:/gui/radio/checked.png);}"
                       "QRadioButton::indicator:!enabled:unchecked{image:url(:/gui/radio/disabled_unchecked.png);}"
                       "QRadioButton::indicator:!enabled:checked{image:url(:/gui/radio/disabled_checked.png);}") +
        QLatin1String(tooltip_style_sheet);
    // arg() fills the placeholder on each call, so changing indicator_spacing takes effect only
    // when init() runs again.
    setStyleSheet(sheet.arg(indicator_spacing));
}

}  // namespace qv
