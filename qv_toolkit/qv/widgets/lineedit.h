#pragma once
// The dark line edit.
#include <QLineEdit>
#include <QString>

namespace qv {

class lineedit : public QLineEdit {
    Q_OBJECT
public:
    lineedit(const QString& text, QWidget* parent = nullptr);
    explicit lineedit(QWidget* parent = nullptr);
    ~lineedit() override;
};

}  // namespace qv
