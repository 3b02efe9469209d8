#pragma once
// A vertical fader with an optional text above and below it (20 pixels each).
#include <qv/widgets/fader_normal_vertical.h>

#include <QString>
#include <QWidget>

namespace qv {

class fader_normal_vertical_texts : public QWidget {
public:
    // 22 pixels wide; 230 high plus 20 for each text that is not empty.
    fader_normal_vertical_texts(double minimum, double maximum, double default_value, bool logarithmic,
                                bool center_mark, const QString& text_above, const QString& text_below);
    ~fader_normal_vertical_texts() override;

    // A child widget.
    fader_normal_vertical* fader;
};

}  // namespace qv
