/*
 * Defines the keyword objects that cell configuration lists carry, and apply_property, which
 * matches one keyword by its id and writes its value into a cell or the cell's widget. Most
 * keywords only set cell fields that add_ and setGeometry read later; size, hide, disable and
 * style_sheet also act on the widget at once, and the two background keywords create the cell's
 * background widget through cell::background. The value is read from the keyword object of that
 * id, the passed property serving only to match the id.
 */
#include <stk/qt/layout_keywords.h>

#include <stk/qt/stylesheet.h>

#include <QWidget>

namespace stk::qt {

namespace property {

// Constructed in this order, which is also their id order.
stk::property_type<int, 4> margin;
stk::property_type<int> margin_top;
stk::property_type<int> margin_bottom;
stk::property_type<int> margin_left;
stk::property_type<int> margin_right;
stk::property_type<int, 4> padding;
stk::property_type<int> padding_top;
stk::property_type<int> padding_bottom;
stk::property_type<int> padding_left;
stk::property_type<int> padding_right;
stk::property_type<int> width;
stk::property_type<int> height;
stk::property_type<int, 2> size;
stk::property_type<QString> style_sheet;
stk::property_type<QString> background_style_sheet;
// The void keywords carry no value and act by being present.
stk::property_type<void> background_disable;
stk::property_type<int> row_height;
stk::property_type<int> row_span;
stk::property_type<int> column_span;
stk::property_type<int> column_width;
stk::property_type<void> hide;
stk::property_type<void> disable;
stk::property_type<int> cell_column_width;
stk::property_type<void> newline;
stk::property_type<int> offset_x;
stk::property_type<int> offset_y;
stk::property_type<int, 2> offset;
stk::property_type<void> widget_size;
stk::property_type<void> widget_size_as_cell_column_width;

}  // namespace property

namespace {

// Four keyword values come as top, right, bottom, left; the cell keeps its sides by `cell::side`.
void set_sides(std::array<float, 4>& sides, const std::vector<int>& top_right_bottom_left) {
    // Keyword values come in CSS order; e.g. {1, 2, 3, 4} give top 1, right 2, bottom 3, left 4.
    // The list must hold four values.
    sides[cell::top] = static_cast<float>(top_right_bottom_left[0]);
    sides[cell::right] = static_cast<float>(top_right_bottom_left[1]);
    sides[cell::bottom] = static_cast<float>(top_right_bottom_left[2]);
    sides[cell::left] = static_cast<float>(top_right_bottom_left[3]);
}

// Appends to the widget's current sheet, so the rules set before stay in it.
void append_style_sheet(QWidget* widget, const QString& text) { widget->setStyleSheet(widget->styleSheet() + text); }

}  // namespace

void apply_property(cell& target, const stk::property& keyword) {
    namespace kw = stk::qt::property;
    // Matching is by id alone, through an if-else chain; a keyword with no branch changes nothing.
    const auto is = [&keyword](const stk::property& candidate) { return keyword.id == candidate.id; };
    const auto f = [](int value) { return static_cast<float>(value); };
    QWidget* const widget = target.placed_widget.data();

    if (is(kw::margin)) {
        // A margin of 0 counts as set, so it pins a fixed-size widget to that side instead of
        // centring it (see fit).
        set_sides(target.margins, kw::margin.values);
    } else if (is(kw::margin_top)) {
        target.margins[cell::top] = f(kw::margin_top.value);
    } else if (is(kw::margin_bottom)) {
        target.margins[cell::bottom] = f(kw::margin_bottom.value);
    } else if (is(kw::margin_left)) {
        target.margins[cell::left] = f(kw::margin_left.value);
    } else if (is(kw::margin_right)) {
        target.margins[cell::right] = f(kw::margin_right.value);
    } else if (is(kw::padding)) {
        set_sides(target.paddings, kw::padding.values);
    } else if (is(kw::padding_top)) {
        target.paddings[cell::top] = f(kw::padding_top.value);
    } else if (is(kw::padding_bottom)) {
        target.paddings[cell::bottom] = f(kw::padding_bottom.value);
    } else if (is(kw::padding_left)) {
        target.paddings[cell::left] = f(kw::padding_left.value);
    } else if (is(kw::padding_right)) {
        target.paddings[cell::right] = f(kw::padding_right.value);
    } else if (is(kw::width)) {
        target.width = f(kw::width.value);
    } else if (is(kw::height)) {
        target.height = f(kw::height.value);
    } else if (is(kw::size)) {
        // Sets both the cell's fixed size, used by fit at each layout pass, and the widget's own
        // fixed size now; without a widget only the cell fields change.
        target.width = f(kw::size.values[0]);
        target.height = f(kw::size.values[1]);
        if (widget)
            widget->setFixedSize(kw::size.values[0], kw::size.values[1]);
    } else if (is(kw::style_sheet)) {
        if (widget)
            stylesheet(widget->styleSheet() + kw::style_sheet.value).apply(widget);
    } else if (is(kw::background_style_sheet)) {
        // background() makes the background widget on first use, so this keyword gives the cell
        // one, which place then sizes and lowers.
        append_style_sheet(target.background(), kw::background_style_sheet.value);
    } else if (is(kw::background_disable)) {
        // Also makes the background widget, then clears its colour and image.
        append_style_sheet(target.background(), QStringLiteral("background-color:none;background-image:none;"));
    } else if (is(kw::row_height)) {
        // Written to the row's entry only by automatic add_, not by placement at a position; the
        // same holds for column_width.
        target.row_height = kw::row_height.value;
    } else if (is(kw::row_span)) {
        // Spans take effect when recalc_spannings lays their placeholders.
        target.row_span = kw::row_span.value;
    } else if (is(kw::column_span)) {
        target.column_span = kw::column_span.value;
    } else if (is(kw::column_width)) {
        target.column_width = kw::column_width.value;
    } else if (is(kw::hide)) {
        if (widget)
            widget->setVisible(false);
    } else if (is(kw::disable)) {
        if (widget)
            widget->setEnabled(false);
    } else if (is(kw::cell_column_width)) {
        target.cell_column_width = kw::cell_column_width.value;
    } else if (is(kw::newline)) {
        target.newline = true;
    } else if (is(kw::offset_x)) {
        target.offset_x = kw::offset_x.value;
    } else if (is(kw::offset_y)) {
        target.offset_y = kw::offset_y.value;
    } else if (is(kw::offset)) {
        target.offset_x = kw::offset.values[0];
        target.offset_y = kw::offset.values[1];
    } else if (is(kw::widget_size) || is(kw::widget_size_as_cell_column_width)) {
        // Without a widget nothing is taken; the widget's geometry as it stands now, before any
        // pass of this layout, becomes the cell's fixed size.
        if (!widget)
            return;
        target.width = f(widget->geometry().width());
        target.height = f(widget->geometry().height());
        // The widget's width also becomes the room the cell takes in its row; e.g. a 60-pixel
        // button puts the next widget of the row 60 pixels right of its own left edge.
        if (is(kw::widget_size_as_cell_column_width))
            target.cell_column_width = widget->geometry().width();
    }
}

}  // namespace stk::qt
