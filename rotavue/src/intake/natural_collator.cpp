/*
 * Builds a numeric-mode collator from the default locale, using English when the locale is C.
 */
#include "intake/natural_collator.h"

#include <QLocale>

QCollator natural_collator(Qt::CaseSensitivity case_sensitivity) {
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English);
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(case_sensitivity);
    return collator;
}
