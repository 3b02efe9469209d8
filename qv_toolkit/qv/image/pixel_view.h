#pragma once
// A storage-neutral look at an image's pixels: first row, distance between rows, size and pixel
// size. The operation families work on views, so one kernel serves all five storages.
#include <qv/image/image_unified.h>

#include <cstddef>

namespace qv {

struct pixel_view {
    unsigned char* data = nullptr;
    std::ptrdiff_t stride = 0;
    int width = 0;
    int height = 0;
    int bytes_per_pixel = 0;

    unsigned char* row(int y) const { return data + stride * y; }
    unsigned char* at(int x, int y) const { return row(y) + std::ptrdiff_t(x) * bytes_per_pixel; }
    bool empty() const { return !data || width <= 0 || height <= 0; }
};

// Read access. The QImage-backed storage is read through constBits(), so pixels it shares with
// another QImage are not copied.
inline pixel_view view_of(const image_freeimage& image) {
    return {image.data_ptr(), image.bytes_per_line(), image.width(), image.height(), image.bytes_per_pixel()};
}
inline pixel_view view_of(const image_crossbreed& image) {
    return {const_cast<unsigned char*>(image.constBits()), image.bytes_per_line(), image.width(), image.height(), 4};
}
template <int N>
pixel_view view_of(const image_simple<N, unsigned char>& image) {
    return {const_cast<unsigned char*>(image.data()), image.bytes_per_line(), image.width(), image.height(), N};
}

// Write access: a QImage that shares its pixels is detached here, on the calling thread, before
// workers write into it through the view.
inline pixel_view writable_view_of(image_freeimage& image) {
    return view_of(image);
}
inline pixel_view writable_view_of(image_crossbreed& image) {
    if (!image.isNull())
        image.bits();
    return view_of(static_cast<const image_crossbreed&>(image));
}
template <int N>
pixel_view writable_view_of(image_simple<N, unsigned char>& image) {
    return view_of(static_cast<const image_simple<N, unsigned char>&>(image));
}

}  // namespace qv
