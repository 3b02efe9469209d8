#pragma once
// A toggle button that shows one background image while unchecked and another while checked;
// it never draws the highlight frame.
#include <qv/widgets/button_toggle.h>

#include <QString>

namespace qv {

class button_toggle_switch : public button_toggle {
    Q_OBJECT
public:
    button_toggle_switch(const QString& image_unchecked, const QString& image_checked, QWidget* parent = nullptr);
    ~button_toggle_switch() override;

    // Schedules a repaint and sets the sheet of the current state.
    void update_stylesheet();

    QString image_unchecked;
    QString image_checked;
    // A press toggles at once and its release does not toggle back; a left press on a checked
    // switch does nothing more (its click unchecks it).
    bool toggle_on_press = false;

protected:
    // Also brings the sheet in step with a state changed from code.
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString current_sheet() const;
};

}  // namespace qv
