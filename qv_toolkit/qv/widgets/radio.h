#pragma once
// The dark radio button with the toolkit's indicator images.
#include <QRadioButton>
#include <QString>

namespace qv {

class radio : public QRadioButton {
    Q_OBJECT
public:
    explicit radio(const QString& text = QString(), QWidget* parent = nullptr);
    ~radio() override;

    // Sets the style sheet with the current `indicator_spacing`; call again after changing it.
    void init();

    // Pixels between indicator and text.
    int indicator_spacing = 4;
};

}  // namespace qv
