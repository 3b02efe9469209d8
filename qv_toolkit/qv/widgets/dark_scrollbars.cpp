/*
 * Styles the two scroll bars of a scroll area dark. One "fusion" style instance is shared by both
 * bars and parented to the area. Each bar gets the sheet for its orientation. The sheets set the
 * track colour and thickness and a rounded black handle with a minimum length, and they give the
 * add and sub lines zero size so no arrow buttons show.
 */
#include <qv/widgets/dark_scrollbars.h>

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>

namespace qv {

namespace {

constexpr char vertical_sheet[] =
    "QScrollBar:vertical {    border: none;    background-color:rgb(47,47,47);    width:11px;        margin: 0px "
    "0px 0px 0px;}QScrollBar::handle:vertical {    border: 1px solid black;    border-radius: 5px;    background: "
    "rgb(0,0,0);    min-height: 20px;}QScrollBar::add-line:vertical {    background: black;    height: 0px;    "
    "subcontrol-position: bottom;    subcontrol-origin: margin;}QScrollBar::sub-line:vertical {    background: "
    "black;    height: 0px;    subcontrol-position: top;    subcontrol-origin: margin;}";

constexpr char horizontal_sheet[] =
    "QScrollBar:horizontal {    border: none;    background-color:rgb(47,47,47);    height:11px;        margin: "
    "0px 0px 0px 0px;}QScrollBar::handle:horizontal {    border: 1px solid black;    border-radius: 5px;    "
    "background: rgb(0,0,0);    min-width: 20px;}QScrollBar::add-line:horizontal {    background: black;    width: "
    "0px;    subcontrol-position: left;    subcontrol-origin: margin;}QScrollBar::sub-line:horizontal {    "
    "background: black;    width: 0px;    subcontrol-position: right;    subcontrol-origin: margin;}";

// A missing bar is skipped; without a style the bar keeps the one it has and still gets its sheet.
void style_bar(QScrollBar* bar, QStyle* style, const char* sheet) {
    if (bar == nullptr)
        return;
    if (style != nullptr)
        bar->setStyle(style);
    bar->setStyleSheet(QLatin1String(sheet));
}

}  // namespace

void set_dark_scrollbars(QAbstractScrollArea* area) {
    // One "fusion" instance serves both bars; made a child of the area after the bars, it is
    // destroyed after them.
    QStyle* const fusion = QStyleFactory::create(QStringLiteral("fusion"));
    // If the factory knows no "fusion" style, null goes on to style_bar and the bars only get
    // their sheets.
    if (fusion != nullptr)
        fusion->setParent(area);
    style_bar(area->verticalScrollBar(), fusion, vertical_sheet);
    style_bar(area->horizontalScrollBar(), fusion, horizontal_sheet);
}

}  // namespace qv
