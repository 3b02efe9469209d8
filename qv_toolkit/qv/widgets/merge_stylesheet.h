#pragma once
// Sets single declarations in a widget's existing style sheet.
#include <QString>

class QWidget;

namespace qv {

// `declarations` is "name:value;" one after another (a missing final ';' is added to the
// caller's text). Each name is searched as "name:" anywhere in the sheet, case-sensitive (so
// "size:" also matches inside "font-size:"): a found declaration is replaced, a missing one is
// appended to the very end of the sheet. A found declaration without its ';' ends before its
// rule's '}' (or at the end of the sheet). When a declaration is already there exactly, the
// merge stops and the sheet is left as it was, also for declarations merged before it. An
// empty text does nothing.
void merge_stylesheet(QWidget* widget, QString& declarations);

}  // namespace qv
