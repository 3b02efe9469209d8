#pragma once
// A plain button that flashes a light frame for 200 ms when it is released. With a valid
// `highlight_rect` the frame is painted there; otherwise the style sheet swaps the button's
// 2-pixel margin for a 2-pixel border.
#include <QPushButton>
#include <QRect>
#include <QString>

namespace qv {

class button : public QPushButton {
    Q_OBJECT
public:
    explicit button(const QString& text, QWidget* parent = nullptr);
    // The frame at `rect` with left and top moved by 4 and right and bottom by 1.
    button(QWidget* parent, QRect rect);
    ~button() override;

    bool highlight = false;
    QRect highlight_rect;

public slots:
    // Ends the flash.
    void deaktivate_highlight();

protected:
    // Every release (any button, inside or outside) flashes and sends clicked(false),
    // released() and toggled(isChecked()); the base release handling is not run.
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace qv
