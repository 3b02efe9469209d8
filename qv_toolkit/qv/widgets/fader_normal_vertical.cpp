/*
 * Implements the vertical sprite fader. The slider's geometry comes from a style sheet, and
 * painting only copies one 22 x 230 frame from the sprite, chosen by where the value lies in the
 * range. The on_paint hook runs first and may shift where that frame lands. After drawing, a value
 * that changed since the last paint is reported through on_value_changed.
 */
#include <qv/widgets/fader_normal_vertical.h>

#include <qv/widgets/toolkit_resources.h>

#include <QPainter>
#include <algorithm>

namespace qv {

namespace {

constexpr int last_frame = 120;
constexpr int frame_pitch = 40;
constexpr int fader_width = 22;
constexpr int fader_height = 230;

// Registers the toolkit resources before a path inside them is used; the mark flag picks between
// the two sprite files.
QString sprite_path(bool center_mark) {
    init_toolkit_resources();
    return QStringLiteral(":/gui/fader/fader_normal_%1center_mark_vertical.png")
        .arg(center_mark ? QString() : QStringLiteral("no_"));
}

}  // namespace

fader_normal_vertical::fader_normal_vertical(double minimum, double maximum, double default_value, bool logarithmic,
                                             bool center_mark)
    : fader(minimum, maximum, default_value, logarithmic, sprite_path(center_mark)) {
    // Only the geometry counts: the mouse handling finds a 35-pixel handle in a 14-pixel groove.
    setStyleSheet(QStringLiteral("QSlider::groove:vertical{ width:14px;background:rgba(255,255,255, 64);margin:  0px "
                                 "  2px 0px   0px;}QSlider::handle:vertical{height:35px;background:rgba(127,127,127,"
                                 "127);margin:  0px  -2px 0px   0px;}"));
    setFixedSize(fader_width, fader_height);
    setOrientation(Qt::Vertical);
}

fader_normal_vertical::~fader_normal_vertical() = default;

int fader_normal_vertical::frame_index() const {
    // An empty or inverted range shows the bottom frame instead of dividing by zero.
    if (maximum() <= minimum())
        return 0;
    const float fraction = static_cast<float>(value() - minimum()) / static_cast<float>(maximum() - minimum());
    // Example: a range of 0..100 at value 25 gives 0.25 x 120 = frame 30.
    return std::clamp(static_cast<int>(fraction * last_frame), 0, last_frame);
}

void fader_normal_vertical::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    int x = 0;
    int y = 0;
    if (on_paint)
        on_paint(painter, x, y);
    // Frame n starts at x = 40n + 9 and y = 10 in the sprite, so frame 30 starts at x = 1209.
    const QRectF frame(frame_pitch * frame_index() + 9, 10, fader_width, fader_height);
    painter.drawImage(QRectF(x, y, fader_width, fader_height), image, frame);
    // A drag changes the value without going through set_value, so the change is reported here at
    // the next paint, and last_value then records it.
    if (on_value_changed && last_value != value())
        on_value_changed(outside_value());
    last_value = value();
}

}  // namespace qv
