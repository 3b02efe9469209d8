#pragma once
// The dark check box: image indicators (the toolkit's, or given ones) or plain colour
// indicators, and a text colour.
#include <QCheckBox>
#include <QColor>
#include <QString>

namespace qv {

class checkbox : public QCheckBox {
    Q_OBJECT
public:
    // Spacing 4, the toolkit's indicator images, text rgb(198,213,210).
    checkbox(const QString& text, QWidget* parent = nullptr, bool checked = false);
    explicit checkbox(QWidget* parent = nullptr, bool checked = false);
    ~checkbox() override;

    // Replaces the whole style sheet. With a checked image the indicators are images (the
    // unchecked one given or the toolkit's); without one they are the toolkit's images when
    // `indicator_color` is rgba(0,0,0,0) and plain colour squares otherwise. An unchecked image
    // without a checked image is ignored. The text colour's alpha is not used.
    void init(int spacing, const QColor& indicator_color, const QString& checked_image,
              const QString& unchecked_image, const QColor& text_color);
};

}  // namespace qv
