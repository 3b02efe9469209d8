#pragma once
// The dark text edit with dark scroll bars.
#include <QString>
#include <QTextEdit>

namespace qv {

class textedit : public QTextEdit {
    Q_OBJECT
public:
    explicit textedit(const QString& text = QString(), QWidget* parent = nullptr);
    ~textedit() override;
};

}  // namespace qv
