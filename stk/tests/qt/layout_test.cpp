/*
 * Tests stk::qt::layout, a grid layout that places widgets in cells. Placement is either
 * automatic, line by line or column by column, or at a given column and row. Each column and row
 * is sized from a fixed entry, and zero entries share whatever room is left. Every placed widget
 * is registered in the static map layout::widgets_in_cells, from widget to cell; the tests read it
 * for positions and cells, and the layout keeps it in step as widgets are replaced or destroyed.
 * Geometry is checked after relayout(), which runs however many setGeometry passes there have
 * been.
 */
#include "qt_application.h"

#include <stk/qt/lambda.h>
#include <stk/qt/layout.h>

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

namespace kw = stk::qt::property;
using stk::qt::cell;
using stk::qt::cell_position;
using stk::qt::layout;

// widgets_in_cells.at throws for a widget in no cell, so a lost registration fails the test. The
// result is column first, then row.
std::pair<int, int> position_of(QWidget* widget) {
    const cell* c = layout::widgets_in_cells.at(widget);
    return {c->column, c->row};
}

using positions = std::vector<std::pair<int, int>>;

TEST(GridLayout, PlacesAutomaticallyAlongTheLinesOrDownTheColumns) {
    const struct {
        int cells_per_line;
        bool vertical;
        int newline_after;  // index of the widget added with `newline`, or -1
        positions expected;
    } cases[] = {
        {3, false, -1, {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}},
        {3, true, -1, {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}}},
        {0, false, -1, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}},
        {0, false, 2, {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}},
        {0, true, 0, {{0, 0}, {1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}}},
        {3, false, 0, {{0, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}}},
    };
    // With 3 cells per line and widget 0 added with newline, the line ends after that widget. The
    // next three widgets fill row 1, and the last two wrap to row 2. With 0 cells per line nothing
    // wraps, and in vertical mode a newline starts the next column instead of the next row.
    for (const auto& c : cases) {
        QWidget parent;
        auto* grid = new layout(&parent, c.cells_per_line, c.vertical);
        positions placed;
        for (int i = 0; i < int(c.expected.size()); ++i) {
            auto* widget = i == c.newline_after ? grid->add(new QWidget, kw::newline) : grid->add(new QWidget);
            // add reparents each widget to the layout's parent widget.
            EXPECT_EQ(widget->parentWidget(), &parent);
            placed.push_back(position_of(widget));
        }
        EXPECT_EQ(placed, c.expected) << c.cells_per_line << (c.vertical ? " vertical" : "") << " newline after "
                                      << c.newline_after;
        // count() counts cells, one per widget here because no cell spans.
        EXPECT_EQ(grid->count(), int(c.expected.size()));
    }
}

TEST(GridLayout, ASpanLeavesAPlaceholderThatCountsAsAnItem) {
    QWidget parent;
    auto* grid = new layout(&parent, 3, false);
    // A column span of 2 at (0, 0) marks (1, 0) as a spanned placeholder, so automatic placement
    // puts the next widget at (2, 0).
    auto* wide = grid->add(new QWidget, kw::column_span(2));
    auto* next = grid->add(new QWidget);
    EXPECT_EQ(position_of(wide), std::make_pair(0, 0));
    EXPECT_EQ(position_of(next), std::make_pair(2, 0));

    // The placeholder is an item of its own. Items follow cell order, so it sits at index 1
    // between the two widgets, holds no widget, and is not empty.
    EXPECT_EQ(grid->count(), 3);
    QLayoutItem* placeholder = grid->itemAt(1);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->widget(), nullptr);
    EXPECT_FALSE(placeholder->isEmpty());
    EXPECT_TRUE(grid->cells.at({1, 0}).spanned);
    EXPECT_EQ(grid->itemAt(2)->widget(), next);
    EXPECT_EQ(grid->itemAt(3), nullptr);
    EXPECT_EQ(grid->itemAt(-1), nullptr);
    // takeAt returns null and removes nothing, so count stays 3.
    EXPECT_EQ(grid->takeAt(0), nullptr);
    EXPECT_EQ(grid->count(), 3);
}

TEST(GridLayout, PlacementAtAPositionReplacesWhatWasThere) {
    QWidget parent;
    auto* grid = new layout(&parent, 2, false);
    auto* first = grid->add(new QWidget);
    auto* second = grid->add(new QWidget);
    auto* replacement = new QWidget;
    // Placing at a taken position drops the old widget's entry from widgets_in_cells and records
    // that position as last_position.
    grid->add_(cell(replacement), 0, 0, false);
    EXPECT_EQ(grid->cells.at({0, 0}).placed_widget, replacement);
    EXPECT_EQ(layout::widgets_in_cells.count(first), 0u);
    EXPECT_EQ(position_of(replacement), std::make_pair(0, 0));
    EXPECT_EQ(grid->last_position, (cell_position{0, 0}));

    // A span that reaches a widget cell turns it into a placeholder.
    cell wide(new QWidget);
    wide.column_span = 2;
    // Placed at (0, 0), wide also replaces replacement there.
    grid->add_(wide, 0, 0, false);
    EXPECT_TRUE(grid->cells.at({1, 0}).spanned);
    EXPECT_EQ(layout::widgets_in_cells.count(second), 0u);
    EXPECT_EQ(layout::widgets_in_cells.count(replacement), 0u);
}

TEST(GridLayout, SizesAreTheSumsOfTheFixedEntries) {
    QWidget parent;
    auto* grid = new layout(&parent, 2, false);
    EXPECT_EQ(grid->count(), 0);
    EXPECT_EQ(grid->minimumSize(), QSize(0, 0));
    EXPECT_EQ(grid->sizeHint(), QSize(0, 0));

    // Keywords on one cell set the entry for its whole column and row: column 0 gets 100 and row 0
    // gets 30. Three widgets in a two-per-line grid make columns {100, 0} and rows {30, 0}.
    grid->add(new QWidget, kw::column_width(100), kw::row_height(30));
    grid->add(new QWidget);
    grid->add(new QWidget);
    // minimumSize sums only the fixed entries, 100 and 30.
    EXPECT_EQ(grid->minimumSize(), QSize(100, 30));
    EXPECT_EQ(grid->sizeHint(), QSize(120, 50));  // a shared entry counts as 20
}

// A two-row grid of `columns` widgets per row laid out in a parent of the given size.
struct grid_fixture {
    QWidget parent;
    layout* grid;
    std::vector<QWidget*> widgets;

    grid_fixture(std::vector<std::int32_t> column_widths, std::vector<std::int32_t> row_heights, QSize size) {
        // cells_per_line equals the number of columns and one widget is added per cell, so there
        // are row_heights.size() rows. The given widths and heights then overwrite the layout's
        // own before relayout.
        grid = new layout(&parent, int(column_widths.size()), false);
        for (std::size_t i = 0; i < column_widths.size() * row_heights.size(); ++i)
            widgets.push_back(grid->add(new QWidget));
        grid->column_widths = std::move(column_widths);
        grid->row_heights = std::move(row_heights);
        parent.resize(size);
        grid->relayout();
    }
};

TEST(GridLayout, SharedColumnsAndRowsSplitWhatTheFixedOnesLeave) {
    const struct {
        std::vector<std::int32_t> columns;
        std::vector<std::int32_t> rows;
        std::vector<QRect> first_row;
        QRect last;
    } cases[] = {
        {{100, 0}, {50}, {{0, 0, 100, 50}, {100, 0, 200, 50}}, {100, 0, 200, 50}},
        {{0, 0}, {0}, {{0, 0, 150, 100}, {150, 0, 150, 100}}, {150, 0, 150, 100}},
        {{0, 0, 0}, {0, 0}, {{0, 0, 100, 50}, {100, 0, 100, 50}, {200, 0, 100, 50}}, {200, 50, 100, 50}},
        // Sevenths truncate toward zero.
        {{0, 0, 0, 0, 0, 0, 0}, {0}, {{0, 0, 42, 100}, {42, 0, 42, 100}, {85, 0, 42, 100}}, {257, 0, 42, 100}},
        {{50, 60}, {30, 0}, {{0, 0, 50, 30}, {50, 0, 60, 30}}, {50, 30, 60, 70}},
        // Fixed columns wider than the parent: the shared one has nothing left.
        {{400, 0}, {0}, {{0, 0, 400, 100}, {400, 0, 0, 100}}, {400, 0, 0, 100}},
    };
    // In a 300x100 parent, {100, 0} leaves 300 - 100 = 200 for the shared column. With seven
    // shared columns each is 300 / 7 = 42 wide, but column i starts at i * 300 / 7 truncated, so
    // the third starts at 85, not 84, and the last at 257. With {50, 60} there is no shared
    // column, so both keep their widths, and rows {30, 0} give the second row 100 - 30 = 70.
    for (const auto& c : cases) {
        grid_fixture f(c.columns, c.rows, QSize(300, 100));
        for (std::size_t i = 0; i < c.first_row.size(); ++i)
            EXPECT_EQ(f.widgets[i]->geometry(), c.first_row[i]) << c.columns.size() << " columns, widget " << i;
        EXPECT_EQ(f.widgets.back()->geometry(), c.last) << c.columns.size() << " columns";
    }
}

TEST(GridLayout, FixedSizesMarginsPaddingsAndOffsetsPlaceTheWidget) {
    const struct {
        const char* name;
        std::function<stk::property_vector()> keywords;
        QRect widget;
        QRect background;
    } cases[] = {
        {"fixed width, centred", [] { return kw::width(50); }, {75, 0, 50, 100}, {75, 0, 50, 100}},
        {"fixed width, right margin", [] { return stk::make_property_vector(kw::width(50), kw::margin_right(10)); },
         {140, 0, 50, 100}, {140, 0, 50, 100}},
        {"fixed width, left margin", [] { return stk::make_property_vector(kw::width(50), kw::margin_left(10)); },
         {10, 0, 50, 100}, {10, 0, 50, 100}},
        {"fixed width, both margins", [] { return stk::make_property_vector(kw::width(50), kw::margin(0, 10, 0, 10)); },
         {0, 0, 50, 100}, {0, 0, 50, 100}},
        {"fixed height, top margin", [] { return stk::make_property_vector(kw::height(20), kw::margin_top(5)); },
         {0, 5, 200, 20}, {0, 5, 200, 20}},
        {"fixed size, centred", [] { return kw::size(20, 10); }, {90, 45, 20, 10}, {90, 45, 20, 10}},
        {"fill with margins", [] { return kw::margin(1, 10, 2, 5); }, {5, 1, 185, 97}, {5, 1, 185, 97}},
        {"left margin and paddings",
         [] { return stk::make_property_vector(kw::margin_left(5), kw::padding_left(2), kw::padding_right(2)); },
         {7, 0, 91 + 100, 100}, {5, 0, 95 + 100, 100}},
        {"paddings all round", [] { return kw::padding(1, 2, 3, 4); }, {4, 1, 194, 96}, {0, 0, 200, 100}},
        {"offset moves the widget only", [] { return kw::offset(3, -4); }, {3, -4, 200, 100}, {0, 0, 200, 100}},
        {"cell column width", [] { return kw::cell_column_width(40); }, {0, 0, 40, 100}, {0, 0, 40, 100}},
    };
    // Each case places one widget in a one-column grid that fills a 200x100 parent. A fixed width
    // is centred at (200 - 50) / 2 = 75; with margin_right(10) it ends 10 from the right edge
    // instead, at 200 - 10 - 50 = 140. Margins shrink both the widget and its background, while
    // paddings shrink only the widget: padding(1, 2, 3, 4) makes the widget 200 - 4 - 2 = 194 by
    // 100 - 1 - 3 = 96, and the background still fills the cell.
    for (const auto& c : cases) {
        QWidget parent;
        parent.resize(200, 100);
        auto* grid = new layout(&parent, 1, false);
        // add takes a prepared list followed by further keywords. The background keyword gives
        // every case a background to check.
        auto* widget = grid->add(new QWidget, c.keywords(), kw::background_style_sheet(QStringLiteral("a:b;")));
        grid->relayout();
        const cell& placed = *layout::widgets_in_cells.at(widget);
        ASSERT_TRUE(placed.has_background());
        EXPECT_EQ(widget->geometry(), c.widget) << c.name;
        EXPECT_EQ(placed.background()->geometry(), c.background) << c.name;
        // The background is a sibling of the widget under the layout's parent.
        EXPECT_EQ(placed.background()->parentWidget(), &parent);
    }
}

TEST(GridLayout, ACellColumnWidthMovesTheRestOfItsRow) {
    QWidget parent;
    parent.resize(300, 100);
    auto* grid = new layout(&parent, 2, false);
    // column_width(100) sizes column 0, and cell_column_width(40) narrows this cell alone. The
    // next widget starts right after it at 40, yet keeps the full 300 - 100 = 200 of its shared
    // column.
    auto* narrow = grid->add(new QWidget, kw::cell_column_width(40), kw::column_width(100));
    auto* next = grid->add(new QWidget);
    grid->relayout();
    EXPECT_EQ(narrow->geometry(), QRect(0, 0, 40, 100));
    EXPECT_EQ(next->geometry(), QRect(40, 0, 200, 100));
}

TEST(GridLayout, EmptyCellsTakeNoRoomAndSpansKeepWidgetsApart) {
    QWidget parent;
    parent.resize(200, 100);
    auto* grid = new layout(&parent, 3, false);
    auto* right = new QWidget;
    grid->add_(cell(right), 1, 0, false);  // (0, 0) stays empty
    // Column 0 is 60 wide, but its empty cell does not advance x. The widget in column 1 therefore
    // starts at 0, with the shared width 200 - 60 = 140.
    grid->column_widths = {60, 0};
    grid->relayout();
    EXPECT_EQ(right->geometry(), QRect(0, 0, 140, 100)) << "an empty cell leaves x where it was";

    // Below a cell that spans rows, the row's next widget starts right of it, not on top of it.
    QWidget tall_parent;
    tall_parent.resize(200, 100);
    auto* tall_grid = new layout(&tall_parent, 2, false);
    auto* tall = tall_grid->add(new QWidget, kw::row_span(2), kw::column_width(60));
    auto* top_right = tall_grid->add(new QWidget);
    auto* bottom_right = tall_grid->add(new QWidget);
    // Automatic placement passes over (0, 1), which tall covers, so the third widget lands at (1,
    // 1).
    EXPECT_EQ(position_of(bottom_right), std::make_pair(1, 1));
    tall_grid->relayout();
    EXPECT_EQ(tall->geometry(), QRect(0, 0, 60, 100));
    // The two shared rows split 100 into 50 each, and both right-hand widgets start at x 60, after
    // tall's column.
    EXPECT_EQ(top_right->geometry(), QRect(60, 0, 140, 50));
    EXPECT_EQ(bottom_right->geometry(), QRect(60, 50, 140, 50));

    // A cell that spans columns covers its placeholders: the next widget follows it.
    QWidget wide_parent;
    wide_parent.resize(300, 100);
    auto* wide_grid = new layout(&wide_parent, 3, false);
    auto* wide = wide_grid->add(new QWidget, kw::column_span(2));
    auto* after = wide_grid->add(new QWidget);
    wide_grid->relayout();
    // wide covers both 100-wide columns, 200 in all, and after takes the third column.
    EXPECT_EQ(wide->geometry(), QRect(0, 0, 200, 100));
    EXPECT_EQ(after->geometry(), QRect(200, 0, 100, 100));
}

TEST(GridLayout, TheGuardRunsAtMostFivePassesAtOneParentSize) {
    QWidget parent;
    auto* grid = new layout(&parent, 1, false);
    auto* widget = grid->add(new QWidget);
    // Each call first moves the widget away, so a pass that really lays out shows as the widget
    // back at (0, 0).
    const auto passes = [&](int calls) {
        int ran = 0;
        for (int i = 0; i < calls; ++i) {
            widget->move(999, 999);
            grid->setGeometry(QRect());
            ran += widget->pos() == QPoint(0, 0) ? 1 : 0;
        }
        return ran;
    };
    parent.resize(120, 80);
    // At one parent size only five passes run, and later calls do nothing. A new size lets a pass
    // run again.
    EXPECT_EQ(passes(6), 5);
    EXPECT_EQ(passes(1), 0);
    parent.resize(121, 80);
    EXPECT_EQ(passes(1), 1);
    grid->relayout();  // an explicit relayout runs whatever the guard says
    EXPECT_EQ(widget->pos(), QPoint(0, 0));
}

// Counts the paint events a widget receives.
class paint_counter : public QObject {
public:
    int paints = 0;
    // Only Paint events are counted, and false is returned so every event still reaches the
    // window.
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

TEST(GridLayout, ResizingARowOrColumnAppliesAtOnce) {
    QWidget window;
    window.resize(200, 300);
    auto* grid = new layout(&window, 1, false);
    auto* top = grid->add(new QWidget, kw::row_height(100));
    auto* below = grid->add(new QWidget, kw::row_height(50));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Showing the window and waiting lets the first layout and paint finish before counting
    // starts.
    QTest::qWait(10);
    ASSERT_EQ(below->y(), 100);
    cell& top_cell = *layout::widgets_in_cells.at(top);

    paint_counter counter;
    window.installEventFilter(&counter);
    // Asking for the height the row already has changes nothing, so no paint reaches the window.
    top_cell.resize_row(100, 0.15f);
    EXPECT_EQ(counter.paints, 0) << "an unchanged row leaves the window alone";

    // Even with a nonzero second argument, the new height is in place as soon as the call returns.
    top_cell.resize_row(30, 0.15f);
    EXPECT_EQ(grid->row_heights[0], 30);
    EXPECT_EQ(below->y(), 30);
    EXPECT_GT(counter.paints, 0);

    top_cell.resize_column(80, 0.15f);
    EXPECT_EQ(top->width(), 80);
    // resize_row_column sets both at once. below shares the column, so it also becomes 120 wide
    // and moves up to the new row height of 60.
    top_cell.resize_row_column(120, 60, 0.f);
    EXPECT_EQ(top->size(), QSize(120, 60));
    EXPECT_EQ(below->geometry(), QRect(0, 60, 120, 50));
    window.removeEventFilter(&counter);

    cell loose;
    // A cell with no owning layout has nothing to resize, and the call leaves it without one.
    loose.resize_row(10, 0.f);  // in no layout: nothing to resize
    EXPECT_EQ(loose.owner, nullptr);
}

TEST(GridLayout, WidgetsInCellsForgetsDestroyedWidgetsAndLayouts) {
    QWidget parent;
    parent.resize(100, 100);
    auto* grid = new layout(&parent, 2, false);
    auto* doomed = grid->add(new QWidget);
    auto* kept = grid->add(new QWidget);
    ASSERT_EQ(layout::widgets_in_cells.count(doomed), 1u);

    // Deleting a widget removes its map entry and removes its cell from count().
    delete doomed;
    EXPECT_EQ(layout::widgets_in_cells.count(doomed), 0u);
    EXPECT_EQ(grid->count(), 1);
    grid->relayout();  // the emptied cell is passed over safely, and like any empty cell takes no room
    // kept sits in column 1, but the emptied column 0 takes no room, so kept starts at 0 with half
    // of 100.
    EXPECT_EQ(kept->geometry(), QRect(0, 0, 50, 100));

    // Deleting the layout drops its widgets from the map, while the widgets stay children of the
    // parent.
    delete grid;
    EXPECT_EQ(layout::widgets_in_cells.count(kept), 0u);
    EXPECT_EQ(kept->parentWidget(), &parent);
}

TEST(GridLayout, AButtonClickNamesItsCellThenRunsTheFunction) {
    QWidget parent;
    auto* grid = new layout(&parent, 2, false);
    grid->add(new QWidget);
    const cell* seen = nullptr;
    // Given a function, add connects the button's click to a lambda object, and the trailing
    // keyword still applies. layout::current_cell names the clicked cell while the function runs.
    auto* button = grid->add(new QPushButton(QStringLiteral("go")), [&seen] { seen = layout::current_cell; },
                             kw::row_height(30));
    EXPECT_EQ(grid->row_heights[0], 30);
    button->click();
    ASSERT_EQ(seen, &grid->cells.at({1, 0}));
    EXPECT_EQ(seen->placed_widget, button);
    // The callback object belongs to the button.
    EXPECT_EQ(button->findChildren<stk::qt::lambda*>().size(), 1);

    // An empty function makes no lambda object.
    auto* plain = grid->add(new QPushButton, std::function<void()>());
    EXPECT_TRUE(plain->findChildren<stk::qt::lambda*>().isEmpty());

    delete grid;
    // Deleting the layout clears current_cell, which still pointed at a cell of this layout.
    EXPECT_EQ(layout::current_cell, nullptr);
}

TEST(GridLayout, HostsAnotherLayoutOnAWidgetOfItsOwn) {
    QWidget parent;
    parent.resize(200, 100);
    auto* grid = new layout(&parent, 1, false);
    auto* inner = new layout(1, false);
    // Adding a layout makes a host widget in this grid's cell and puts the layout on it. The inner
    // layout's widgets become children of the host.
    QWidget* host = grid->add(inner, kw::row_height(40));
    auto* leaf = inner->add(new QWidget, kw::margin_left(10));
    grid->relayout();
    // Each layout lays out only its own cells, so both relayouts run. leaf fills the host's
    // 200x40, less its left margin of 10.
    inner->relayout();
    EXPECT_EQ(host->parentWidget(), &parent);
    EXPECT_EQ(host->geometry(), QRect(0, 0, 200, 40));
    EXPECT_EQ(leaf->parentWidget(), host);
    EXPECT_EQ(leaf->geometry(), QRect(10, 0, 190, 40));

    auto* qt_layout = new QVBoxLayout;
    // A plain Qt layout is hosted the same way.
    QWidget* qt_host = grid->add(qt_layout);
    EXPECT_EQ(qt_host->layout(), qt_layout);
}

TEST(GridLayoutDeathTest, RefusesQtsOwnWayOfAddingItems) {
    // The threadsafe style re-runs the test binary for the death test instead of forking a process
    // that already holds the QApplication.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Qt's addWidget ends the program with this message instead of adding the widget.
    EXPECT_DEATH(
        {
            QWidget parent;
            auto* grid = new layout(&parent, 1, false);
            grid->addWidget(new QLabel);
        },
        "This layout works different\\. Use add\\(\\) instead\\.");
}

}  // namespace
