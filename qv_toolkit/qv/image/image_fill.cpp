// image_unified::fill and image_unified::translated: one value into every pixel, and a copy
// shifted by whole pixels with the uncovered area filled.
#include <qv/image/image_threaded_process.h>
#include <qv/image/log_line.h>
#include <qv/image/pixel_view.h>

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace qv {

namespace {

// The bytes of a pixel value in memory order.
template <typename Pixel>
std::uint32_t pixel_word(const Pixel& value) {
    // Starts at zero, so a pixel narrower than four bytes leaves the high bytes zero, and at most
    // four bytes are copied. For example, a pixel<3> fills the low three bytes and the fourth
    // stays 0.
    std::uint32_t word = 0;
    std::memcpy(&word, &value, std::min(sizeof(Pixel), sizeof(word)));
    return word;
}

// Rows of 1- and 4-byte pixels are written with 16-byte stores that bypass the cache over their
// aligned middle, pixel by pixel at the ends. `Size` is 1 or 4.
template <int Size>
void stream_row(unsigned char* row, int width, std::uint32_t word) {
    using value_type = std::conditional_t<Size == 1, std::uint8_t, std::uint32_t>;
    // The row is treated as `width` values of one byte or of four bytes, and `end` marks the value
    // just past the row.
    auto* p = reinterpret_cast<value_type*>(row);
    auto* const end = p + width;
    const auto value = static_cast<value_type>(word);
    // Single values are written until `p` sits on a 16-byte boundary, because _mm_stream_si128
    // needs an aligned address; a short row can end here first.
    while (p != end && (reinterpret_cast<std::uintptr_t>(p) & 15) != 0)
        *p++ = value;
    // One 16-byte block holds the value 16 / Size times, either sixteen grey bytes or four 4-byte
    // pixels.
    const __m128i block = Size == 1 ? _mm_set1_epi8(static_cast<char>(value)) : _mm_set1_epi32(int(value));
    // A block is stored only while a whole block's worth of values remains. For example, ten
    // 4-byte pixels starting aligned take two stores (eight pixels), and the tail loop writes the
    // last two.
    for (; end - p >= std::ptrdiff_t(16 / Size); p += 16 / Size)
        _mm_stream_si128(reinterpret_cast<__m128i*>(p), block);
    while (p != end)
        *p++ = value;
}

// Only 1- and 4-byte pixels go through the streaming path. Any other width, such as the 3-byte RGB
// storage, copies the low bytes_per_pixel bytes of `word` into each pixel.
void fill_row(unsigned char* row, int width, int bytes_per_pixel, std::uint32_t word) {
    if (bytes_per_pixel == 1)
        stream_row<1>(row, width, word);
    else if (bytes_per_pixel == 4)
        stream_row<4>(row, width, word);
    else
        for (int x = 0; x < width; ++x)
            std::memcpy(row + std::ptrdiff_t(x) * bytes_per_pixel, &word, std::size_t(bytes_per_pixel));
}

// The FreeImage members write 4-byte pixels; other bitmaps are left alone.
template <typename Impl>
bool fillable(const image_unified<Impl>&) {
    return true;
}
bool fillable(const image_unified<image_freeimage>& image) {
    // An image without a bitmap passes; its view is empty, so fill returns without writing. A
    // bitmap of any other depth is logged and refused.
    if (!image.get_bitmap() || image.bytes_per_pixel() == 4)
        return true;
    log_line(stdout, "fill does not support images with " + std::to_string(image.bytes_per_pixel()) +
                         " bytes per pixel. Only 4 bytes per pixel are supported.");
    return false;
}

// translated's FreeImage result is always 32-bit: other bitmaps are shifted from a 32-bit copy.
template <typename Impl>
const image_unified<Impl>& shiftable_source(const image_unified<Impl>& source, image_unified<Impl>&) {
    return source;
}
const image_unified<image_freeimage>& shiftable_source(const image_unified<image_freeimage>& source,
                                                       image_unified<image_freeimage>& converted) {
    FIBITMAP* dib = source.get_bitmap();
    // The source is returned as it is when there is nothing to convert or when it is already a
    // standard 32-bit bitmap. Otherwise the copy goes into the caller's `converted`, which must
    // outlive the returned reference.
    if (!dib || (FreeImage_GetImageType(dib) == FIT_BITMAP && source.bytes_per_pixel() == 4))
        return source;
    converted = source;
    converted.convert_to_32_bits();
    return converted;
}

}  // namespace

template <typename Impl>
void image_unified<Impl>::fill(Pixel value) {
    if (!fillable(*this))
        return;
    const pixel_view view = writable_view_of(storage());
    if (view.empty())
        return;
    // The bands below run through image_threaded_process; each band writes only its own rows, and
    // QRect's bottom() is inclusive.
    const std::uint32_t word = pixel_word(value);
    image_threaded_process(*this, QRect(0, 0, view.width, view.height),
                           [view, word](image_unified&, QRect band) {
                               for (int y = band.top(); y <= band.bottom(); ++y)
                                   fill_row(view.row(y), view.width, view.bytes_per_pixel, word);
                               _mm_sfence();  // the streamed stores are seen before the band is done
                           },
                           false);
}

template <typename Impl>
image_unified<Impl> image_unified<Impl>::translated(int dx, int dy, Pixel fill_value) const {
    // No shift means an unchanged copy, with no conversion and no fill.
    if (dx == 0 && dy == 0)
        return *this;
    image_unified converted;
    // `converted` lives in this frame, so the reference stays valid for the rest of the call. For
    // FreeImage both source and result are then 32-bit, which keeps their pixel sizes equal for
    // the row copies.
    const image_unified& source = shiftable_source(*this, converted);
    const int w = source.width();
    const int h = source.height();
    image_unified result(w, h, false);
    // The whole result holds the fill value first, so any area that no source pixel reaches keeps
    // it.
    result.fill(fill_value);

    const pixel_view from = view_of(source.storage());
    const pixel_view to = writable_view_of(result.storage());
    // Pixels copied per row, computed in 64 bits so that abs of the smallest int cannot overflow.
    // With w = 100: dx = 30 copies source columns 30…99 to 0…69, and dx = −30 copies columns 0…69
    // to 30…99.
    const std::int64_t run = std::int64_t(w) - std::abs(std::int64_t(dx));
    // When |dx| ≥ w, or either view is empty, the result is just the filled image.
    if (to.empty() || from.empty() || run <= 0)
        return result;
    const std::size_t run_bytes = std::size_t(run) * std::size_t(to.bytes_per_pixel);
    const int to_x = int(std::max<std::int64_t>(0, -std::int64_t(dx)));
    const int from_x = std::max(0, dx);
    image_threaded_process(result, QRect(0, 0, w, h),
                           [=](image_unified&, QRect band) {
                               for (int y = band.top(); y <= band.bottom(); ++y) {
                                   // Result row y takes source row y − dy. For example, with dy =
                                   // 5, rows 0…4 keep the fill and row 5 gets source row 0.
                                   const std::int64_t source_row = std::int64_t(y) - dy;
                                   if (source_row < 0 || source_row >= h)
                                       continue;
                                   // Each row is a single copy of `run` pixels, and every band
                                   // writes only rows of `result` that no other band touches.
                                   std::memcpy(to.at(to_x, y), from.at(from_x, int(source_row)), run_bytes);
                               }
                           },
                           false);
    return result;
}

template void image_unified<image_simple<1, unsigned char>>::fill(pixel<1>);
template void image_unified<image_simple<3, unsigned char>>::fill(pixel<3>);
template void image_unified<image_simple<4, unsigned char>>::fill(pixel<4>);
template void image_unified<image_freeimage>::fill(pixel_argb);
template void image_unified<image_crossbreed>::fill(pixel_argb);
template image_unified<image_simple<1, unsigned char>> image_unified<image_simple<1, unsigned char>>::translated(
    int, int, pixel<1>) const;
template image_unified<image_simple<3, unsigned char>> image_unified<image_simple<3, unsigned char>>::translated(
    int, int, pixel<3>) const;
template image_unified<image_simple<4, unsigned char>> image_unified<image_simple<4, unsigned char>>::translated(
    int, int, pixel<4>) const;
template image_unified<image_freeimage> image_unified<image_freeimage>::translated(int, int, pixel_argb) const;
template image_unified<image_crossbreed> image_unified<image_crossbreed>::translated(int, int, pixel_argb) const;

}  // namespace qv
