/*
 * Builds a single style sheet from two parts. The base part holds the spacing, the text colour,
 * the margins and the tool-tip style. It is followed by one of four indicator parts, chosen by
 * which images are given and by the indicator colour. The constructors call init_toolkit_resources
 * first, then init with a zero indicator colour and no images, which selects the toolkit's
 * standard images.
 */
#include <qv/widgets/checkbox.h>

#include <qv/widgets/toolkit_resources.h>
#include <qv/widgets/tooltip_style.h>

namespace qv {

namespace {

// %1 is the spacing in pixels, and %2 to %4 are the text colour's red, green and blue.
const QString base_sheet = QStringLiteral("QCheckBox{spacing:%1px;color:rgb(%2,%3,%4);margin: 2px 0px 2px 2px;}") +
                           QLatin1String(tooltip_style_sheet);

// Both images given: %2 checked, %3 unchecked.
const QString both_images_indicator = QStringLiteral(
    "QCheckBox::indicator:enabled:unchecked{image:url(%3);border:1px solid rgb(99,99,99);width:14px;height:14px;}"
    "QCheckBox::indicator:enabled:checked{image:url(%2);border:3px solid rgb(255,255,255);width:10px;height:10px;}"
    "QCheckBox::indicator:!enabled:unchecked{image:url(%3);border:1px solid rgb(99,99,99);width:14px;height:14px;}"
    "QCheckBox::indicator:!enabled:checked{image:url(%2);border:3px solid rgb(255,255,255);width:10px;height:10px;}");

// Checked image only: %2.
const QString checked_image_indicator = QStringLiteral(
    "QCheckBox::indicator:enabled:unchecked{image:url(:/gui/checkbox/unchecked.png);}"
    "QCheckBox::indicator:enabled:checked{image:url(%2);border:3px solid rgb(255,255,255);width:10px;height:10px;}"
    "QCheckBox::indicator:!enabled:unchecked{image:url(:/gui/checkbox/disabled_unchecked.png);}"
    "QCheckBox::indicator:!enabled:checked{image:url(%2);border:3px solid rgb(255,255,255);width:10px;height:10px;}");

const QString standard_indicator = QStringLiteral(
    "QCheckBox::indicator:enabled:unchecked{image:url(:/gui/checkbox/unchecked.png);}"
    "QCheckBox::indicator:enabled:checked{image:url(:/gui/checkbox/checked.png);}"
    "QCheckBox::indicator:!enabled:unchecked{image:url(:/gui/checkbox/disabled_unchecked.png);}"
    "QCheckBox::indicator:!enabled:checked{image:url(:/gui/checkbox/disabled_checked.png);}");

// Colour squares: %2..%5 red, green, blue, alpha.
const QString colour_indicator = QStringLiteral(
    "QCheckBox::indicator:unchecked{background-color:rgba(%2,%3,%4,%5);border:1px solid "
    "rgb(99,99,99);width:14px;height:14px;}"
    "QCheckBox::indicator:checked{background-color:rgba(%2,%3,%4,%5);border:3px solid "
    "rgb(255,255,255);width:10px;height:10px;}");

// A short form of QString::number, used to fill the placeholders.
QString number(int value) { return QString::number(value); }

}  // namespace

checkbox::checkbox(const QString& text, QWidget* parent, bool checked) : QCheckBox(text, parent) {
    init_toolkit_resources();
    init(4, QColor(0, 0, 0, 0), QString(), QString(), QColor(198, 213, 210, 255));
    // Set after init, so the indicator for the initial state already comes from the new sheet.
    setChecked(checked);
}

checkbox::checkbox(QWidget* parent, bool checked) : checkbox(QString(), parent, checked) {}

checkbox::~checkbox() = default;

void checkbox::init(int spacing, const QColor& indicator_color, const QString& checked_image,
                    const QString& unchecked_image, const QColor& text_color) {
    // Every placeholder set is filled in one pass, so a path holding "%2" stays as it is.
    QString sheet = base_sheet.arg(number(spacing), number(text_color.red()), number(text_color.green()),
                                   number(text_color.blue()));
    if (!checked_image.isEmpty()) {
        if (!unchecked_image.isEmpty())
            sheet += both_images_indicator.arg(checked_image, unchecked_image);
        else
            sheet += checked_image_indicator.arg(checked_image);
    } else if (indicator_color == QColor(0, 0, 0, 0)) {
        sheet += standard_indicator;
    } else {
        // Colour squares have no enabled or disabled rules, so a disabled box looks the same as an
        // enabled one.
        sheet += colour_indicator.arg(number(indicator_color.red()), number(indicator_color.green()),
                                      number(indicator_color.blue()), number(indicator_color.alpha()));
    }
    setStyleSheet(sheet);
}

}  // namespace qv
