#include <qv/widgets/widget_fold_compat.h>

#include <qv/widgets/button_toggle_switch.h>
#include <qv/widgets/toolkit_resources.h>
#include <stk/qt/layout.h>

#include <QLabel>

namespace qv {

namespace {

// The arrow: pointing down while the body is open (unchecked), right while it is folded.
button_toggle_switch* make_arrow() {
    init_toolkit_resources();
    return new button_toggle_switch(QStringLiteral(":/gui/fold_open.png"), QStringLiteral(":/gui/fold_closed.png"),
                                    nullptr);
}

}  // namespace

widget_fold_compat::widget_fold_compat(const QString& title, bool with_checkbox, int header_height)
    : stk::qt::widget_fold(QString(), make_arrow(), 0.15, header_height) {
    namespace kw = stk::qt::property;  // QWidget's own size() and styleSheet() would hide bare keywords
    if (main_layout->column_widths.empty())
        main_layout->column_widths.resize(1);
    main_layout->column_widths[0] = 20;
    stk::qt::apply_properties(main_layout->cells.at({0, 0}), kw::margin_top(4), kw::margin_left(4), kw::size(15, 15));

    // Side by side: each header widget in the next column of the one row.
    header_layout->vertical = true;
    if (with_checkbox) {
        enable_checkbox = new checkbox(QString(), nullptr, false);
        header_layout->add(enable_checkbox, kw::column_width(25), kw::margin_bottom(10));
    }
    auto* const title_label = new QLabel(title);
    header_layout->add(title_label, kw::style_sheet(QStringLiteral("font-size:16px;")), kw::margin_bottom(9));
    if (enable_checkbox != nullptr)
        enable_checkbox->setChecked(true);
    setFocusPolicy(Qt::NoFocus);
}

widget_fold_compat::~widget_fold_compat() = default;

void widget_fold_compat::enable() {
    if (enable_checkbox != nullptr)
        enable_checkbox->setChecked(true);
}

void widget_fold_compat::disable() {
    if (enable_checkbox != nullptr)
        enable_checkbox->setChecked(false);
}

bool widget_fold_compat::enabled() const { return enable_checkbox == nullptr || enable_checkbox->isChecked(); }

}  // namespace qv
