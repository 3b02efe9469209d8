#pragma once
// A checkable button in a group of which at most one is checked (exactly one with
// `keep_one_checked`), drawing a light frame while it is checked.
//
//     auto* a = new qv::button_toggle(bar, false, QRect());
//     auto* b = new qv::button_toggle(bar, false, QRect());
//     b->join_group(*a);
#include <QPushButton>
#include <QRect>
#include <memory>
#include <vector>

namespace qv {

class button_toggle : public QPushButton {
    Q_OBJECT
public:
    // With `keep_style` the button keeps its style sheet (no transparent 2-pixel border). A null
    // `highlight_rect` becomes the button's rectangle from (1, 1) at the first paint.
    button_toggle(QWidget* parent, bool keep_style, QRect highlight_rect);
    // Leaves its group, so the other members never see a destroyed button.
    ~button_toggle() override;

    // Checks or unchecks under the group rules: a checked button unchecks the others; with
    // `keep_one_checked` the group's last checked button stays checked. Hides
    // QAbstractButton::setChecked for callers holding a button_toggle.
    void setChecked(bool checked);

    // Leaves its own group and joins the group of `other`.
    void join_group(button_toggle& other);

    using group_list = std::vector<button_toggle*>;
    std::shared_ptr<group_list> group = std::make_shared<group_list>(1, this);
    bool keep_one_checked = false;
    QRect highlight_rect;
    bool highlight = false;
    // While set, `highlight` follows the checked state at every press, release, paint and setChecked.
    bool highlight_follows_checked = true;

public slots:
    // Connected to the button's own toggled(bool); the argument is not used.
    void group_integrity_check(bool);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // One more press.
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool another_member_checked() const;
    void uncheck_other_members();
    void leave_group();
};

}  // namespace qv
