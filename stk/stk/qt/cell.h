#pragma once
// One cell of the cell-grid layout (see layout.h): at most one widget, a background widget
// behind it, and the requests that decide where and how large the widget is placed.
#include <QLayoutItem>
#include <QPointer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>

namespace stk::qt {

class layout;

// A grid position; ordered row by row, each row from left to right.
struct cell_position {
    std::int32_t column = 0;
    std::int32_t row = 0;
};

bool operator<(const cell_position& a, const cell_position& b);
bool operator==(const cell_position& a, const cell_position& b);

// Copying a cell copies every field; a copy shares the original's widget and background.
class cell : public QLayoutItem {
public:
    enum side { left = 0, right = 1, top = 2, bottom = 3 };

    cell();
    explicit cell(QWidget* widget);
    cell(const cell&) = default;
    cell& operator=(const cell&) = default;
    ~cell() override;

    // The widget drawn behind the cell's widget, covering its paddings. It is made on first
    // use, shared by the cell's copies, placed by the layout as a child of the layout's parent
    // widget, and deleted when the last copy of the cell goes.
    QWidget* background() const;
    bool has_background() const;

    void margin(float value);
    void padding(float value);

    // Change the height of this cell's row, the width of its column, or both, in the owning
    // layout, and lay that layout and the window's layouts above it out again at once (what a
    // one-pixel resize of the window does on other systems). Sizes apply at once: `duration`
    // (seconds) is accepted for the callers' sake and not animated. A cell that is in no
    // layout does nothing.
    void resize_row(int height, float duration);
    void resize_column(int width, float duration);
    void resize_row_column(int width, int height, float duration);

    // QLayoutItem. The layout moves the widgets itself; these only answer Qt's questions.
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    QSize maximumSize() const override;
    Qt::Orientations expandingDirections() const override;
    void setGeometry(const QRect&) override;
    QRect geometry() const override;
    bool isEmpty() const override;
    QWidget* widget() override;

    // A placeholder for a position that another cell covers through its spans.
    bool spanned = false;
    // The placed widget, owned by its Qt parent; becomes null when that widget is destroyed.
    QPointer<QWidget> placed_widget;
    // Pixels, by side (see `side`); a negative margin is unset.
    std::array<float, 4> margins{-1, -1, -1, -1};
    std::array<float, 4> paddings{0, 0, 0, 0};
    // A fixed widget size when greater than 0; otherwise the widget fills the cell.
    float width = -1;
    float height = -1;
    // A column span's width covers the placeholders right of it; in the rows below a row span,
    // the cells after its placeholders start right of the spanning widget.
    std::int32_t row_span = 1;
    std::int32_t column_span = 1;
    // When greater than 0: the width of the cell's column and the height of its row, applied
    // when the cell is added automatically.
    std::int32_t column_width = -1;
    std::int32_t row_height = -1;
    // When greater than 0: the width this cell takes for its first column in place of the
    // column's width, so the cells right of it in its row move with it.
    std::int32_t cell_column_width = 0;
    // Pixels added to the widget's position (not to the background's).
    std::int32_t offset_x = 0;
    std::int32_t offset_y = 0;
    // Automatic placement starts a new line after this cell.
    bool newline = false;
    // Set when the cell is added.
    std::int32_t row = 0;
    std::int32_t column = 0;
    stk::qt::layout* owner = nullptr;

private:
    struct background_holder;
    std::shared_ptr<background_holder> background_widget;
};

}  // namespace stk::qt
