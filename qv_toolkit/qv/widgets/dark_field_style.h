#pragma once
// The style sheet shared by the dark line and text edits, for one class selector
// (a namespaced class in style-sheet form: "qv--lineedit" for qv::lineedit).
#include <qv/widgets/tooltip_style.h>

#include <QString>

namespace qv {

inline QString dark_field_style_sheet(const QString& selector) {
    return QStringLiteral("%1{    background:rgb(38,38,38);    color:rgb(198,213,210);    border: 1px solid "
                          "rgb(99,99,99);    selection-background-color:rgb(198,213,210);    selection-color: "
                          "#000;}%1:disabled{    border: 1px solid rgb(75,75,75);    background: rgb(47,47,47);    "
                          "color: rgb(100,100,100);}")
               .arg(selector) +
           QLatin1String(tooltip_style_sheet);
}

}  // namespace qv
