#include <qv/merge_stylesheet.h>

#include <QWidget>

namespace qv {

void merge_stylesheet(QWidget* widget, QString& declarations) {
    if (declarations.isEmpty())
        return;
    if (!declarations.endsWith(QLatin1Char(';')))
        declarations += QLatin1Char(';');

    QString sheet = widget->styleSheet();
    int i = 0;
    while (i < declarations.size()) {
        const int end = declarations.indexOf(QLatin1Char(';'), i);  // the text ends in ';', so found
        const QString declaration = declarations.mid(i, end - i + 1);
        i = end + 1;
        if (declaration.size() == 1)
            continue;  // a bare ';' declares nothing
        const int colon = declaration.indexOf(QLatin1Char(':'));
        const QString key = colon >= 0 ? declaration.left(colon + 1) : declaration;

        const int found = sheet.indexOf(key);
        if (found < 0) {
            sheet += declaration;
            continue;
        }
        // An old declaration without its ';' runs to the end of the sheet.
        const int old_end = sheet.indexOf(QLatin1Char(';'), found);
        const int old_length = (old_end >= 0 ? old_end + 1 : sheet.size()) - found;
        if (sheet.midRef(found, old_length) == declaration)
            return;
        sheet.replace(found, old_length, declaration);
    }
    widget->setStyleSheet(sheet);
}

}  // namespace qv
