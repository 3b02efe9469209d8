/*
 * Converts single colours between RGB and the HSV and HCL models, in integer fixed point except
 * for rgb_to_hsv. HCL to RGB goes through hcl_channels, which clamps, fits the chroma and gives
 * hi, mid and lo to the channels by hue sector, and then through to_channel, which scales to 256
 * or 65 536 levels. RGB to HCL goes through find_extremes and hcl_of. pixel_hsv and rgb_to_hsv
 * stand apart on a 0 … 255 scale, and no state lasts between calls.
 */
#include <qv/image/image_colour.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace qv {

namespace {

// A hue of any sign into 0 … full − 1.
std::int64_t reduced_hue(std::int64_t hue, std::int64_t full) {
    // The % operator keeps the dividend's sign, so a negative hue is first lifted into 1 … full:
    // −30 with full 360 gives 330, and −360 gives 360, which the next line turns into 0.
    if (hue < 0)
        hue = hue % full + full;
    return hue % full;
}

struct rgb_values {
    std::int64_t red, green, blue;
};

// hi, mid and lo of a hue in thousandths of a degree: the channel that the hue points at is
// hi, the one opposite lo, the third between them.
rgb_values hcl_channels(int hue, int chroma, int luminance) {
    // Fitting the chroma keeps lo ≥ 0 and hi ≤ 100 000. Luminance 80 000 with chroma 60 000 gives
    // a distance of 30 000, so the chroma drops to 40 000, giving lo 60 000 and hi 100 000.
    std::int64_t c = std::clamp(chroma, 0, 100000);
    const std::int64_t l = std::clamp(luminance, 0, 100000);
    const std::int64_t distance = std::abs(l - 50000);
    if (c + 2 * distance > 100000)
        c = 100000 - 2 * distance;
    const std::int64_t half = c / 2;
    const std::int64_t lo = l - half;
    const std::int64_t hi = l + half;
    const std::int64_t h = reduced_hue(hue, 360000);
    // Across even sectors mid runs from lo up to hi, and across odd sectors from hi down to lo.
    // Hue 30 000, chroma 100 000 and luminance 50 000 give lo 0, hi 100 000 and mid 50 000. At a
    // sector edge mid equals hi or lo, so the <= tests below agree with the sector.
    const std::int64_t sector = h / 60000;
    const std::int64_t f = h - 60000 * sector;
    const std::int64_t mid = sector % 2 == 0 ? ((60000 - f) * lo + f * hi) / 60000 : (f * lo + (60000 - f) * hi) / 60000;
    if (h <= 60000)
        return {hi, mid, lo};
    if (h <= 120000)
        return {mid, hi, lo};
    if (h <= 180000)
        return {lo, hi, mid};
    if (h <= 240000)
        return {lo, mid, hi};
    if (h <= 300000)
        return {mid, lo, hi};
    return {hi, lo, mid};
}

// 0 … 100 000 to a channel of `levels` values; only 100 000 reaches the cap.
std::int64_t to_channel(std::int64_t v, std::int64_t levels) {
    const std::int64_t scaled = v * levels;
    // Without the cap, 100 000 × 256 / 100 000 would give 256, one past an 8-bit channel. The
    // example above maps to 255, 128 and 0.
    return scaled > levels * 100000 - 1 ? levels - 1 : scaled / 100000;
}

template <typename T>
void hcl_to_rgb(int hue, int chroma, int luminance, std::int64_t levels, T& red, T& green, T& blue) {
    const rgb_values v = hcl_channels(hue, chroma, luminance);
    red = static_cast<T>(to_channel(v.red, levels));
    green = static_cast<T>(to_channel(v.green, levels));
    blue = static_cast<T>(to_channel(v.blue, levels));
}

// The largest and smallest channel, found by the library's own order of comparisons (it decides
// which of two equal channels counts as the maximum, and so the hue of greys and pure red).
enum class channel { red, green, blue };

struct extremes {
    channel max, min;
};

// Ties give the maximum to red before green and to green before blue. Pure red (255, 0, 0) gets
// max red and min green, so hcl_of takes its last branch and reaches hue 360 000.
extremes find_extremes(std::int64_t r, std::int64_t g, std::int64_t b) {
    if (b > r) {
        if (b < g)
            return {channel::green, channel::red};
        return {channel::blue, r >= g ? channel::green : channel::red};
    }
    if (r < g)
        return {channel::green, channel::blue};
    return {channel::red, g > b ? channel::blue : channel::green};
}

// The hue is 60 000 per sextant away from the maximum channel, plus the difference of the other
// two channels scaled by the chroma. (255, 128, 0) gives hue 30 117, chroma 100 000 and luminance
// 50 000.
void hcl_of(std::int64_t r, std::int64_t g, std::int64_t b, std::int64_t full, bool wrap_red, int& hue, int& chroma,
            int& luminance) {
    const extremes e = find_extremes(r, g, b);
    const auto value = [&](channel c) { return c == channel::red ? r : (c == channel::green ? g : b); };
    const std::int64_t c = value(e.max) - value(e.min);
    const std::int64_t m = value(e.max) + value(e.min);
    std::int64_t h = 0;
    if (c != 0) {
        if (e.max == channel::green)
            h = 120000 + (b - r) * 60000 / c;
        else if (e.max == channel::blue)
            h = 240000 + (r - g) * 60000 / c;
        else if (e.min == channel::blue)
            h = (g - b) * 60000 / c;
        else
            h = 360000 + (g - b) * 60000 / c;
    }
    if (wrap_red && h >= 360000)
        h = 0;
    hue = static_cast<int>(h);
    chroma = static_cast<int>(c * 100000 / full);
    luminance = static_cast<int>(m * 100000 / (2 * full));
}

}  // namespace

template <typename P>
P pixel_hsv(int hue, int saturation, int value) {
    // Hue 30, saturation 100, value 100: v and s are 255, the sector is 0, f and w are 30, p is 0
    // and x is 255 − 127 = 128, so the result is red 255, green 128, blue 0.
    const std::int64_t v = std::int64_t(value) * 255 / 100;
    std::int64_t red = v, green = v, blue = v;
    if (saturation > 0) {
        const std::int64_t h = reduced_hue(hue, 360);
        const std::int64_t s = std::int64_t(saturation) * 255 / 100;
        const std::int64_t sector = h / 60;
        const std::int64_t f = h - 60 * sector;
        const std::int64_t p = (255 - s) * v / 255;
        const std::int64_t w = sector % 2 ? f : 60 - f;
        const std::int64_t x = (255 - w * s / 60) * v / 255;
        switch (sector) {
        case 0: red = v, green = x, blue = p; break;
        case 1: red = x, green = v, blue = p; break;
        case 2: red = p, green = v, blue = x; break;
        case 3: red = p, green = x, blue = v; break;
        case 4: red = x, green = p, blue = v; break;
        default: red = v, green = p, blue = x; break;
        }
    }
    P result{};
    const auto byte = [](std::int64_t channel_value) { return static_cast<unsigned char>(channel_value & 0xFF); };
    if constexpr (sizeof(P) == 3) {
        result[0] = byte(red), result[1] = byte(green), result[2] = byte(blue);
    } else {
        result[0] = byte(blue), result[1] = byte(green), result[2] = byte(red), result[3] = 0;
    }
    return result;
}

// Swaps until r holds the largest channel, with k the hue offset in turns that those swaps imply.
// The tiny term keeps greys and black from dividing by zero. (255, 128, 0) needs no swap and gives
// hue 30, saturation 100 and value 100.
void rgb_to_hsv(unsigned char red, unsigned char green, unsigned char blue, int& hue, int& saturation, int& value) {
    float r = float(red / 255.0), g = float(green / 255.0), b = float(blue / 255.0);
    float k = 0.0f;
    if (b > g) {
        std::swap(g, b);
        k = -1.0f;
    }
    if (g > r) {
        std::swap(r, g);
        k = -0.33333334f - k;
    }
    const float c = r - std::min(g, b);
    const float tiny = 1e-20f;
    hue = static_cast<int>(std::fabs(k + (g - b) / (6.0f * c + tiny)) * 360.0f);
    saturation = static_cast<int>(c / (r + tiny) * 100.0f);
    value = static_cast<int>(r * 100.0f);
}

void rgb_to_hcl(unsigned char red, unsigned char green, unsigned char blue, int& hue, int& chroma, int& luminance) {
    hcl_of(red, green, blue, 255, false, hue, chroma, luminance);
}

void rgb_to_hcl(unsigned short red, unsigned short green, unsigned short blue, int& hue, int& chroma,
                int& luminance) {
    hcl_of(red, green, blue, 65535, true, hue, chroma, luminance);
}

template <typename T>
void hcl_to_rgb_8(int hue, int chroma, int luminance, T& red, T& green, T& blue) {
    hcl_to_rgb(hue, chroma, luminance, 256, red, green, blue);
}

template <typename T>
void hcl_to_rgb_16(int hue, int chroma, int luminance, T& red, T& green, T& blue) {
    hcl_to_rgb(hue, chroma, luminance, 65536, red, green, blue);
}

// Keeps the chroma and moves the luminance to where it fits: chroma 80 000 at luminance 10 000
// makes 160 000, so the luminance becomes 40 000 and hcl_channels cuts nothing.
template <typename T>
void hcl_to_rgb_16_adapt_luminance(int hue, int chroma, int luminance, T& red, T& green, T& blue) {
    chroma = std::clamp(chroma, 0, 100000);
    luminance = std::clamp(luminance, 0, 100000);
    if (chroma + 2 * std::abs(luminance - 50000) > 100000)
        luminance = luminance <= 50000 ? chroma / 2 : 100000 - chroma / 2;
    hcl_to_rgb_16(hue, chroma, luminance, red, green, blue);
}

// Only these template arguments are instantiated here, so any other P or T fails to link.
template pixel<3> pixel_hsv<pixel<3>>(int, int, int);
template pixel<4> pixel_hsv<pixel<4>>(int, int, int);
template void hcl_to_rgb_8<int>(int, int, int, int&, int&, int&);
template void hcl_to_rgb_8<unsigned char>(int, int, int, unsigned char&, unsigned char&, unsigned char&);
template void hcl_to_rgb_16<unsigned short>(int, int, int, unsigned short&, unsigned short&, unsigned short&);
template void hcl_to_rgb_16<int>(int, int, int, int&, int&, int&);
template void hcl_to_rgb_16_adapt_luminance<unsigned short>(int, int, int, unsigned short&, unsigned short&,
                                                            unsigned short&);

}  // namespace qv
