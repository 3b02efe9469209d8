// image_unified::scaled_fast and image_unified::scaled_and_translated_fast: nearest-neighbour
// resampling that copies whole pixels, for thumbnails and quick views.
#include <qv/image/exception.h>
#include <qv/image/image_scale_common.h>
#include <qv/image/image_threaded_process.h>
#include <qv/image/pixel_view.h>

#include <stk/scoped_timer.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <locale>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace qv {

namespace {

// Picked by the static type of the image pointer, so FreeImage-backed images are told apart at
// compile time.
constexpr bool is_freeimage(const image_unified<image_freeimage>*) {
    return true;
}
template <typename Impl>
constexpr bool is_freeimage(const image_unified<Impl>*) {
    return false;
}

// Source column (or row) of each destination column, fixed point with 1/1024 steps and one and a
// half pixels added: column 0 takes source column 1.
std::vector<int> fixed_point_positions(int source_size, int target_size) {
    // The step is the source-to-target ratio in 1/1024 units, computed in 64 bits so that
    // source_size × 1024 cannot overflow. For 100 → 50 the step is 2048: column 0 gives 1536 /
    // 1024 = 1, column 1 gives 3, and column 49 gives 99. Upscaling 2 → 4 gives step 512, and
    // every column clamps to source column 1.
    const std::int64_t step = std::int64_t(source_size) * 1024 / target_size;
    std::vector<int> positions(static_cast<std::size_t>(target_size));
    for (int i = 0; i < target_size; ++i)
        positions[std::size_t(i)] = int(std::min<std::int64_t>((step * i + 1536) / 1024, source_size - 1));
    return positions;
}

// The grey FreeImage rule: the nearest source pixel, without the extra offset.
std::vector<int> nearest_positions(int source_size, int target_size) {
    // The ratio and the product are in float, then 0.5 is added and the result truncated. For 2 →
    // 4 the ratio is 0.5: column 0 gives 0.5 → 0, column 1 gives 1.0 → 1, and columns 2 and 3
    // clamp to 1.
    const float ratio = float(source_size) / float(target_size);
    std::vector<int> positions(static_cast<std::size_t>(target_size));
    for (int i = 0; i < target_size; ++i) {
        const double p = double(ratio * float(i)) + 0.5;
        positions[std::size_t(i)] = int(std::min<double>(p, source_size - 1));
    }
    return positions;
}

// A size of 4 copies the whole pixel; any other size copies only the first byte.
void copy_pixel(unsigned char* to, const unsigned char* from, int size) {
    if (size == 4)
        std::memcpy(to, from, 4);
    else
        *to = *from;
}

// Source row (or column) of a destination position, or -1 outside: trunc(i × zoom + offset) with
// the product and the sum in single precision; positions between -1 and 0 truncate to 0.
int zoomed_position(int i, float zoom, int offset, int source_size) {
    // With zoom 0.5, offset −3 and source size 10: i = 5 gives −0.5, which truncates to 0; i = 4
    // gives −1.0, which is outside (−1); i = 26 gives 10.0, which is not below 10 and so is also
    // −1.
    const float p = float(i) * zoom + float(offset);
    return p > -1.0f && p < float(source_size) ? int(p) : -1;
}

// Saturating trunc for the centring offsets.
int truncate_to_int(float value) {
    // NaN fails every comparison, so value != value is true only for it, and it gives 0.
    // Out-of-range values saturate, because converting such a float to int is undefined behaviour.
    if (!(value > -2147483648.0f))
        return value != value ? 0 : INT32_MIN;
    if (value >= 2147483648.0f)
        return INT32_MAX;
    return int(value);
}

template <typename Impl>
void map_zoomed(const image_unified<Impl>& source, image_unified<Impl>& result, int offset_x, int offset_y,
                float zoom) {
    // If either view has no pixels, the result is returned as zero_result made it.
    const pixel_view from = view_of(source.storage());
    const pixel_view to = writable_view_of(result.storage());
    if (from.empty() || to.empty())
        return;
    // The column mapping does not depend on the row, so it is worked out once and shared by all
    // bands. A −1 column keeps the result's zero pixel.
    std::vector<int> columns(std::size_t(to.width));
    for (int x = 0; x < to.width; ++x)
        columns[std::size_t(x)] = zoomed_position(x, zoom, offset_x, from.width);
    // Bands are whole rows, given as inclusive top and bottom bounds, and each band writes only
    // its own rows.
    image_threaded_process(result, QRect(0, 0, to.width, to.height),
                           [&](image_unified<Impl>&, QRect band) {
                               for (int y = band.top(); y <= band.bottom(); ++y) {
                                   const int sy = zoomed_position(y, zoom, offset_y, from.height);
                                   if (sy < 0)
                                       continue;
                                   for (int x = 0; x < to.width; ++x)
                                       if (columns[std::size_t(x)] >= 0)
                                           copy_pixel(to.at(x, y), from.at(columns[std::size_t(x)], sy),
                                                      to.bytes_per_pixel);
                               }
                           },
                           false);
}

// A new image of the source's pixel size with every pixel 0.
template <typename Impl>
image_unified<Impl> zero_result(const image_unified<Impl>& source, int width, int height) {
    // Plain and QImage-backed results come with their pixels unset, so they are filled here with a
    // value-initialised Pixel.
    image_unified<Impl> result = new_scaled_result(source, width, height);
    if constexpr (std::is_same<Impl, image_freeimage>::value)
        return result;  // FreeImage clears new bitmaps itself
    else {
        result.fill(typename Impl::Pixel{});
        return result;
    }
}

}  // namespace

template <typename Impl>
image_unified<Impl> image_unified<Impl>::scaled_fast(int width, int height) const {
    // A FreeImage image 2 pixels wide or high, or smaller, is returned as a copy of itself. Other
    // storages return early only when they are empty.
    const int smallest = is_freeimage(this) ? 2 : 0;
    if (this->width() <= smallest || this->height() <= smallest)
        return *this;
    // converted receives the 32-bit copy when one is needed, and source may refer to it, so it has
    // to stay alive for the whole scaling.
    image_unified converted;
    const image_unified& source = scalable_source(*this, converted);
    const int w = requested_size(width, 10);
    const int h = requested_size(height, 10);
    // The result takes the pixel size of source after any conversion, so a 24-bit FreeImage input
    // gives a 4-byte result.
    image_unified result = new_scaled_result(source, w, h);

    const pixel_view from = view_of(source.storage());
    const pixel_view to = writable_view_of(result.storage());
    if (to.empty())
        return result;
    // Only FreeImage 8-bit grey uses the nearest-pixel rule; everything else uses the fixed-point
    // positions with the extra offset.
    const bool grey_rule = is_freeimage(this) && from.bytes_per_pixel == 1;
    image_threaded_process(result, [from, to, grey_rule](image_unified&, unified_pixel_iterator<Impl> begin,
                                                         unified_pixel_iterator<Impl> end, unsigned int) {
        // When there are more threads than rows, chunk is 0 and the early bands are empty.
        if (begin.current == end.current)
            return;
        // Each band builds its own full column and row tables.
        const auto positions = grey_rule ? nearest_positions : fixed_point_positions;
        const std::vector<int> columns = positions(from.width, to.width);
        const std::vector<int> rows = positions(from.height, to.height);
        // The band's first row and its end row are recovered by dividing the byte distance from
        // the first row by the destination row stride.
        const int end_row = int((end.current - to.data) / to.stride);
        for (int y = int((begin.current - to.data) / to.stride); y < end_row; ++y) {
            const unsigned char* in = from.row(rows[std::size_t(y)]);
            unsigned char* out = to.row(y);
            for (int x = 0; x < to.width; ++x)
                copy_pixel(out + std::ptrdiff_t(x) * to.bytes_per_pixel,
                           in + std::ptrdiff_t(columns[std::size_t(x)]) * from.bytes_per_pixel, to.bytes_per_pixel);
        }
    });
    return result;
}

template <typename Impl>
image_unified<Impl> image_unified<Impl>::scaled_and_translated_fast(int offset_x, int offset_y, int new_width,
                                                                    int new_height, float zoom, bool center) const {
    // In this branch the centre flag is ignored. Sizes of 0 or less become 2 rather than 10, and
    // there is no pixel-size check or log output.
    if constexpr (!std::is_same<Impl, image_freeimage>::value) {
        // The plain and QImage-backed members take the offsets as given.
        static_cast<void>(center);
        image_unified result = zero_result(*this, new_width <= 0 ? 2 : new_width, new_height <= 0 ? 2 : new_height);
        map_zoomed(*this, result, offset_x, offset_y, zoom);
        return result;
    } else {
        const int w = this->width();
        const int h = this->height();
        const int bytes = this->bytes_per_pixel();
        // The label is built from the sizes as they were passed, before they are replaced. The
        // byte figure is the larger width times the larger height times bytes per pixel: a 100×50
        // source at 4 bytes going to 200×20 gives 200 × 50 × 4 = 40000.
        scoped_timer timer(std::string(__PRETTY_FUNCTION__) + " " + std::to_string(new_width) + "x" +
                               std::to_string(new_height),
                           true,
                           std::uint64_t(std::max(w, new_width)) * std::uint64_t(std::max(h, new_height)) *
                               std::uint64_t(bytes));
        new_width = requested_size(new_width, 10);
        new_height = requested_size(new_height, 10);
        // Sources this small give a new image of the requested size built with argb_opaque_black,
        // whatever their pixel size.
        if (w <= 2 || h <= 2)
            return image_unified(image_freeimage(new_width, new_height, argb_opaque_black));
        // This places the source centre on the target centre, with integer halves: w = 100, zoom 2
        // and new_width 300 give −50 × 2 + 150 = 50. A width of 101 also halves to 50.
        if (center) {
            offset_x = truncate_to_int(float(-(w / 2)) * zoom + float(new_width / 2));
            offset_y = truncate_to_int(float(-(h / 2)) * zoom + float(new_height / 2));
        }
        {
            std::ostringstream line;
            // The classic locale prints the numbers without any grouping separators from the
            // global locale.
            line.imbue(std::locale::classic());
            line << "offset_x: " << offset_x << " offset_y: " << offset_y << " new_width: " << new_width
                 << " new_height: " << new_height << " zoom: " << zoom << " this->width(): " << w
                 << " this->height(): " << h << " \n";
            std::cout << line.str() << std::flush;
        }
        // Unlike scaled_fast, 24-bit or palette sources are not converted first; they throw here,
        // after the log output.
        if (bytes != 1 && bytes != 4)
            throw qv::exception("ERROR: only 1 and 4 BPP supported");
        image_unified result = zero_result(*this, new_width, new_height);
        map_zoomed(*this, result, offset_x, offset_y, zoom);
        return result;
    }
}

// Only these four storages get the two methods from this file; image_simple<3> gets neither.
template image_unified<image_simple<1, unsigned char>> image_unified<image_simple<1, unsigned char>>::scaled_fast(int, int) const;
template image_unified<image_simple<4, unsigned char>> image_unified<image_simple<4, unsigned char>>::scaled_fast(int, int) const;
template image_unified<image_freeimage> image_unified<image_freeimage>::scaled_fast(int, int) const;
template image_unified<image_crossbreed> image_unified<image_crossbreed>::scaled_fast(int, int) const;
template image_unified<image_simple<1, unsigned char>> image_unified<image_simple<1, unsigned char>>::scaled_and_translated_fast(int, int, int, int, float,
    bool) const;
template image_unified<image_simple<4, unsigned char>> image_unified<image_simple<4, unsigned char>>::scaled_and_translated_fast(int, int, int, int, float,
    bool) const;
template image_unified<image_freeimage> image_unified<image_freeimage>::scaled_and_translated_fast(int, int, int, int, float,
    bool) const;
template image_unified<image_crossbreed> image_unified<image_crossbreed>::scaled_and_translated_fast(int, int, int, int, float,
    bool) const;

}  // namespace qv
