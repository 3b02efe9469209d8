#include <qv/widgets/merge_stylesheet.h>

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
        // An old declaration without its ';' ends before its rule's '}' or at the end of the
        // sheet; the new one brings the ';', so the sheet stays well formed.
        const int semicolon = sheet.indexOf(QLatin1Char(';'), found);
        const int brace = sheet.indexOf(QLatin1Char('}'), found);
        int old_length = sheet.size() - found;
        if (semicolon >= 0 && (brace < 0 || semicolon < brace))
            old_length = semicolon + 1 - found;
        else if (brace >= 0)
            old_length = brace - found;
        if (sheet.midRef(found, old_length) == declaration)
            return;
        sheet.replace(found, old_length, declaration);
    }
    widget->setStyleSheet(sheet);
}

}  // namespace qv
