/*
 * Places the cells of a grid onto the parent widget's area. add_ stores each cell in the
 * position-ordered map `cells`, recalc_spannings lays its span placeholders and fills holes with
 * empty cells, and grow_to stretches the row and column size lists to reach every stored position.
 * setGeometry then resolves those lists against the parent's size and walks the map row by row,
 * handing each cell's rectangle to place, which moves and sizes its background and widget. Every
 * replacement or removal of a cell goes through forget, so the static widgets_in_cells and
 * current_cell point only at cells still held in a map.
 */
#include <stk/qt/layout.h>

#include <stk/exception.h>
#include <stk/qt/lambda.h>

#include <QPointer>
#include <algorithm>
#include <map>
#include <cmath>
#include <numeric>

namespace stk::qt {

namespace {

// A margin counts as set from 0 upward; the cell's default of -1 leaves that side free (see fit).
bool is_set(float margin) { return margin >= 0; }

// Truncates toward zero, so 10.9 becomes 10 and -0.5 becomes 0; fractions of a shared size are
// dropped, not rounded.
int to_pixels(float value) { return static_cast<int>(std::trunc(value)); }

// Only lengthens the list, with new entries 0 (shared); a list already long enough is left as it
// is.
template <typename T>
void grow(std::vector<T>& sizes, std::size_t count) {
    if (sizes.size() < count)
        sizes.resize(count, 0);
}

// Widths or heights in pixels: the fixed entries as they are, the shared ones (0) splitting what
// `space` the fixed ones leave.
std::vector<float> resolve_sizes(const std::vector<std::int32_t>& entries, int space) {
    float fixed = 0;
    int shared = 0;
    for (std::int32_t entry : entries) {
        if (entry == 0)
            ++shared;
        else
            fixed += static_cast<float>(entry);
    }
    // E.g. entries {100, 0, 0} over 400 pixels: fixed 100, two shared, each share (400 - 100) / 2
    // = 150, giving {100, 150, 150}. Fixed entries larger than the space give a negative share.
    const float share = shared > 0 ? (static_cast<float>(space) - fixed) / static_cast<float>(shared) : 0.f;
    std::vector<float> sizes;
    sizes.reserve(entries.size());
    for (std::int32_t entry : entries)
        sizes.push_back(entry == 0 ? share : static_cast<float>(entry));
    return sizes;
}

// Where a widget goes along one axis and how long it is there.
struct span_1d {
    float start;
    float length;
};

// With a fixed size: no margins centre it in the space, only a far margin pins it to the far end,
// only a near margin to the near end, and both margins leave it at the origin; paddings are not
// used. E.g. origin 10, space 100, fixed 40, no margins: start 10 + 50 - 20 = 40, length 40.
span_1d fit(float origin, float space, float fixed, float margin_before, float margin_after, float padding_before,
            float padding_after) {
    if (fixed > 0) {
        if (!is_set(margin_before) && !is_set(margin_after))
            return {origin + space / 2 - fixed / 2, fixed};
        if (!is_set(margin_before))
            return {origin + space - fixed - margin_after, fixed};
        if (!is_set(margin_after))
            return {origin + margin_before, fixed};
        return {origin, fixed};
    }
    const float before = is_set(margin_before) ? margin_before : 0.f;
    const float after = is_set(margin_after) ? margin_after : 0.f;
    // Without a fixed size the widget fills the space less both margins and paddings; e.g. space
    // 100, near margin 5, far margin unset, paddings 2 and 3: start origin + 7, length 100 - 5 - 0
    // - 2 - 3 = 90.
    return {origin + before + padding_before, space - before - after - padding_before - padding_after};
}

}  // namespace

layout::layout(QWidget* parent, int cells_per_line, bool vertical)
    : QLayout(parent), vertical(vertical), cells_per_line(cells_per_line) {
    // Zero contents margins so Qt's own sizing adds nothing around the grid; setGeometry lays out
    // from the parent's top-left corner anyway.
    setContentsMargins(0, 0, 0, 0);
}

layout::layout(int cells_per_line, bool vertical) : layout(nullptr, cells_per_line, vertical) {}

layout::~layout() {
    // The cells take their background widgets with them; Qt must not ask this half-destroyed
    // layout about the children that leave.
    setEnabled(false);
    // Removes this layout's cells from the static widgets_in_cells and current_cell before the map
    // and its cells are destroyed, so neither keeps a pointer into them.
    for (const auto& entry : cells)
        forget(entry.second);
}

void layout::add_(cell new_cell) {
    // Reparents the widget onto the layout's parent widget now, when there is one; otherwise place
    // does it on a later pass.
    adopt(new_cell.placed_widget);
    new_cell.owner = this;
    // Skips positions whose stored cell is not empty by cell::isEmpty, so automatic placement
    // never writes over such a cell.
    while (occupied(next_position))
        advance();
    const cell_position position = next_position;
    new_cell.column = position.column;
    new_cell.row = position.row;
    store(new_cell, position);
    // Runs after the store so the new cell's own spans get their placeholders in the same call.
    recalc_spannings();
    last_position = position;
    grow_to(position);
    // The cell's column_width and row_height overwrite their column's and row's entries, so the
    // last cell added with one in a column or row sets it.
    if (new_cell.column_width > 0)
        column_entry(position.column) = new_cell.column_width;
    if (new_cell.row_height > 0)
        row_entry(position.row) = new_cell.row_height;
    // newline goes to the start of the next line: column 0 of the next row when horizontal, row 0
    // of the next column when vertical.
    if (new_cell.newline) {
        if (vertical)
            next_position = {next_position.column + 1, 0};
        else
            next_position = {0, next_position.row + 1};
    } else {
        advance();
    }
    // Skipping again here leaves next_position on a free position, e.g. past a widget that was put
    // there by position.
    while (occupied(next_position))
        advance();
    // A new cell changes what a pass produces, so the loop guard starts counting again.
    repeat_count = 0;
    invalidate();
}

// Placement at a position neither checks occupancy nor moves next_position. With skip_recalc the
// new cell's spans and the grid's holes appear only when recalc_spannings runs later.
void layout::add_(cell new_cell, unsigned column, unsigned row, bool skip_recalc) {
    adopt(new_cell.placed_widget);
    new_cell.owner = this;
    const cell_position position{static_cast<std::int32_t>(column), static_cast<std::int32_t>(row)};
    new_cell.column = position.column;
    new_cell.row = position.row;
    store(new_cell, position);
    if (!skip_recalc)
        recalc_spannings();
    grow_to(position);
    last_position = position;
    repeat_count = 0;
    invalidate();
}

void layout::recalc_spannings() {
    // Placing only inserts or replaces map nodes, so the walk stays valid; a cell that a span
    // has turned into a placeholder spans nothing any more.
    for (const auto& [position, source] : cells) {
        if (source.spanned)
            continue;
        // Each position of the column_span × row_span block but its top-left corner becomes a
        // placeholder, replacing whatever cell stood there; e.g. spans 2 × 2 at (1,0) mark (2,0),
        // (1,1) and (2,1).
        for (std::int32_t i = 0; i < source.column_span; ++i) {
            for (std::int32_t j = 0; j < source.row_span; ++j) {
                if (i == 0 && j == 0)
                    continue;
                cell placeholder;
                placeholder.spanned = true;
                placeholder.owner = this;
                const cell_position target{position.column + i, position.row + j};
                placeholder.column = target.column;
                placeholder.row = target.row;
                store(placeholder, target);
                // The size lists grow to cover the placeholder, so the hole-filling below reaches
                // as far.
                grow_to(target);
            }
        }
    }
    // Spans are all placed, so filling the holes cannot meet one.
    for (std::size_t r = 0; r < row_heights.size(); ++r) {
        for (std::size_t c = 0; c < column_widths.size(); ++c) {
            const cell_position position{static_cast<std::int32_t>(c), static_cast<std::int32_t>(r)};
            // Cells already there, placeholders included, are kept; only absent positions get an
            // empty cell.
            if (cells.count(position) != 0)
                continue;
            cell empty;
            empty.owner = this;
            empty.column = position.column;
            empty.row = position.row;
            store(empty, position);
        }
    }
}

void layout::relayout() {
    // With the count and the remembered width reset, the next pass counts as one at a new size, so
    // setGeometry runs even where the guard had stopped it.
    repeat_count = 0;
    last_parent_width = -1;
    // The rectangle is not used; setGeometry takes the parent widget's size.
    setGeometry(QRect());
    // Lets Qt take up the new minimum size too.
    invalidate();
}

void layout::relayout_window() {
    relayout();
    // Each activation tells the layout above that this widget's size hint changed; going up in
    // order lets every one of them see the new sizes below it.
    for (QWidget* widget = parentWidget(); widget != nullptr; widget = widget->parentWidget())
        if (QLayout* own = widget->layout())
            own->activate();
}

int layout::row_height_of(int row) const {
    // Out of range, negative included, reads as 0, the same as a shared entry.
    return row >= 0 && static_cast<std::size_t>(row) < row_heights.size() ? row_heights[row] : 0;
}

int layout::column_width_of(int column) const {
    return column >= 0 && static_cast<std::size_t>(column) < column_widths.size() ? column_widths[column] : 0;
}

void layout::addItem(QLayoutItem*) { stk::exception("This layout works different. Use add() instead."); }

// Both directions, so a layout above may give this one more room either way.
Qt::Orientations layout::expandingDirections() const { return Qt::Horizontal | Qt::Vertical; }

// Only fixed entries count, shared ones adding 0; e.g. columns {80, 0} give a minimum width of 80.
QSize layout::minimumSize() const {
    return {std::accumulate(column_widths.begin(), column_widths.end(), 0),
            std::accumulate(row_heights.begin(), row_heights.end(), 0)};
}

QSize layout::sizeHint() const {
    // Each shared entry counts as 20 pixels here; e.g. columns {80, 0, 0} hint a width of 120.
    const auto hinted = [](int sum, std::int32_t entry) { return sum + (entry == 0 ? 20 : entry); };
    return {std::accumulate(column_widths.begin(), column_widths.end(), 0, hinted),
            std::accumulate(row_heights.begin(), row_heights.end(), 0, hinted)};
}

void layout::setGeometry(const QRect&) {
    QWidget* const parent = parentWidget();
    if (parent == nullptr)
        return;
    const int parent_width = parent->width();
    const int parent_height = parent->height();
    // At an unchanged size a pass runs while repeat_count is 0 to 3, raising it each time; with
    // the first pass at that size, that is five passes, and later calls return until the size
    // changes or relayout() resets the count.
    if (parent_width == last_parent_width && parent_height == last_parent_height) {
        if (repeat_count > 3)
            return;
        ++repeat_count;
    } else {
        repeat_count = 0;
    }
    last_parent_width = parent_width;
    last_parent_height = parent_height;

    const std::vector<float> widths = resolve_sizes(column_widths, parent_width);
    const std::vector<float> heights = resolve_sizes(row_heights, parent_height);
    // Columns and rows past the lists take no room.
    const auto width_of = [&widths](std::int32_t c) { return c < std::int32_t(widths.size()) ? widths[c] : 0.f; };
    const auto height_of = [&heights](std::int32_t r) { return r < std::int32_t(heights.size()) ? heights[r] : 0.f; };

    float x = 0;
    float y = 0;
    std::int32_t current_row = 0;
    // Where a widget that spans rows ends on the left, by the positions of its placeholders in
    // the rows below it: the row's next cells start there, not on top of it.
    std::map<cell_position, float> spanned_until;
    // Relies on the map's row-by-row order: rows come top to bottom and each row's cells left to
    // right.
    for (auto& [position, target] : cells) {
        // Moving down, past rows without cells too, adds each passed row's height and returns x to
        // the left edge.
        while (current_row < position.row) {
            y += height_of(current_row++);
            x = 0;
        }
        if (target.spanned)
            if (const auto below = spanned_until.find(position); below != spanned_until.end())
                x = std::max(x, below->second);
        float cell_width = 0;
        // cell_column_width replaces only the first column's width; e.g. column_span 2 over
        // columns of 100 and 50 with cell_column_width 30 gives 80.
        for (std::int32_t i = 0; i < target.column_span; ++i)
            cell_width += i == 0 && target.cell_column_width > 0 ? static_cast<float>(target.cell_column_width)
                                                                  : width_of(position.column + i);
        float cell_height = 0;
        for (std::int32_t j = 0; j < target.row_span; ++j)
            cell_height += height_of(position.row + j);
        place(target, x, y, cell_width, cell_height);
        // Only a widget moves x on: the width of a cell that spans columns covers the
        // placeholders to its right, and empty cells take no room, so the widgets of a row stand
        // side by side from the left edge whatever cells lie between them. The placeholders
        // below a cell that spans rows bring x past it (above).
        if (target.placed_widget.isNull())
            continue;
        x += cell_width;
        // Records x, now past the widget, at each position its span covers in the rows below; e.g.
        // a widget at x 0, 100 wide with row_span 2 makes its placeholder in the next row push x
        // to 100.
        for (std::int32_t j = 1; j < target.row_span; ++j)
            for (std::int32_t i = 0; i < target.column_span; ++i)
                spanned_until[{position.column + i, position.row + j}] = x;
    }
}

QLayoutItem* layout::itemAt(int index) const {
    // Qt's index runs over cells that are not empty, in map order, matching count(); an index past
    // them gives null.
    if (index < 0)
        return nullptr;
    for (const auto& entry : cells) {
        if (entry.second.isEmpty())
            continue;
        if (index-- == 0)
            return const_cast<cell*>(&entry.second);
    }
    return nullptr;
}

// Nothing is handed over to Qt; the cells stay in the map.
QLayoutItem* layout::takeAt(int) { return nullptr; }

int layout::count() const {
    return static_cast<int>(
        std::count_if(cells.begin(), cells.end(), [](const auto& entry) { return !entry.second.isEmpty(); }));
}

cell& layout::store(cell new_cell, cell_position position) {
    auto found = cells.find(position);
    if (found == cells.end()) {
        found = cells.emplace(position, std::move(new_cell)).first;
    } else {
        // Clears the static entries of the cell about to be overwritten; the new cell lands in the
        // same map node, whose address register_widget records.
        forget(found->second);
        // The old cell, and with it perhaps its background widget, goes once the new one is in.
        const cell old = std::exchange(found->second, std::move(new_cell));
    }
    register_widget(found->second);
    return found->second;
}

void layout::register_widget(cell& stored) {
    QWidget* const widget = stored.placed_widget.data();
    if (widget == nullptr)
        return;
    cell*& entry = widgets_in_cells[widget];
    const bool watched = entry != nullptr && entry->owner == this;
    entry = &stored;
    // A destroyed connection is added unless the widget's entry already pointed at a cell of this
    // layout; with this layout as its context, Qt drops the connection when the layout goes.
    if (!watched)
        QObject::connect(widget, &QObject::destroyed, this, [widget] { widgets_in_cells.erase(widget); });
}

void layout::forget(const cell& stored) {
    if (current_cell == &stored)
        current_cell = nullptr;
    QWidget* const widget = stored.placed_widget.data();
    if (widget == nullptr)
        return;
    const auto entry = widgets_in_cells.find(widget);
    // Only an entry pointing at this very cell is erased, so a widget registered from another cell
    // keeps its entry.
    if (entry != widgets_in_cells.end() && entry->second == &stored)
        widgets_in_cells.erase(entry);
}

bool layout::occupied(const cell_position& position) const {
    const auto found = cells.find(position);
    // Absent positions and cells that are empty by cell::isEmpty count as free.
    return found != cells.end() && !found->second.isEmpty();
}

// Steps one cell along the line and wraps at cells_per_line; e.g. horizontal with 2 per line:
// (0,0), (1,0), (0,1).
void layout::advance() {
    if (vertical) {
        ++next_position.row;
        if (cells_per_line != 0 && next_position.row >= cells_per_line)
            next_position = {next_position.column + 1, 0};
    } else {
        ++next_position.column;
        if (cells_per_line != 0 && next_position.column >= cells_per_line)
            next_position = {0, next_position.row + 1};
    }
}

// The lists reach one past the position's column and row; new entries are shared (0).
void layout::grow_to(const cell_position& position) {
    grow(column_widths, static_cast<std::size_t>(position.column) + 1);
    grow(row_heights, static_cast<std::size_t>(position.row) + 1);
}

std::int32_t& layout::row_entry(int row) {
    // A negative index is taken as 0.
    grow(row_heights, static_cast<std::size_t>(std::max(row, 0)) + 1);
    return row_heights[std::max(row, 0)];
}

std::int32_t& layout::column_entry(int column) {
    grow(column_widths, static_cast<std::size_t>(std::max(column, 0)) + 1);
    return column_widths[std::max(column, 0)];
}

void layout::adopt(QWidget* widget) {
    QWidget* const parent = parentWidget();
    if (widget != nullptr && parent != nullptr && widget->parentWidget() != parent)
        addChildWidget(widget);
}

void layout::place(cell& target, float x, float y, float cell_width, float cell_height) {
    const auto& margins = target.margins;
    const auto& paddings = target.paddings;
    const span_1d across = fit(x, cell_width, target.width, margins[cell::left], margins[cell::right],
                               paddings[cell::left], paddings[cell::right]);
    const span_1d down = fit(y, cell_height, target.height, margins[cell::top], margins[cell::bottom],
                             paddings[cell::top], paddings[cell::bottom]);

    // The background is only used once it exists, so no widget is made here for cells that never
    // asked for one.
    if (target.has_background()) {
        QWidget* const background = target.background();
        adopt(background);
        // The background is the widget's rectangle grown by the paddings; e.g. a fixed width of 40
        // with paddings 5 and 5 gives a background 50 wide, starting 5 left of the widget.
        background->move(to_pixels(across.start - paddings[cell::left]), to_pixels(down.start - paddings[cell::top]));
        background->setFixedSize(
            std::max(0, to_pixels(across.length + paddings[cell::left] + paddings[cell::right])),
            std::max(0, to_pixels(down.length + paddings[cell::top] + paddings[cell::bottom])));
        // Behind the cells' widgets, without reordering widgets the parent shows above the grid.
        background->lower();
    }
    if (QWidget* const widget = target.placed_widget.data()) {
        adopt(widget);
        // Offsets move the widget only; the background stays where fit put it.
        widget->move(target.offset_x + to_pixels(across.start), target.offset_y + to_pixels(down.start));
        widget->setFixedSize(std::max(0, to_pixels(across.length)), std::max(0, to_pixels(down.length)));
    }
}

void layout::connect_click(QPushButton* button, std::function<void()> on_click) {
    // A child of the button, so it goes with the button.
    auto* callback = new lambda(nullptr);
    callback->setParent(button);
    // Captures last_position, the position add_ just gave the button's cell, and looks the cell up
    // at click time, so whatever cell stands there then is the one found. With the layout gone,
    // current_cell is left as it was and on_click still runs.
    callback->function = [self = QPointer<layout>(this), position = last_position, on_click = std::move(on_click)] {
        if (self) {
            const auto found = self->cells.find(position);
            current_cell = found != self->cells.end() ? &found->second : nullptr;
        }
        on_click();
    };
    stk::qt::connect(button, SIGNAL(clicked()), callback);
}

QWidget* layout::host(QLayout* inner) {
    // The new widget has no parent until add adopts it into the grid; setLayout gives it ownership
    // of `inner`.
    auto* widget = new QWidget;
    widget->setLayout(inner);
    return widget;
}

}  // namespace stk::qt
