/*
 * Tests the layout keywords in stk::qt::property and stk::qt::apply_properties. Each keyword is a
 * global property object: calling it stores the arguments on the object itself and returns a
 * property_vector of pointers to it. apply_properties reads the stored value of each listed
 * keyword into a stk::qt::cell and, when the cell holds a widget, into that widget. Because values
 * live on the shared keyword objects, a list carries whatever was stored last, not what was passed
 * when the list was built. describe turns every keyword-settable field of a cell into one string,
 * so a whole cell compares in one assertion.
 */
#include "qt_application.h"

#include <stk/property.h>
#include <stk/qt/cell.h>
#include <stk/qt/layout_keywords.h>

#include <QLabel>
#include <QTextStream>
#include <functional>
#include <gtest/gtest.h>

namespace {

namespace kw = stk::qt::property;

// Every field that a keyword may set, as one comparable text.
std::string describe(const stk::qt::cell& c) {
    QString text;
    QTextStream out(&text);
    out << "margins " << c.margins[0] << ' ' << c.margins[1] << ' ' << c.margins[2] << ' ' << c.margins[3]
        << " paddings " << c.paddings[0] << ' ' << c.paddings[1] << ' ' << c.paddings[2] << ' ' << c.paddings[3]
        << " size " << c.width << ' ' << c.height << " spans " << c.column_span << ' ' << c.row_span
        << " column_width " << c.column_width << " row_height " << c.row_height << " cell_column_width "
        << c.cell_column_width << " offset " << c.offset_x << ' ' << c.offset_y << " newline " << c.newline;
    return text.toStdString();
}

TEST(Keywords, IdsAreUniqueAndFollowConstructionOrder) {
    // The keywords are listed in the order they are defined, and each id must be larger than the
    // one before it.
    const stk::property* order[] = {
        &kw::margin,         &kw::margin_top,     &kw::margin_bottom,  &kw::margin_left,
        &kw::margin_right,   &kw::padding,        &kw::padding_top,    &kw::padding_bottom,
        &kw::padding_left,   &kw::padding_right,  &kw::width,          &kw::height,
        &kw::size,           &kw::style_sheet,    &kw::background_style_sheet,
        &kw::background_disable, &kw::row_height, &kw::row_span,       &kw::column_span,
        &kw::column_width,   &kw::hide,           &kw::disable,        &kw::cell_column_width,
        &kw::newline,        &kw::offset_x,       &kw::offset_y,       &kw::offset,
        &kw::widget_size,    &kw::widget_size_as_cell_column_width,
    };
    for (std::size_t i = 1; i < std::size(order); ++i)
        EXPECT_LT(order[i - 1]->id, order[i]->id) << i;

    // A copy gets a fresh id past all the library's keywords, so it counts as a different keyword.
    const stk::property_type<int> copy = kw::margin_top;
    EXPECT_GT(copy.id, order[std::size(order) - 1]->id);
    // Comparing a pointer with a keyword tests identity: the copy, though made from margin_top, is
    // unequal to it.
    EXPECT_TRUE(&kw::margin_top == kw::margin_top);
    EXPECT_FALSE(&kw::margin_top == copy);
}

TEST(Keywords, CallingStoresTheValuesAndListsTheKeyword) {
    // A one-argument keyword returns a one-entry list and keeps its argument in value. A
    // two-argument keyword such as size keeps its arguments in values.
    EXPECT_EQ(kw::margin_top(4), stk::property_vector{&kw::margin_top});
    EXPECT_EQ(kw::margin_top.value, 4);
    kw::size(15, 16);
    EXPECT_EQ(kw::size.values, (std::vector<int>{15, 16}));
    kw::style_sheet(QStringLiteral("a:b;"));
    EXPECT_EQ(kw::style_sheet.value, QStringLiteral("a:b;"));
}

TEST(Keywords, ListsJoinInArgumentOrder) {
    EXPECT_TRUE(stk::make_property_vector().empty());
    // The comma operator puts the called keyword's list first and appends the bare keyword, so
    // hide, though written first, ends up last.
    EXPECT_EQ((kw::hide, kw::margin_top(1)), (stk::property_vector{&kw::margin_top, &kw::hide}));
    // make_property_vector keeps argument order and keeps duplicates.
    EXPECT_EQ(stk::make_property_vector(kw::margin_top(1), kw::newline, kw::size(1, 2), kw::margin_top(2)),
              (stk::property_vector{&kw::margin_top, &kw::newline, &kw::size, &kw::margin_top}));
}

TEST(ApplyProperties, SetsTheCellFieldOfEachKeyword) {
    using stk::qt::cell;
    // Each case applies its list to one default cell and its expected change by hand to a second
    // default cell; the two must describe the same.
    const struct {
        const char* name;
        std::function<stk::property_vector()> list;
        std::function<void(cell&)> expected_change;
    } cases[] = {
        {"margin", [] { return kw::margin(1, 2, 3, 4); }, [](cell& c) { c.margins = {4, 2, 1, 3}; }},
        {"margin_top", [] { return kw::margin_top(5); }, [](cell& c) { c.margins[cell::top] = 5; }},
        {"margin_bottom", [] { return kw::margin_bottom(6); }, [](cell& c) { c.margins[cell::bottom] = 6; }},
        {"margin_left", [] { return kw::margin_left(7); }, [](cell& c) { c.margins[cell::left] = 7; }},
        {"margin_right", [] { return kw::margin_right(0); }, [](cell& c) { c.margins[cell::right] = 0; }},
        {"padding", [] { return kw::padding(1, 2, 3, 4); }, [](cell& c) { c.paddings = {4, 2, 1, 3}; }},
        {"padding_top", [] { return kw::padding_top(5); }, [](cell& c) { c.paddings[cell::top] = 5; }},
        {"padding_bottom", [] { return kw::padding_bottom(6); }, [](cell& c) { c.paddings[cell::bottom] = 6; }},
        {"padding_left", [] { return kw::padding_left(7); }, [](cell& c) { c.paddings[cell::left] = 7; }},
        {"padding_right", [] { return kw::padding_right(8); }, [](cell& c) { c.paddings[cell::right] = 8; }},
        {"width", [] { return kw::width(30); }, [](cell& c) { c.width = 30; }},
        {"height", [] { return kw::height(31); }, [](cell& c) { c.height = 31; }},
        {"size", [] { return kw::size(15, 16); }, [](cell& c) { c.width = 15, c.height = 16; }},
        {"row_height", [] { return kw::row_height(20); }, [](cell& c) { c.row_height = 20; }},
        {"row_span", [] { return kw::row_span(2); }, [](cell& c) { c.row_span = 2; }},
        {"column_span", [] { return kw::column_span(3); }, [](cell& c) { c.column_span = 3; }},
        {"column_width", [] { return kw::column_width(80); }, [](cell& c) { c.column_width = 80; }},
        {"cell_column_width", [] { return kw::cell_column_width(40); }, [](cell& c) { c.cell_column_width = 40; }},
        {"newline", [] { return kw::newline(); }, [](cell& c) { c.newline = true; }},
        {"offset_x", [] { return kw::offset_x(3); }, [](cell& c) { c.offset_x = 3; }},
        {"offset_y", [] { return kw::offset_y(-4); }, [](cell& c) { c.offset_y = -4; }},
        {"offset", [] { return kw::offset(5, 6); }, [](cell& c) { c.offset_x = 5, c.offset_y = 6; }},
        {"later keyword wins", [] { return stk::make_property_vector(kw::margin(1, 2, 3, 4), kw::margin_top(9)); },
         [](cell& c) { c.margins = {4, 2, 9, 3}; }},
        // Both entries point at the one keyword object, which holds the value stored last.
        {"same keyword twice",
         [] {
             const auto first = kw::margin_top(4);
             const auto second = kw::margin_top(8);
             return stk::make_property_vector(first, second);
         },
         [](cell& c) { c.margins[cell::top] = 8; }},
        {"empty list", [] { return stk::property_vector{}; }, [](cell&) {}},
        // Without a widget these touch nothing.
        {"widget keywords", [] { return stk::make_property_vector(kw::hide, kw::disable, kw::widget_size,
                                                                 kw::widget_size_as_cell_column_width,
                                                                 kw::style_sheet(QStringLiteral("a:b;"))); },
         [](cell&) {}},
    };
    for (const auto& c : cases) {
        cell actual;
        cell expected;
        // c.list() runs here, so the keyword values are stored just before apply_properties reads
        // them.
        stk::qt::apply_properties(actual, c.list());
        // The margin and padding arrays are stored left, right, top, bottom, while margin() and
        // padding() take top, right, bottom, left. So margin(1, 2, 3, 4) gives {4, 2, 1, 3}, and a
        // following margin_top(9) replaces index 2, giving {4, 2, 9, 3}.
        c.expected_change(expected);
        EXPECT_EQ(describe(actual), describe(expected)) << c.name;
        // No case names background_style_sheet, so none of them creates a background.
        EXPECT_FALSE(actual.has_background()) << c.name;
    }
}

TEST(ApplyProperties, IgnoresAKeywordOfItsOwn) {
    // This keyword is not one the library knows, so apply_properties passes over it and the cell
    // keeps its defaults.
    stk::property_type<int> stranger;
    stk::qt::cell actual;
    stk::qt::apply_properties(actual, stranger(5));
    EXPECT_EQ(describe(actual), describe(stk::qt::cell()));
}

TEST(ApplyProperties, ActsOnTheCellWidget) {
    QWidget parent;
    auto* label = new QLabel(&parent);
    label->setGeometry(0, 0, 70, 20);
    // The cell holds the label, so the widget keywords act on it.
    stk::qt::cell c(label);

    // size fixes the label at 15x16 by setting both its minimum and its maximum size, and disable
    // turns it off.
    stk::qt::apply_properties(c, kw::size(15, 16), kw::disable);
    EXPECT_EQ(label->minimumSize(), QSize(15, 16));
    EXPECT_EQ(label->maximumSize(), QSize(15, 16));
    EXPECT_FALSE(label->isEnabled());

    stk::qt::apply_properties(c, kw::hide);
    EXPECT_TRUE(label->isHidden());

    // The size keyword fixed the label at 15x16, so it is fixed again at 70x20 before widget_size
    // reads it.
    label->setFixedSize(70, 20);
    // widget_size copies the widget's size into the cell's width and height and leaves
    // cell_column_width alone. widget_size_as_cell_column_width then copies the width, 70, into
    // cell_column_width.
    stk::qt::apply_properties(c, kw::widget_size);
    EXPECT_EQ(c.width, 70);
    EXPECT_EQ(c.height, 20);
    EXPECT_EQ(c.cell_column_width, 0);
    stk::qt::apply_properties(c, kw::widget_size_as_cell_column_width);
    EXPECT_EQ(c.cell_column_width, 70);
}

TEST(ApplyProperties, MergesIntoTheWidgetStyleSheet) {
    const struct {
        const char* before;
        const char* added;
        const char* after;
    } cases[] = {
        {"color:red;", "font-size:16px;", "color:red;font-size:16px;"},
        {"font-size:12px;", "font-size:16px;", "font-size:16px;"},
        {"", "font-size:16px;", "font-size:16px;"},
        {"margin:0;color:red;", "", "color:red;margin:0;"},
    };
    // The added declarations merge into the label's sheet: a new name is added and a repeated name
    // takes the new value. The result is written sorted by name, which is why margin:0;color:red;
    // plus nothing comes back as color:red;margin:0;.
    for (const auto& c : cases) {
        QLabel label;
        label.setStyleSheet(c.before);
        stk::qt::cell cell(&label);
        stk::qt::apply_properties(cell, kw::style_sheet(QString::fromUtf8(c.added)));
        EXPECT_EQ(label.styleSheet().toStdString(), c.after) << c.before << " + " << c.added;
    }
}

TEST(ApplyProperties, AppendsToTheBackgroundStyleSheet) {
    stk::qt::cell c;
    // background_style_sheet gives the cell a background widget. background_disable appends its
    // declarations to that sheet as they are, without merging, so background-color appears twice.
    stk::qt::apply_properties(c, kw::background_style_sheet(QStringLiteral("background-color:red;")),
                              kw::background_disable);
    ASSERT_TRUE(c.has_background());
    EXPECT_EQ(c.background()->styleSheet(),
              QStringLiteral("background-color:red;background-color:none;background-image:none;"));
}

}  // namespace
