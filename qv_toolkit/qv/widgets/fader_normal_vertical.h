#pragma once
// A 22 x 230 vertical fader that draws itself from a sprite of 121 knob positions
// (":/gui/fader/fader_normal_[no_]center_mark_vertical.png", frames 40 pixels apart).
#include <qv/widgets/fader.h>

namespace qv {

class fader_normal_vertical : public fader {
public:
    fader_normal_vertical(double minimum, double maximum, double default_value, bool logarithmic, bool center_mark);
    ~fader_normal_vertical() override;

    // The sprite frame of the current value: 0 at the minimum (knob at the bottom), 120 at the
    // maximum.
    int frame_index() const;

protected:
    // The sprite frame is the whole look; painting also reports a value changed by dragging.
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace qv
