// image_unified::gamma and image_unified::adjust_black_white: tone changes in place, on 8-bit
// channels (4 bytes a pixel) and, in the FreeImage storage, on 16-bit channels (8 bytes a pixel).
// The colour channels are bytes or words 0 to 2; alpha is never touched.
#include <qv/image/image_threaded_process.h>
#include <qv/image/log_line.h>

#include <stk/scoped_timer.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace qv {

namespace {

// Which tone path a storage takes: 4 (8-bit channels), 8 (16-bit channels), or anything else,
// which only prints a line.
template <typename Impl>
int tone_pixel_size(const image_unified<Impl>& image) {
    return image.bytes_per_pixel();
}
int tone_pixel_size(const image_unified<image_crossbreed>&) {
    return 4;
}

bool tone_size_supported(const char* operation, int bytes_per_pixel) {
    if (bytes_per_pixel == 4 || bytes_per_pixel == 8)
        return true;
    log_line(stdout, std::string(operation) + " does not support images with " + std::to_string(bytes_per_pixel) +
                         " bytes per pixel. Only 4 or 8 bytes per pixel are supported.");
    return false;
}

// Applies `map` to the three colour channels of every pixel of the image, on all threads.
// Channel is unsigned char (4-byte pixels) or std::uint16_t (8-byte pixels).
template <typename Channel, typename Impl, typename Map>
void map_colour_channels(image_unified<Impl>& image, const Map& map) {
    image_threaded_process(image, [&map](image_unified<Impl>&, unified_pixel_iterator<Impl> begin,
                                         unified_pixel_iterator<Impl> end, unsigned int) {
        for (unsigned char* p = begin.current; p != end.current; p += 4 * sizeof(Channel)) {
            auto* channel = reinterpret_cast<Channel*>(p);
            channel[0] = map(channel[0]);
            channel[1] = map(channel[1]);
            channel[2] = map(channel[2]);
        }
    });
}

// The QImage-backed storage is written through read-only row addresses: it must own its pixels.
template <typename Impl>
void own_pixels(image_unified<Impl>&) {}
void own_pixels(image_unified<image_crossbreed>& image) {
    if (!image.isNull())
        image.bits();
}

std::array<unsigned char, 256> gamma_table_8(float exponent) {
    std::array<unsigned char, 256> table{};
    for (int i = 0; i < 256; ++i)
        table[std::size_t(i)] =
            static_cast<unsigned char>(std::lround(std::pow(float(i) / 255.0f, exponent) * 255.0f) & 0xFF);
    return table;
}

std::vector<std::int32_t> gamma_table_16(float exponent) {
    std::vector<std::int32_t> table(65536);
    const double g = exponent;
    for (int i = 0; i < 65536; ++i)
        table[std::size_t(i)] = static_cast<std::int32_t>(std::lround(std::pow(i / 65535.0, g) * 65535.0));
    return table;
}

// The brightness histogram: counters indexed by the sum of a pixel's colour channels, clamped to
// the top index.
template <typename Channel>
struct brightness_histogram {
    static constexpr int top = 3 * (Channel(~Channel(0))) - 1;  // 764 or 196,604
    std::vector<std::int32_t> counters = std::vector<std::int32_t>(std::size_t(top) + 1, 0);

    void count(const unsigned char* begin, const unsigned char* end) {
        for (const unsigned char* p = begin; p != end; p += 4 * sizeof(Channel)) {
            const auto* channel = reinterpret_cast<const Channel*>(p);
            const int sum = int(channel[0]) + int(channel[1]) + int(channel[2]);
            ++counters[std::size_t(std::min(sum, top))];
        }
    }
};

// Black and white levels in channel units, and the scale between them (Channel's full value).
template <typename Channel>
struct tone_levels {
    float black = 0;
    float white = 0;
    float scale = 0;
};

template <typename Channel>
tone_levels<Channel> levels_from(const brightness_histogram<Channel>& histogram, float percent, int pixel_count) {
    constexpr int top = brightness_histogram<Channel>::top;
    const auto clipped = static_cast<std::int64_t>(percent / 100.0f * float(pixel_count));

    int black = top + 1;
    std::int64_t total = 0;
    for (int i = 0; i <= top; ++i) {
        total += histogram.counters[std::size_t(i)];
        if (total > clipped) {
            black = i;
            break;
        }
    }
    int white = -1;
    total = 0;
    for (int i = top; i >= 0; --i) {
        total += histogram.counters[std::size_t(i)];
        if (total > clipped) {
            white = i;
            break;
        }
    }
    tone_levels<Channel> levels;
    levels.black = float(std::max(black - 1, 0)) / 3.0f;
    levels.white = float(std::min(white + 1, top)) / 3.0f;
    levels.scale = float(Channel(~Channel(0))) / (levels.white - levels.black);
    return levels;
}

template <typename Channel, typename Impl>
void stretch_tones(image_unified<Impl>& image, float percent, scoped_timer& timer) {
    brightness_histogram<Channel> histogram;
    if (sizeof(Channel) == 1) {
        for (int y = 0; y < image.height(); ++y) {
            const unsigned char* row = detail::rows_of(image.storage()).row(y);
            histogram.count(row, row + std::ptrdiff_t(image.width()) * 4);
        }
    } else {
        // Private histograms, added to the shared one once a worker.
        std::mutex merge;
        image_threaded_process(image, [&](image_unified<Impl>&, unified_pixel_iterator<Impl> begin,
                                          unified_pixel_iterator<Impl> end, unsigned int) {
            brightness_histogram<Channel> own;
            own.count(begin.current, end.current);
            std::lock_guard<std::mutex> lock(merge);
            for (std::size_t i = 0; i < own.counters.size(); ++i)
                histogram.counters[i] += own.counters[i];
        });
    }
    timer.lap("count pixel brightness");

    const tone_levels<Channel> levels = levels_from(histogram, percent, image.width() * image.height());
    timer.lap("calculate black and white point");

    constexpr float full = float(Channel(~Channel(0)));
    map_colour_channels<Channel>(image, [levels](Channel v) {
        const float stretched = (float(v) - levels.black) * levels.scale;
        // Clamped before the conversion, which gives the same as truncating then clamping.
        if (!(stretched > 0.0f))
            return Channel(0);
        if (stretched >= full)
            return Channel(full);
        return static_cast<Channel>(stretched);
    });
    timer.lap("adjust image");
}

}  // namespace

template <typename Impl>
void image_unified<Impl>::gamma(float exponent) {
    scoped_timer timer("gamma", true);
    const int bytes = tone_pixel_size(*this);
    if (!tone_size_supported("gamma", bytes))
        return;
    own_pixels(*this);
    if (bytes == 4) {
        const std::array<unsigned char, 256> table = gamma_table_8(exponent);
        timer.lap("calc gamma lut 8bit");
        map_colour_channels<unsigned char>(*this, [&table](unsigned char v) { return table[v]; });
    } else {
        const std::vector<std::int32_t> table = gamma_table_16(exponent);
        timer.lap("calc gamma lut 16bit");
        map_colour_channels<std::uint16_t>(*this,
                                           [&table](std::uint16_t v) { return std::uint16_t(table[v] & 0xFFFF); });
    }
    timer.lap("apply lut");
}

template <typename Impl>
void image_unified<Impl>::adjust_black_white(float percent) {
    scoped_timer timer("adjust_black_white", true);
    const int bytes = tone_pixel_size(*this);
    if (!tone_size_supported("adjust_black_white", bytes))
        return;
    own_pixels(*this);
    if (bytes == 4)
        stretch_tones<unsigned char>(*this, percent, timer);
    else
        stretch_tones<std::uint16_t>(*this, percent, timer);
}

template void image_unified<image_simple<1, unsigned char>>::gamma(float);
template void image_unified<image_simple<3, unsigned char>>::gamma(float);
template void image_unified<image_simple<4, unsigned char>>::gamma(float);
template void image_unified<image_freeimage>::gamma(float);
template void image_unified<image_crossbreed>::gamma(float);
template void image_unified<image_simple<1, unsigned char>>::adjust_black_white(float);
template void image_unified<image_simple<3, unsigned char>>::adjust_black_white(float);
template void image_unified<image_simple<4, unsigned char>>::adjust_black_white(float);
template void image_unified<image_freeimage>::adjust_black_white(float);
template void image_unified<image_crossbreed>::adjust_black_white(float);

}  // namespace qv
