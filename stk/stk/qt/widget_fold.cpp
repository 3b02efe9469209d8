#include <stk/qt/widget_fold.h>

#include <stk/qt/lambda.h>
#include <stk/qt/layout.h>

#include <QLabel>

namespace stk::qt {

widget_fold::widget_fold(QString title, QPushButton* fold_button, double duration, int folded_height)
    : owns_button(fold_button == nullptr),
      folded_height(folded_height),
      duration(duration),
      button(fold_button != nullptr ? fold_button : new QPushButton(QStringLiteral("fold"))) {
    // Cells are configured field by field: keywords called here would overwrite the values of a
    // keyword list that a caller has already written for the add that receives this panel.
    main_layout = new stk::qt::layout(2, false);
    main_layout->add(button, [this] { toggle(); });
    main_layout->row_heights.at(0) = folded_height;
    const int hint_width = button->sizeHint().width();
    main_layout->column_widths.at(0) = hint_width != 0 ? hint_width - 20 : folded_height;

    header_layout = new stk::qt::layout(1, false);
    auto* header = new QWidget;
    header->setLayout(header_layout);
    main_layout->add_(cell(header), 1, 0, false);
    if (!title.isEmpty())
        header_layout->add(new QLabel(title));

    content_layout = new stk::qt::layout(1, false);
    auto* content = new QWidget;
    content->setLayout(content_layout);
    cell content_cell(content);
    content_cell.column_span = 2;
    content_cell.height = 400;
    content_cell.margins[cell::top] = 0;
    main_layout->add_(content_cell);

    // The panel is placed in its enclosing layout right after construction; the content takes
    // its height from there. Dropped if the panel is gone by then.
    delayed_call(1, this, [this] { fit_content_to_cell(); });

    setLayout(main_layout);
}

widget_fold::~widget_fold() = default;

cell* widget_fold::enclosing_cell() const {
    const auto found = stk::qt::layout::widgets_in_cells.find(const_cast<widget_fold*>(this));
    return found != stk::qt::layout::widgets_in_cells.end() ? found->second : nullptr;
}

void widget_fold::toggle() {
    folded_state = !folded_state;
    cell* const own_cell = enclosing_cell();
    int new_height = open_height;
    if (folded_state) {
        if (own_cell != nullptr)
            open_height = own_cell->owner->row_height_of(own_cell->row);
        new_height = folded_height;
    }
    if (owns_button)
        button->setText(folded_state ? QStringLiteral("unfold") : QStringLiteral("fold"));
    if (own_cell != nullptr)
        own_cell->resize_row(new_height, static_cast<float>(duration));
    emit folded(!folded_state);
}

void widget_fold::fit_content_to_cell() {
    const cell* const own_cell = enclosing_cell();
    if (own_cell == nullptr)
        return;
    // A shared enclosing row gives 0: the content then fills its cell instead of keeping 400.
    main_layout->cells.at({0, 1}).height = static_cast<float>(own_cell->owner->row_height_of(own_cell->row));
    main_layout->relayout();
}

}  // namespace stk::qt
