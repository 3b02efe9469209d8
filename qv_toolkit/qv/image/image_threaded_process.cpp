/*
 * Provides the helpers behind the threaded image processing declared in the header, plus one
 * algorithm that uses it. The band count comes from the custom_core_count setting, falling back to
 * the hardware thread count, and is never below 1. split_region cuts a rectangle into row or
 * column bands for the region form. rows_of gives the pixel-range form the first row address and
 * the row stride of FreeImage and QImage-backed storages. average_color for QImage-backed images
 * runs the pixel-range form with a single band, so one worker sums every pixel.
 */
#include <qv/image/image_threaded_process.h>

#include <stk/global_storage.h>

#include <algorithm>
#include <cstdint>
#include <thread>

namespace qv {

int image_thread_count() {
    // hardware_concurrency may report 0 when the count cannot be known.
    const int hardware = static_cast<int>(std::thread::hardware_concurrency());
    // 0 or less (a stored 0, or a platform that can't tell) would divide by zero and leave a
    // pool without workers: one thread is the sound floor.
    return std::max(1, stk::global_int::get("custom_core_count", hardware));
}

namespace detail {

std::vector<QRect> split_region(const QRect& rect, int count, bool columns) {
    count = std::max(1, count);
    const int extent = columns ? rect.width() : rect.height();
    // Height 10 with count 4 gives chunk 2 and rows 0–1, 2–3, 4–5, then 6–9. Height 3 with count 4
    // gives chunk 0, so the first three bands are empty and the last covers rows 0–2.
    const int chunk = extent / count;
    int start = columns ? rect.left() : rect.top();

    std::vector<QRect> bands;
    bands.reserve(static_cast<std::size_t>(count));
    const auto band = [&](int first, int last) {
        if (columns)
            bands.push_back(QRect(QPoint(first, rect.top()), QPoint(last, rect.bottom())));
        else
            bands.push_back(QRect(QPoint(rect.left(), first), QPoint(rect.right(), last)));
    };
    for (int i = 1; i < count; ++i) {
        band(start, start + chunk - 1);
        start += chunk;
    }
    band(start, columns ? rect.right() : rect.bottom());
    return bands;
}

pixel_rows rows_of(const image_freeimage& storage) {
    FIBITMAP* dib = storage.get_bitmap();
    if (!dib)
        return {};
    return {FreeImage_GetScanLine(dib, 0), std::ptrdiff_t(FreeImage_GetPitch(dib)), storage.width(),
            storage.height()};
}

pixel_rows rows_of(const image_crossbreed& storage) {
    // constBits reads the pixels without making the QImage copy pixels it shares.
    return {const_cast<unsigned char*>(storage.constBits()), std::ptrdiff_t(storage.bytesPerLine()), storage.width(),
            storage.height()};
}

}  // namespace detail

template <>
pixel_argb image_unified<image_crossbreed>::average_color() const {
    pixel_argb result = argb_opaque_black;
    // Only reads: the pixel-range form hands out read-only row addresses.
    auto& self = const_cast<image_unified<image_crossbreed>&>(*this);
    // N = 1 gives a single band. The sums are divided by the whole image's pixel count, so one
    // worker has to see every pixel.
    image_threaded_process<image_crossbreed, 1>(
        self, [&result](image_unified<image_crossbreed>& image, unified_pixel_iterator<image_crossbreed> begin,
                        unified_pixel_iterator<image_crossbreed> end, unsigned int) {
            std::uint64_t red = 0, green = 0, blue = 0;
            // Four bytes are taken per pixel, with blue at offset 0 and red at offset 2.
            for (const unsigned char* p = begin.current; p != end.current; p += 4) {
                red += p[2];
                green += p[1];
                blue += p[0];
            }
            int n = image.width() * image.height();
            // An image with no pixels divides by 1 instead of 0 and ends up black with alpha 255.
            if (n <= 0)
                n = 1;
            const auto count = static_cast<std::uint64_t>(n);
            // Integer division truncates: two pixels with red 255 and 0 give 127.
            result = make_argb(255, unsigned(red / count), unsigned(green / count), unsigned(blue / count));
        });
    return result;
}

}  // namespace qv
