/*
 * Stacks an optional centred label, the vertical fader and a second optional label in a one-column
 * layout, and fixes the widget's size to fit the rows present.
 */
#include <qv/widgets/fader_normal_vertical_texts.h>

#include <stk/qt/layout.h>

#include <QLabel>

namespace qv {

namespace {
constexpr int text_height = 20;
}  // namespace

fader_normal_vertical_texts::fader_normal_vertical_texts(double minimum, double maximum, double default_value,
                                                         bool logarithmic, bool center_mark,
                                                         const QString& text_above, const QString& text_below)
    : QWidget(nullptr),
      fader(new fader_normal_vertical(minimum, maximum, default_value, logarithmic, center_mark)) {
    // Example: with both texts set the height is 230 + 20 + 20 = 270; an empty text adds no row
    // and no height.
    const int height = 230 + (text_above.isEmpty() ? 0 : text_height) + (text_below.isEmpty() ? 0 : text_height);
    setFixedSize(22, height);

    auto* const grid = new stk::qt::layout(1, false);
    const auto add_text = [grid](const QString& text) {
        if (text.isEmpty())
            return;
        auto* const text_label = new QLabel(text);
        text_label->setAlignment(Qt::AlignCenter);
        grid->add(text_label, stk::qt::property::row_height(text_height));
    };
    add_text(text_above);
    // The add order is the top-to-bottom order, so the fader sits between the two texts.
    grid->add_(stk::qt::cell(fader));
    add_text(text_below);
    // Setting the layout reparents the labels and the fader to this widget.
    setLayout(grid);
}

fader_normal_vertical_texts::~fader_normal_vertical_texts() = default;

}  // namespace qv
