/*
 * Members of a group share one vector of button pointers through a shared_ptr, and each button
 * starts alone in its own group. setChecked, and the slot that runs on toggled, make a checked
 * member uncheck the others; with keep_one_checked they stop the group from ending up with nothing
 * checked. The paint and mouse handlers copy the checked state into highlight and draw the frame
 * after the normal face.
 */
#include <qv/widgets/button_toggle.h>

#include <qv/widgets/highlight_frame.h>
#include <qv/widgets/tooltip_style.h>

#include <QMouseEvent>
#include <algorithm>

namespace qv {

button_toggle::button_toggle(QWidget* parent, bool keep_style, QRect rect)
    : QPushButton(parent), highlight_rect(rect) {
    setCheckable(true);
    if (!keep_style) {
        setStyleSheet(QStringLiteral("QPushButton{border:2px solid rgba(0,0,0,0%);margin:0px 0px 0px 0px;}") +
                      QLatin1String(tooltip_style_sheet));
        highlight = isChecked();
    }
    // Clicks change the state through QAbstractButton rather than the setChecked defined here, so
    // this slot is what applies the group rules to clicks.
    connect(this, &QAbstractButton::toggled, this, &button_toggle::group_integrity_check);
}

button_toggle::~button_toggle() { leave_group(); }

void button_toggle::leave_group() {
    // The vector lives as long as any member holds the shared_ptr, so the remaining members keep
    // their group.
    group->erase(std::remove(group->begin(), group->end(), this), group->end());
}

void button_toggle::join_group(button_toggle& other) {
    // Returns when the button is already in that group, so it is not pushed into the vector a
    // second time.
    if (other.group == group)
        return;
    leave_group();
    group = other.group;
    group->push_back(this);
}

bool button_toggle::another_member_checked() const {
    return std::any_of(group->begin(), group->end(),
                       [this](const button_toggle* member) { return member != this && member->isChecked(); });
}

void button_toggle::uncheck_other_members() {
    // A copy: unchecking may run code that changes the group.
    const group_list members = *group;
    for (button_toggle* member : members)
        if (member != this)
            member->setChecked(false);
}

void button_toggle::setChecked(bool checked) {
    // With keep_one_checked, the last checked member ignores any call. setChecked(true) on it
    // returns here too, which leaves its state as it is.
    if (keep_one_checked && isChecked() && !another_member_checked())
        return;
    QAbstractButton::setChecked(checked);
    if (isChecked())
        uncheck_other_members();
    if (highlight_follows_checked)
        highlight = isChecked();
}

void button_toggle::group_integrity_check(bool) {
    // A click that unchecks the last checked member is undone. The inner setChecked(true) emits
    // toggled(true), which runs this slot again; this time the button is checked, so it unchecks
    // the others.
    if (keep_one_checked && !isChecked() && !another_member_checked())
        setChecked(true);
    if (isChecked())
        uncheck_other_members();
}

void button_toggle::paintEvent(QPaintEvent* event) {
    if (highlight_rect.isNull())
        highlight_rect = QRect(QPoint(1, 1), QPoint(width(), height()));
    if (highlight_follows_checked)
        highlight = isChecked();
    QPushButton::paintEvent(event);
    if (highlight) {
        QPainter painter(this);
        draw_highlight_frame(painter, highlight_rect);
    }
}

void button_toggle::mousePressEvent(QMouseEvent* event) {
    QPushButton::mousePressEvent(event);
    if (highlight_follows_checked)
        highlight = isChecked();
    repaint();
}

void button_toggle::mouseReleaseEvent(QMouseEvent* event) {
    QPushButton::mouseReleaseEvent(event);
    if (highlight_follows_checked)
        highlight = isChecked();
    repaint();
}

// A double click is handled exactly like one more press.
void button_toggle::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

}  // namespace qv
