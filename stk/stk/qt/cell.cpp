#include <stk/qt/cell.h>

#include <stk/qt/layout.h>

#include <tuple>

namespace stk::qt {

bool operator<(const cell_position& a, const cell_position& b) {
    return std::tie(a.row, a.column) < std::tie(b.row, b.column);
}

bool operator==(const cell_position& a, const cell_position& b) { return a.row == b.row && a.column == b.column; }

// Made on first use so that the many empty cells and placeholders of a grid cost no widget.
// The guarded pointer is null once the widget's Qt parent has deleted it.
struct cell::background_holder {
    QPointer<QWidget> widget;
    ~background_holder() { delete widget.data(); }
};

cell::cell() : cell(nullptr) {}

cell::cell(QWidget* widget) : placed_widget(widget), background_widget(std::make_shared<background_holder>()) {}

cell::~cell() = default;

QWidget* cell::background() const {
    if (!background_widget->widget)
        background_widget->widget = new QWidget;
    return background_widget->widget;
}

bool cell::has_background() const { return !background_widget->widget.isNull(); }

void cell::margin(float value) { margins = {value, value, value, value}; }

void cell::padding(float value) { paddings = {value, value, value, value}; }

namespace {

// The row or column of a cell; a negative one means the owner's last written position.
int index_or(std::int32_t own, std::int32_t last) { return own >= 0 ? own : last; }

}  // namespace

void cell::resize_row(int new_height, float duration) {
    if (owner == nullptr)
        return;
    const std::int32_t width_now = owner->column_entry(index_or(column, owner->last_position.column));
    resize_row_column(width_now, new_height, duration);
}

void cell::resize_column(int new_width, float duration) {
    if (owner == nullptr)
        return;
    const std::int32_t height_now = owner->row_entry(index_or(row, owner->last_position.row));
    resize_row_column(new_width, height_now, duration);
}

void cell::resize_row_column(int new_width, int new_height, float /*duration*/) {
    if (owner == nullptr)
        return;
    std::int32_t& width_entry = owner->column_entry(index_or(column, owner->last_position.column));
    std::int32_t& height_entry = owner->row_entry(index_or(row, owner->last_position.row));
    if (width_entry == new_width && height_entry == new_height)
        return;
    const bool height_changed = height_entry != new_height;
    width_entry = new_width;
    height_entry = new_height;
    // The resize of the window by one pixel and back that asks the window to lay itself out
    // again, done without the window system: on X11 a top-level resize is a request the window
    // manager answers later (and may refuse for a maximised window), and it would not reach a
    // layout behind fixed-size cells at all.
    owner->relayout_window();
    // A changed row moves everything below it: show it now.
    if (QWidget* parent = owner->parentWidget(); parent != nullptr && height_changed)
        parent->window()->repaint();
}

QSize cell::sizeHint() const { return {100, 100}; }

QSize cell::minimumSize() const { return {100, 100}; }

QSize cell::maximumSize() const { return {100, 100}; }

Qt::Orientations cell::expandingDirections() const { return Qt::Horizontal | Qt::Vertical; }

void cell::setGeometry(const QRect&) {}

QRect cell::geometry() const { return {0, 0, 100, 100}; }

bool cell::isEmpty() const { return !spanned && placed_widget.isNull(); }

QWidget* cell::widget() { return placed_widget.data(); }

}  // namespace stk::qt
