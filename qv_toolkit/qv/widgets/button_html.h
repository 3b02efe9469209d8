#pragma once
// A flashing button whose face is an HTML text rendered into its icon (no text of its own).
#include <qv/widgets/button.h>

namespace qv {

class button_html : public button {
    Q_OBJECT
public:
    // The icon is exactly the laid-out document's size, on a transparent background.
    explicit button_html(const QString& html, QWidget* parent = nullptr);
    explicit button_html(QWidget* parent = nullptr);
    ~button_html() override;
};

}  // namespace qv
