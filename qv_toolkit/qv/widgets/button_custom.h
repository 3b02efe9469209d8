#pragma once
// A button whose whole face is painted by a callable; without one it shows nothing.
#include <QPushButton>
#include <functional>

namespace qv {

class button_custom : public QPushButton {
    Q_OBJECT
public:
    explicit button_custom(QWidget* parent = nullptr);
    ~button_custom() override;

    std::function<void(QPainter&)> paint_function;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace qv
