/*
 * Implements the fader as a horizontal QSlider that takes no focus. Its integer range is either
 * the bounds themselves or their log10 times 100000, and from_log_slider converts slider values
 * back. set_value turns an outside value into a slider value and can report it. The mouse handlers
 * pass outside_value to the hooks. Wheel and key events are only accepted, so they never move the
 * slider or reach the parent.
 */
#include <qv/widgets/fader.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <limits>

namespace qv {

namespace {

constexpr double log_scale = 100000.0;

// Example: slider value 200000 gives 10^(200000 / 100000) = 100.
double from_log_slider(int slider_value) { return std::pow(10.0, slider_value / log_scale); }

// Truncates toward zero; bounds that have no slider value (log10 of 0 or less) stay in range
// instead of overflowing.
int to_int(double value) {
    // log10 of a negative bound is NaN and becomes 0; log10 of 0 is minus infinity and clamps to
    // the int minimum.
    if (std::isnan(value))
        return 0;
    return static_cast<int>(std::clamp(value, double(std::numeric_limits<int>::min()),
                                       double(std::numeric_limits<int>::max())));
}

// A plain fader has no image; an empty path is not a file to look for.
QImage image_at(const QString& path) { return path.isEmpty() ? QImage() : QImage(path); }

}  // namespace

fader::fader(double minimum, double maximum, double default_value, bool logarithmic, const QString& image_path)
    : QSlider(nullptr),
      image(image_at(image_path)),
      default_value(default_value),
      last_value(static_cast<int>(default_value)),
      logarithmic(logarithmic) {
    setFocusPolicy(Qt::NoFocus);
    setOrientation(Qt::Horizontal);
    if (logarithmic)
        setRange(to_int(std::log10(minimum) * log_scale), to_int(std::log10(maximum) * log_scale));
    else
        setRange(to_int(minimum), to_int(maximum));
    // No hook can be set yet, so this only moves the slider to the default; last_value keeps the
    // truncated default from the initializer.
    set_value(static_cast<float>(default_value), true);
}

fader::fader(double minimum, double maximum, double default_value, bool logarithmic, const QString& image_path,
             const QString& second_image_path)
    : fader(minimum, maximum, default_value, logarithmic, image_path) {
    second_image = image_at(second_image_path);
}

fader::~fader() = default;

float fader::outside_value() const {
    return logarithmic ? static_cast<float>(from_log_slider(value())) : static_cast<float>(value());
}

void fader::set_value(float v, bool notify) {
    float reported = v;
    if (logarithmic) {
        // A value below or above the range returns without moving or reporting anything.
        if (from_log_slider(minimum()) > v)
            return;
        // Requests that round to the same integer as the current value are dropped: at 100.2,
        // asking for 99.8 does nothing, because both round to 100.
        if (std::lrint(outside_value()) == std::lrintf(v))
            return;
        if (v > from_log_slider(maximum()))
            return;
        setValue(static_cast<int>(std::log10(v) * static_cast<float>(log_scale)));
    } else {
        if (value() == static_cast<int>(v))
            return;
        // Linear clamping, for a range of 0..100: a request for 150 reports and sets 100.
        reported = v < static_cast<float>(minimum()) ? static_cast<float>(minimum())
                                                     : std::min(static_cast<float>(maximum()), v);
        setValue(static_cast<int>(reported));
    }
    // Only a silent move records last_value, so a later paint of the vertical fader sees no change
    // and reports nothing.
    if (!notify)
        last_value = value();
    else if (on_value_changed)
        on_value_changed(reported);
}

void fader::mousePressEvent(QMouseEvent* event) {
    QSlider::mousePressEvent(event);
    if (on_press)
        on_press(outside_value());
}

void fader::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && on_left_release)
        on_left_release(outside_value());
    // A right-button release without a hook jumps back to the default and reports it before the
    // general release hooks run.
    if (event->button() == Qt::RightButton) {
        if (on_right_release)
            on_right_release();
        else
            set_value(static_cast<float>(default_value), true);
    }
    if (on_release)
        on_release(outside_value());
    if (on_value_changed)
        on_value_changed(outside_value());
    emit sliderReleased();
    QSlider::mouseReleaseEvent(event);
}

// Accepting without calling the base keeps the wheel from moving the slider and from scrolling a
// parent.
void fader::wheelEvent(QWheelEvent* event) { event->accept(); }

void fader::keyPressEvent(QKeyEvent* event) { event->accept(); }

void fader::keyReleaseEvent(QKeyEvent* event) { event->accept(); }

}  // namespace qv
