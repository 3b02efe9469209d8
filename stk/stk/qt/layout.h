#pragma once
// A Qt layout that places widgets in a grid of cells.
//
// Columns and rows are fixed (a width or height in pixels) or shared: the parent widget's space
// that the fixed ones leave is divided equally among the shared ones. Widgets flow into the grid
// in reading order (or down the columns when `vertical`), `cells_per_line` cells per line, or are
// put at a given position. Cells are configured by keyword lists (layout_keywords.h):
//
//     auto* grid = new stk::qt::layout(parent, 2, false);
//     using namespace stk::qt::property;
//     grid->add(new QLabel("Name"), column_width(80), margin_left(4));
//     grid->add(new QLineEdit, row_height(25));
//     grid->add(button, [] { ... }, size(60, 20));   // a click runs the function
//
// The layout fills its parent widget's whole size, without Qt's contents margins or spacing.
// It answers Qt's layout protocol but refuses Qt's own way of adding items (addWidget).
// GUI thread only.
#include <stk/property.h>
#include <stk/qt/cell.h>
#include <stk/qt/layout_keywords.h>

#include <QLayout>
#include <QPushButton>
#include <functional>
#include <map>
#include <type_traits>
#include <utility>
#include <vector>

namespace stk::qt {

class layout : public QLayout {
public:
    // Installed on `parent` at once.
    layout(QWidget* parent, int cells_per_line, bool vertical);
    // Installed later by QWidget::setLayout.
    layout(int cells_per_line, bool vertical);
    // Deletes no widget; forgets this layout's entries in `widgets_in_cells` and `current_cell`.
    ~layout() override;

    // Automatic placement at the next free position.
    void add_(cell new_cell);
    // Placement at a position, replacing any cell there.
    void add_(cell new_cell, unsigned column, unsigned row, bool skip_recalc);
    // Puts the span placeholders and fills the grid, as far as the size lists reach, with cells.
    void recalc_spannings();

    // Puts `widget` in a new cell configured by the keyword lists, placed automatically.
    template <typename T, typename... Lists,
              typename = std::enable_if_t<std::is_base_of_v<QWidget, T> && (is_property_list_v<Lists> && ...)>>
    T* add(T* widget, Lists&&... lists) {
        cell new_cell(widget);
        apply_properties(new_cell, std::forward<Lists>(lists)...);
        add_(new_cell);
        return widget;
    }

    // The same for a button; a click sets `current_cell` to the button's cell, then runs `on_click`.
    template <typename... Lists, typename = std::enable_if_t<(is_property_list_v<Lists> && ...)>>
    QPushButton* add(QPushButton* button, std::function<void()> on_click, Lists&&... lists) {
        add(button, std::forward<Lists>(lists)...);
        if (on_click)
            connect_click(button, std::move(on_click));
        return button;
    }

    // Hosts `inner` on a new widget placed like any other; returns that widget.
    template <typename... Lists, typename = std::enable_if_t<(is_property_list_v<Lists> && ...)>>
    QWidget* add(QLayout* inner, Lists&&... lists) {
        return add(host(inner), std::forward<Lists>(lists)...);
    }

    // Lays the cells out now, even at a parent size the loop guard has stopped.
    void relayout();
    // relayout(), then the layouts of the parent widgets up to the window, at once: whatever
    // takes its place from this layout's size (a box layout above it) follows now, not at the
    // next turn of the event loop.
    void relayout_window();

    // The height of `row` and the width of `column`: the fixed value, 0 for a shared one.
    int row_height_of(int row) const;
    int column_width_of(int column) const;

    // QLayout.
    void addItem(QLayoutItem* item) override;
    Qt::Orientations expandingDirections() const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;

    std::map<cell_position, cell> cells;
    // One entry per row and per column: 0 shared, else the size in pixels.
    std::vector<std::int32_t> row_heights;
    std::vector<std::int32_t> column_widths;
    // The position the last add operation wrote, and where automatic placement tries next.
    cell_position last_position;
    cell_position next_position;
    // The guard against layout loops: at one parent size a pass runs at most five times in a row.
    std::int32_t last_parent_width = -1;
    std::int32_t last_parent_height = -1;
    std::int32_t repeat_count = 0;
    // Automatic placement runs down the rows of a column instead of along a row.
    bool vertical;
    // Cells per line of automatic placement; 0 is no limit.
    std::int32_t cells_per_line;

    // The cell of the layout button clicked last.
    static inline cell* current_cell = nullptr;
    // The cell that holds each widget placed in some layout; entries go when the widget, its
    // cell or its layout goes.
    static inline std::map<QWidget*, cell*> widgets_in_cells;

private:
    friend class cell;

    cell& store(cell new_cell, cell_position position);
    void register_widget(cell& stored);
    void forget(const cell& stored);
    bool occupied(const cell_position& position) const;
    void advance();
    void grow_to(const cell_position& position);
    // The size entry of a row or column, the list grown with shared entries to reach it.
    std::int32_t& row_entry(int row);
    std::int32_t& column_entry(int column);
    void adopt(QWidget* widget);
    void place(cell& target, float x, float y, float cell_width, float cell_height);
    void connect_click(QPushButton* button, std::function<void()> on_click);
    static QWidget* host(QLayout* inner);
};

}  // namespace stk::qt
