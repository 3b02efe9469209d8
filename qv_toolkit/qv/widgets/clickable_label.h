#pragma once
// A label with the dark tool-tip style that sends clicked() on a left mouse press.
#include <QLabel>
#include <QString>

namespace qv {

class clickable_label : public QLabel {
    Q_OBJECT
public:
    // With `hand_cursor` the pointer turns into a pointing hand over the label.
    clickable_label(const QString& text, bool hand_cursor, QWidget* parent = nullptr);
    explicit clickable_label(QWidget* parent = nullptr);
    ~clickable_label() override;

signals:
    void clicked();

protected:
    // A left press sends clicked(); nothing else is done with any press.
    void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace qv
