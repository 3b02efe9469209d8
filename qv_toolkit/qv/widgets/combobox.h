#pragma once
// The dark combo box; it can ignore the mouse wheel, so scrolling a form does not change it.
#include <QComboBox>

namespace qv {

class combobox : public QComboBox {
    Q_OBJECT
public:
    explicit combobox(bool ignore_wheel = false, QWidget* parent = nullptr);
    ~combobox() override;

    bool ignore_wheel;

protected:
    // With `ignore_wheel` the event is dropped: neither handled nor accepted.
    void wheelEvent(QWheelEvent* event) override;
};

}  // namespace qv
