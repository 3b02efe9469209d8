#pragma once
// The foldable section in the dark look: a header with an arrow button, an optional check box
// and a title (16 px) above a body that folds away when the arrow is clicked.
//
//     auto* section = new qv::widget_fold_compat("Auto-spin", true, 25);
//     section->content_layout->add(new qv::checkbox("Ping-pong"), row_height(25));
//     panel_layout->add(section, row_height(200));   // folding needs a cell of a stk::qt::layout
//     if (section->enabled()) ...
//
// The check box only marks the section on or off for its user: it changes neither the body nor
// the folding.
#include <qv/widgets/checkbox.h>
#include <stk/qt/widget_fold.h>

#include <QString>

namespace qv {

class widget_fold_compat : public stk::qt::widget_fold {
public:
    // Starts unfolded; with a check box, checked.
    widget_fold_compat(const QString& title, bool with_checkbox, int header_height);
    ~widget_fold_compat() override;

    void enable();
    void disable();
    // True when the box has no check box.
    bool enabled() const;

    // Null without a check box; a child widget.
    checkbox* enable_checkbox = nullptr;
};

}  // namespace qv
