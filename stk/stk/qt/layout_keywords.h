#pragma once
// The keywords that configure a layout cell, written inline where a cell is added:
//
//     using namespace stk::qt::property;
//     grid->add(label, margin_top(4), size(15, 15), hide);
//
// Calling a keyword stores its values in the keyword object and yields a list pointing at it,
// so a list is valid together with the values its keywords hold when it is applied; a keyword
// named twice in one list applies the value stored last. Two consequences, since C++ leaves the
// order of argument evaluation open:
//   - naming one keyword twice among the arguments of one call applies whichever call ran last;
//   - a widget whose constructor calls keywords must not be constructed among the arguments of
//     the add that receives it (construct it first), or it may overwrite the caller's values.
// GUI thread only.
#include <stk/property.h>
#include <stk/qt/cell.h>

#include <QString>
#include <utility>

namespace stk::qt {

namespace property {

// Four values: top, right, bottom, left.
extern stk::property_type<int, 4> margin;
extern stk::property_type<int> margin_top;
extern stk::property_type<int> margin_bottom;
extern stk::property_type<int> margin_left;
extern stk::property_type<int> margin_right;
// Four values: top, right, bottom, left.
extern stk::property_type<int, 4> padding;
extern stk::property_type<int> padding_top;
extern stk::property_type<int> padding_bottom;
extern stk::property_type<int> padding_left;
extern stk::property_type<int> padding_right;
// Fixed widget width and height.
extern stk::property_type<int> width;
extern stk::property_type<int> height;
// Width, height: fixed for the cell, and the widget's fixed size at once.
extern stk::property_type<int, 2> size;
// Merged into the widget's style sheet (see stylesheet.h).
extern stk::property_type<QString> style_sheet;
// Appended to the background widget's style sheet.
extern stk::property_type<QString> background_style_sheet;
// Clears the background widget's colour and image.
extern stk::property_type<void> background_disable;
extern stk::property_type<int> row_height;
extern stk::property_type<int> row_span;
extern stk::property_type<int> column_span;
extern stk::property_type<int> column_width;
extern stk::property_type<void> hide;
extern stk::property_type<void> disable;
extern stk::property_type<int> cell_column_width;
extern stk::property_type<void> newline;
extern stk::property_type<int> offset_x;
extern stk::property_type<int> offset_y;
// x, y.
extern stk::property_type<int, 2> offset;
// Fixed width and height taken from the widget's current size.
extern stk::property_type<void> widget_size;
// As widget_size, and the widget's width becomes the cell's cell_column_width.
extern stk::property_type<void> widget_size_as_cell_column_width;

}  // namespace property

// Applies one keyword to `target`; a keyword that is none of the above is ignored.
void apply_property(cell& target, const stk::property& keyword);

// Applies every keyword of the joined lists, in order.
template <typename... Lists>
void apply_properties(cell& target, Lists&&... lists) {
    for (const stk::property* keyword : stk::make_property_vector(std::forward<Lists>(lists)...))
        if (keyword != nullptr)
            apply_property(target, *keyword);
}

}  // namespace stk::qt
