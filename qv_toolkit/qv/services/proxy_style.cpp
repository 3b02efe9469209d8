/*
 * Answers the two tool-tip delay hints from stored values, which start from the current
 * application style's values and can be changed later; every other hint goes to the base proxy.
 */
#include <qv/services/proxy_style.h>

#include <QApplication>

namespace qv {

// The values are copied once, so a later change of the application style does not change them.
proxy_style::proxy_style()
    : tooltip_delay(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay)),
      tooltip_cooldown(QApplication::style()->styleHint(QStyle::SH_ToolTip_FallAsleepDelay)) {}

proxy_style::~proxy_style() = default;

int proxy_style::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                           QStyleHintReturn* return_data) const {
    switch (hint) {
    case QStyle::SH_ToolTip_FallAsleepDelay:
        return tooltip_cooldown;
    case QStyle::SH_ToolTip_WakeUpDelay:
        return tooltip_delay;
    default:
        // Every hint except the two delays is answered by the proxied base style.
        return QProxyStyle::styleHint(hint, option, widget, return_data);
    }
}

void proxy_style::set_tooltip_delay(int milliseconds) { tooltip_delay = milliseconds; }

void proxy_style::set_tooltip_cooldown(int milliseconds) { tooltip_cooldown = milliseconds; }

}  // namespace qv
