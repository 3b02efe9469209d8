#pragma once
// Placing a widget in an lfgui::qt_hybrid by fixed pixels, the way every panel of the main
// window is laid out, and the small widgets the option panel is made of.
#include <lfgui/qt_hybrid.h>
#include <qv/image/pixel.h>
#include <qv/widgets/button_dark.h>
#include <qv/widgets/lineedit.h>

#include <QLabel>
#include <QString>

// Adds `widget` to `parent` at x, y with width x height pixels, plus fractions of the parent's
// width (x_rel, width_rel); returns the widget for chaining.
template <typename W>
W* place(lfgui::qt_hybrid* parent, W* widget, int x, int y, int width, int height, float x_rel = 0.f,
         float width_rel = 0.f) {
    lfgui::qt_hybrid_child child{widget};
    child.x_px = x;
    child.x_rel = x_rel;
    child.y_px = y;
    child.width_px = width;
    child.width_rel = width_rel;
    child.height_px = height;
    parent->add_child(child);
    return widget;
}

// A label with a literal style sheet.
inline QLabel* styled_label(const QString& text, const char* style) {
    auto* label = new QLabel(text);
    label->setStyleSheet(QLatin1String(style));
    return label;
}

// An empty line edit whose text is centred both ways.
inline qv::lineedit* centred_field() {
    auto* field = new qv::lineedit;
    field->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    return field;
}

// A small dark button with an icon in the panels' two colours: light under the pointer, grey
// otherwise; the icon's top-left corner at (icon_x, icon_y), -1 centring it on that axis.
inline qv::button_dark* small_icon_button(const QString& icon, int icon_x, int icon_y) {
    auto* button = new qv::button_dark;
    button->set_icon(icon, icon_x, icon_y, qv::make_argb(255, 240, 240, 240), qv::make_argb(255, 129, 136, 133));
    return button;
}
