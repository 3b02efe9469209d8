/*
 * Checks the style sheets that the qv styled widgets install, and checks that those sheets take
 * effect. The expected sheets are built here from shared fragments and compared as whole strings.
 * The tooltip fragment closes most sheets, and checkbox_base plus standard_indicators give the
 * expected checkbox sheet. Rendering a widget and probing its pixels shows that the selectors
 * reach the namespaced classes. The remaining tests cover behaviour: the combobox wheel flag,
 * which mouse events make a clickable label emit clicked, and the size and look of the text edit's
 * scroll bars.
 */
#include "widget_test_support.h"

#include <qv/widgets/checkbox.h>
#include <qv/widgets/clickable_label.h>
#include <qv/widgets/combobox.h>
#include <qv/widgets/label.h>
#include <qv/widgets/lineedit.h>
#include <qv/widgets/radio.h>
#include <qv/widgets/textedit.h>

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWheelEvent>

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using widget_test::contains_colour;
using widget_test::near;
using widget_test::render;

// Appended after the widget's own rules. In the combobox sheet it sits between the down-arrow rule
// and the scroll bar rules.
const QString tooltip =
    "QToolTip{border:1px solid rgb(99,99,99);background-image:none;background-color:rgb(47,47,47);}";

// Gives the leading part of every checkbox sheet, tooltip rules included, so any indicator rules
// follow the tooltip. Only red, green and blue are formatted: init with text colour (10,20,30,40)
// is expected as "color:rgb(10,20,30)", without its alpha.
QString checkbox_base(int spacing, int r, int g, int b) {
    return QString("QCheckBox{spacing:%1px;color:rgb(%2,%3,%4);margin: 2px 0px 2px 2px;}").arg(spacing).arg(r).arg(g).arg(b) +
           tooltip;
}

// The resource images that a checkbox uses when it has neither a custom checked image nor a
// non-transparent indicator colour.
const QString standard_indicators =
    "QCheckBox::indicator:enabled:unchecked{image:url(:/gui/checkbox/unchecked.png);}"
    "QCheckBox::indicator:enabled:checked{image:url(:/gui/checkbox/checked.png);}"
    "QCheckBox::indicator:!enabled:unchecked{image:url(:/gui/checkbox/disabled_unchecked.png);}"
    "QCheckBox::indicator:!enabled:checked{image:url(:/gui/checkbox/disabled_checked.png);}";

// Together the cases show the choice: an unchecked image without a checked image is ignored, a
// checked image takes both checked states and the missing unchecked image falls back to the
// resource, and any non-zero alpha, even 1, switches to background-colour rules without enabled
// states. The "/u%2.png" path checks that an image path containing "%2" reaches the sheet
// unchanged, although QString::arg would replace it.
TEST(checkbox, init_chooses_the_indicator_text) {
    struct init_case {
        const char* name;
        QColor indicator;
        QString checked_image, unchecked_image;
        QString expected_indicators;
    };
    const std::vector<init_case> cases = {
        {"no images, transparent black: standard images", QColor(0, 0, 0, 0), "", "", standard_indicators},
        {"unchecked image alone is ignored", QColor(0, 0, 0, 0), "", "/u%2.png", standard_indicators},
        {"both images", QColor(0, 0, 0, 0), "/c.png", "/u%2.png",
         "QCheckBox::indicator:enabled:unchecked{image:url(/u%2.png);border:1px solid rgb(99,99,99);width:14px;height:14px;}"
         "QCheckBox::indicator:enabled:checked{image:url(/c.png);border:3px solid rgb(255,255,255);width:10px;height:10px;}"
         "QCheckBox::indicator:!enabled:unchecked{image:url(/u%2.png);border:1px solid rgb(99,99,99);width:14px;height:14px;}"
         "QCheckBox::indicator:!enabled:checked{image:url(/c.png);border:3px solid rgb(255,255,255);width:10px;height:10px;}"},
        {"checked image only", QColor(1, 2, 3), "/c.png", "",
         "QCheckBox::indicator:enabled:unchecked{image:url(:/gui/checkbox/unchecked.png);}"
         "QCheckBox::indicator:enabled:checked{image:url(/c.png);border:3px solid rgb(255,255,255);width:10px;height:10px;}"
         "QCheckBox::indicator:!enabled:unchecked{image:url(:/gui/checkbox/disabled_unchecked.png);}"
         "QCheckBox::indicator:!enabled:checked{image:url(/c.png);border:3px solid rgb(255,255,255);width:10px;height:10px;}"},
        {"almost transparent black is a colour", QColor(0, 0, 0, 1), "", "",
         "QCheckBox::indicator:unchecked{background-color:rgba(0,0,0,1);border:1px solid rgb(99,99,99);width:14px;height:14px;}"
         "QCheckBox::indicator:checked{background-color:rgba(0,0,0,1);border:3px solid rgb(255,255,255);width:10px;height:10px;}"},
        {"colour indicators", QColor(200, 100, 50, 128), "", "",
         "QCheckBox::indicator:unchecked{background-color:rgba(200,100,50,128);border:1px solid rgb(99,99,99);width:14px;height:14px;}"
         "QCheckBox::indicator:checked{background-color:rgba(200,100,50,128);border:3px solid rgb(255,255,255);width:10px;height:10px;}"},
    };
    // One box serves every case, and each expected value is the whole sheet, so init must replace
    // the previous sheet rather than add to it.
    qv::checkbox box("text");
    for (const auto& c : cases) {
        box.init(6, c.indicator, c.checked_image, c.unchecked_image, QColor(10, 20, 30, 40));
        EXPECT_EQ(box.styleSheet(), checkbox_base(6, 10, 20, 30) + c.expected_indicators) << c.name;
    }
}

TEST(checkbox, defaults_and_standard_images) {
    // Two constructor forms: text, parent and checked state, or parent and checked state with
    // empty text. Both give spacing 4 and text colour 198,213,210.
    qv::checkbox unchecked("Loop", nullptr, false);
    qv::checkbox checked(nullptr, true);
    EXPECT_EQ(unchecked.styleSheet(), checkbox_base(4, 198, 213, 210) + standard_indicators);
    EXPECT_TRUE(unchecked.text() == "Loop" && !unchecked.isChecked());
    EXPECT_TRUE(checked.text().isEmpty() && checked.isChecked());

    // The tick of the resource image shows only on the checked box, and the resources are linked.
    qv::checkbox off(nullptr, false);
    // Sized so that the rendered image has room for the indicator.
    for (auto* box : {&off, &checked})
        box->resize(30, 20);
    const QColor tick(185, 198, 193);
    // The tick is looked for within 4 on the checked box, and its absence is checked within a
    // wider 30 on the unchecked box, so that a near shade there also fails.
    EXPECT_TRUE(contains_colour(render(checked), tick, 4));
    EXPECT_FALSE(contains_colour(render(off), tick, 30));
}

TEST(radio, sheet_carries_the_spacing) {
    qv::radio button("One");
    const QString images =
        "QRadioButton::indicator:enabled:unchecked{image:url(:/gui/radio/unchecked.png);}"
        "QRadioButton::indicator:enabled:checked{image:url(:/gui/radio/checked.png);}"
        "QRadioButton::indicator:!enabled:unchecked{image:url(:/gui/radio/disabled_unchecked.png);}"
        "QRadioButton::indicator:!enabled:checked{image:url(:/gui/radio/disabled_checked.png);}";
    EXPECT_EQ(button.styleSheet(), "QRadioButton{spacing:4px;}" + images + tooltip);
    // A new indicator_spacing reaches the sheet only when init is called again.
    button.indicator_spacing = 9;
    button.init();
    EXPECT_EQ(button.styleSheet(), "QRadioButton{spacing:9px;}" + images + tooltip);
}

TEST(fixed_sheets, labels_and_fields) {
    // %1 takes the type selector. Qt style sheets write the "::" of a namespaced class as "--",
    // hence "qv--lineedit" and "qv--textedit".
    const QString field =
        "%1{    background:rgb(38,38,38);    color:rgb(198,213,210);    border: 1px solid rgb(99,99,99);    "
        "selection-background-color:rgb(198,213,210);    selection-color: #000;}%1:disabled{    border: 1px solid "
        "rgb(75,75,75);    background: rgb(47,47,47);    color: rgb(100,100,100);}";
    qv::label plain("a");
    qv::clickable_label clickable("b", true);
    qv::clickable_label bare;
    qv::lineedit line("text");
    qv::textedit text("text");
    EXPECT_EQ(plain.styleSheet(), tooltip);
    EXPECT_EQ(plain.parent(), nullptr);
    EXPECT_EQ(clickable.styleSheet(), tooltip);
    EXPECT_EQ(clickable.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(bare.styleSheet(), tooltip);
    EXPECT_EQ(bare.cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(line.styleSheet(), field.arg("qv--lineedit") + tooltip);
    EXPECT_FALSE(line.testAttribute(Qt::WA_MacShowFocusRect));
    EXPECT_EQ(text.styleSheet(), field.arg("qv--textedit") + tooltip);
    EXPECT_FALSE(text.testAttribute(Qt::WA_MacShowFocusRect));
}

// Renders the widgets to show that the "qv--" selectors match. For an 80x24 line edit, the centre
// pixel (40,12) has the field background and the left pixel (0,12) the border colour, and
// disabling the widget changes the background to the disabled one.
TEST(fixed_sheets, class_selectors_reach_the_namespaced_classes) {
    qv::lineedit line("");
    line.resize(80, 24);
    EXPECT_TRUE(near(render(line).pixelColor(40, 12), QColor(38, 38, 38), 2));
    EXPECT_TRUE(near(render(line).pixelColor(0, 12), QColor(99, 99, 99), 2));
    line.setEnabled(false);
    EXPECT_TRUE(near(render(line).pixelColor(40, 12), QColor(47, 47, 47), 2));

    qv::textedit text;
    text.resize(80, 60);
    EXPECT_TRUE(near(render(text).pixelColor(40, 30), QColor(38, 38, 38), 2));
}

// The sheet must equal the concatenation exactly, so the same rules in another order fail this
// test.
TEST(combobox, sheet_has_the_rules_in_order) {
    qv::combobox box(false);
    const QString sheet = box.styleSheet();
    const std::vector<QString> rules = {
        "QComboBox{padding-left:0.2em;margin-top:0px;margin-bottom:0px;outline:0px;selection-background-color:rgb(200,"
        "210,200);font-size:12px;background-color:rgb(36,36,36);border: 1px solid rgb(99,99,99);selection-color:#000;}",
        "QComboBox QAbstractItemView{margin-top:0px;margin-bottom:0px;outline:0px;selection-background-color:rgb(200,"
        "210,200);background-color:rgb(36,36,36);border: 1px solid rgb(99,99,99);selection-color:#000;}",
        "QComboBox QAbstractItemView::item{padding-left:0.5em;}",
        "QComboBox::drop-down{outline:0px;selection-background-color:rgb(200,210,200);border-width:0px;border-left:"
        "1px solid rgb(99,99,99);}",
        "QComboBox::down-arrow{image:url(:/gui/combobox/arrow.png);width:20;}",
        tooltip,
        "QScrollBar:vertical{border: none; background-color:rgb(47,47,47); width:11px; margin: 0px 0px 0px 0px; }",
        "QScrollBar::handle:vertical{border: 1px solid black; border-radius: 5px; background: rgb(0,0,0); min-height: "
        "20px;}",
        "QScrollBar::add-line:vertical{background: black; height: 0px; subcontrol-position: bottom; subcontrol-origin: "
        "margin;}",
        "QScrollBar::sub-line:vertical{background: black; height: 0px; subcontrol-position: top; subcontrol-origin: "
        "margin;}",
    };
    QString joined;
    for (const auto& rule : rules)
        joined += rule;
    EXPECT_EQ(sheet, joined);
}

// Each pass builds a shown box at index 1 and sends it one wheel notch, an angle delta of -120 on
// y. The index stays at 1 when the wheel is ignored and moves to 2 when it is not.
TEST(combobox, wheel_is_ignored_only_with_the_flag) {
    for (const bool ignore : {true, false}) {
        qv::combobox box(ignore);
        box.addItems({"a", "b", "c"});
        box.setCurrentIndex(1);
        box.resize(100, 24);
        box.show();
        QWheelEvent wheel(QPointF(50, 12), box.mapToGlobal(QPoint(50, 12)), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&box, &wheel);
        EXPECT_EQ(box.currentIndex(), ignore ? 1 : 2) << "ignore wheel " << ignore;
    }
}

TEST(clickable_label, clicks_on_left_presses_only) {
    struct click_case {
        QEvent::Type type;
        Qt::MouseButton button;
        int clicks;
    };
    // Left press and left double click emit once each. Right and middle presses and a left release
    // emit nothing.
    const std::vector<click_case> cases = {
        {QEvent::MouseButtonPress, Qt::LeftButton, 1},   {QEvent::MouseButtonPress, Qt::RightButton, 0},
        {QEvent::MouseButtonPress, Qt::MiddleButton, 0}, {QEvent::MouseButtonRelease, Qt::LeftButton, 0},
        {QEvent::MouseButtonDblClick, Qt::LeftButton, 1},
    };
    for (const auto& c : cases) {
        // A fresh label and spy for each case, so that counts from earlier cases do not add up.
        qv::clickable_label target("x", false);
        QSignalSpy clicked(&target, &qv::clickable_label::clicked);
        QMouseEvent event(c.type, QPointF(1, 1), c.button, c.button, Qt::NoModifier);
        QApplication::sendEvent(&target, &event);
        EXPECT_EQ(clicked.count(), c.clicks) << "event " << c.type << " button " << c.button;
    }
}

TEST(textedit, scroll_bars_are_dark_and_thin) {
    qv::textedit text;
    QScrollBar* const vertical = text.verticalScrollBar();
    QScrollBar* const horizontal = text.horizontalScrollBar();
    EXPECT_TRUE(vertical->styleSheet().startsWith("QScrollBar:vertical {    border: none;"));
    EXPECT_TRUE(vertical->styleSheet().contains("min-height: 20px;"));
    EXPECT_TRUE(horizontal->styleSheet().startsWith("QScrollBar:horizontal {    border: none;"));
    EXPECT_TRUE(horizontal->styleSheet().contains("min-width: 20px;"));
    // The 11-pixel thickness already holds in the size hints, before any bar is shown.
    EXPECT_EQ(vertical->sizeHint().width(), 11) << "also before the bar is shown";
    EXPECT_EQ(horizontal->sizeHint().height(), 11);

    // 200 lines in an 80-pixel-high view force the vertical bar to show. wait_until holds the test
    // until it is visible before the bar is grabbed.
    text.setPlainText(QString("line\n").repeated(200));
    text.resize(120, 80);
    text.show();
    ASSERT_TRUE(widget_test::wait_until([&] { return vertical->isVisible(); }));
    const QImage bar = vertical->grab().toImage();
    EXPECT_EQ(bar.width(), 11);
    // The view is still scrolled to the top, so the bottom of the bar shows the track and y 10
    // falls on the handle.
    EXPECT_TRUE(near(bar.pixelColor(5, bar.height() - 3), QColor(47, 47, 47), 2)) << "the track";
    EXPECT_TRUE(near(bar.pixelColor(5, 10), QColor(0, 0, 0), 2)) << "the handle at the top";
}

}  // namespace
