#pragma once
// A slider for a value between a minimum and a maximum, linear or logarithmic, that reports the
// value and the mouse actions through hooks (the slider's own signals stay as they are).
//
// Inside, the slider works on its integer value: the value itself (linear) or
// int(log10(value) x 100000) (logarithmic). Hooks get the outside value: the slider value
// (linear) or 10^(slider value / 100000) (logarithmic). The wheel and the keyboard never move it.
#include <QImage>
#include <QSlider>
#include <QString>
#include <functional>

namespace qv {

class fader : public QSlider {
    Q_OBJECT
public:
    fader(double minimum, double maximum, double default_value, bool logarithmic, const QString& image_path);
    fader(double minimum, double maximum, double default_value, bool logarithmic, const QString& image_path,
          const QString& second_image_path);
    ~fader() override;

    // Moves to an outside value. Logarithmic: values outside the range are ignored. Linear:
    // they are clamped. With `notify` the hook on_value_changed gets the value; without it
    // `last_value` takes the new slider value.
    void set_value(float value, bool notify);

    // The current slider value as an outside value.
    float outside_value() const;

    QImage image;
    QImage second_image;
    // Where a right-button release returns to.
    double default_value;
    // The slider value last reported by painting.
    int last_value;
    bool logarithmic;

    // Runs first when a vertical fader paints; may paint underneath and move the sprite.
    std::function<void(QPainter&, int& x, int& y)> on_paint;
    std::function<void(float)> on_value_changed;
    std::function<void(float)> on_left_release;
    std::function<void(float)> on_press;
    std::function<void(float)> on_release;
    // Runs on a right-button release in place of the return to the default.
    std::function<void()> on_right_release;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    // Left: on_left_release; right: on_right_release or the default; then on_release,
    // on_value_changed and sliderReleased(), then the slider's own handling.
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Swallowed: accepted and not passed to the parent.
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
};

}  // namespace qv
