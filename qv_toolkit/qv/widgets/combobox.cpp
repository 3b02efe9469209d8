/*
 * A dark combo box. A single style sheet covers the box, its popup list, the drop-down button and
 * arrow, and the vertical scroll bar. The wheel can be turned off per instance with ignore_wheel.
 */
#include <qv/widgets/combobox.h>

#include <qv/widgets/toolkit_resources.h>
#include <qv/widgets/tooltip_style.h>

#include <QWheelEvent>

namespace qv {

combobox::combobox(bool ignore_wheel, QWidget* parent) : QComboBox(parent), ignore_wheel(ignore_wheel) {
    init_toolkit_resources();
    // The static sheet is built once, at the first construction, and every later combobox reuses
    // it. Setting add-line and sub-line to zero height removes the scroll bar's arrow buttons.
    static const QString sheet =
        QStringLiteral(
            "QComboBox{padding-left:0.2em;margin-top:0px;margin-bottom:0px;outline:0px;selection-background-color:"
            "rgb(200,210,200);font-size:12px;background-color:rgb(36,36,36);border: 1px solid "
            "rgb(99,99,99);selection-color:#000;}"
            "QComboBox QAbstractItemView{margin-top:0px;margin-bottom:0px;outline:0px;selection-background-color:"
            "rgb(200,210,200);background-color:rgb(36,36,36);border: 1px solid rgb(99,99,99);selection-color:#000;}"
            "QComboBox QAbstractItemView::item{padding-left:0.5em;}"
            "QComboBox::drop-down{outline:0px;selection-background-color:rgb(200,210,200);border-width:0px;"
            "border-left:1px solid rgb(99,99,99);}"
            "QComboBox::down-arrow{image:url(:/gui/combobox/arrow.png);width:20;}") +
        QLatin1String(tooltip_style_sheet) +
        QStringLiteral(
            "QScrollBar:vertical{border: none; background-color:rgb(47,47,47); width:11px; margin: 0px 0px 0px 0px; }"
            "QScrollBar::handle:vertical{border: 1px solid black; border-radius: 5px; background: rgb(0,0,0); "
            "min-height: 20px;}"
            "QScrollBar::add-line:vertical{background: black; height: 0px; subcontrol-position: bottom; "
            "subcontrol-origin: margin;}"
            "QScrollBar::sub-line:vertical{background: black; height: 0px; subcontrol-position: top; "
            "subcontrol-origin: margin;}");
    setStyleSheet(sheet);
}

combobox::~combobox() = default;

void combobox::wheelEvent(QWheelEvent* event) {
    // The event is neither passed to QComboBox nor ignored. It stays accepted, so the wheel
    // changes nothing here and the event is not passed on to the parent either.
    if (ignore_wheel)
        return;
    QComboBox::wheelEvent(event);
}

}  // namespace qv
