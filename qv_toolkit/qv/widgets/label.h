#pragma once
// A label with the dark tool-tip style.
#include <QLabel>
#include <QString>

namespace qv {

class label : public QLabel {
public:
    // Without parent: the layout that receives it parents it.
    explicit label(const QString& text);
    ~label() override;
};

}  // namespace qv
