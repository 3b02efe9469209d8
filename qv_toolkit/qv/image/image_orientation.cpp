// image_unified::correct_orientation: the mirrors and quarter turns of the library's seven
// orientation codes (as in EXIF, except that 6 turns counter-clockwise and 8 clockwise).
#include <qv/image/image_threaded_process.h>
#include <qv/image/pixel_view.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <type_traits>

namespace qv {

namespace {

// Copies one pixel; the usual sizes become a single move.
template <int Size>
struct pixel_copy {
    int size;
    void operator()(unsigned char* to, const unsigned char* from) const {
        if constexpr (Size > 0)
            std::memcpy(to, from, Size);
        else
            std::memcpy(to, from, std::size_t(size));
    }
};

// Codes 2 to 4 walk source rows: row r goes, mirrored or not, to destination row r or H − 1 − r.
template <int Size>
void mirror_rows(const pixel_view& source, const pixel_view& target, int code, int first, int last) {
    const pixel_copy<Size> copy{source.bytes_per_pixel};
    const int b = source.bytes_per_pixel;
    const int w = source.width;
    for (int r = first; r <= last; ++r) {
        const unsigned char* in = source.row(r);
        unsigned char* out = target.row(code == 2 ? r : source.height - 1 - r);
        if (code == 4) {
            std::memcpy(out, in, std::size_t(w) * std::size_t(b));
            continue;
        }
        for (int c = 0; c < w; ++c)
            copy(out + std::ptrdiff_t(w - 1 - c) * b, in + std::ptrdiff_t(c) * b);
    }
}

// Codes 5 to 8 walk destination rows r, each taken from source column r. Tiles keep the source
// rows that one tile reads in the cache while its destination rows are written.
template <int Size>
void transpose_rows(const pixel_view& source, const pixel_view& target, int code, int first, int last) {
    constexpr int tile = 32;
    const pixel_copy<Size> copy{source.bytes_per_pixel};
    const int b = source.bytes_per_pixel;
    const int w = source.width;   // destination height
    const int h = source.height;  // destination width
    const bool reverse_rows = code == 6 || code == 7;
    const bool reverse_columns = code == 7 || code == 8;
    for (int r0 = first; r0 <= last; r0 += tile) {
        const int r1 = std::min(last, r0 + tile - 1);
        for (int c0 = 0; c0 < h; c0 += tile) {
            const int c1 = std::min(h, c0 + tile);
            for (int r = r0; r <= r1; ++r) {
                unsigned char* out = target.row(reverse_rows ? w - 1 - r : r);
                const unsigned char* in = source.data + std::ptrdiff_t(r) * b;
                for (int c = c0; c < c1; ++c)
                    copy(out + std::ptrdiff_t(reverse_columns ? h - 1 - c : c) * b, in + source.stride * c);
            }
        }
    }
}

template <int Size>
void move_band(const pixel_view& source, const pixel_view& target, int code, int first, int last) {
    if (code <= 4)
        mirror_rows<Size>(source, target, code, first, last);
    else
        transpose_rows<Size>(source, target, code, first, last);
}

using band_move = std::function<void(int first, int last)>;

band_move move_for(const pixel_view& source, const pixel_view& target, int code) {
    const auto bind = [&](auto kernel) -> band_move {
        return [=](int first, int last) { kernel(source, target, code, first, last); };
    };
    switch (source.bytes_per_pixel) {
    case 1: return bind(move_band<1>);
    case 3: return bind(move_band<3>);
    case 4: return bind(move_band<4>);
    case 8: return bind(move_band<8>);
    default: return bind(move_band<0>);
    }
}

// The destination: the storage's own kind, with the source's pixel size.
template <typename Impl>
image_unified<Impl> new_destination(const image_unified<Impl>&, int width, int height) {
    return image_unified<Impl>(width, height, false);
}

// The pixel size that set_bytes_per_pixel makes, for the bitmap types it makes.
int convertible_pixel_size(FIBITMAP* dib) {
    const int bytes = int(FreeImage_GetBPP(dib) / 8);
    switch (FreeImage_GetImageType(dib)) {
    case FIT_BITMAP: return bytes == 1 || bytes == 3 || bytes == 4 ? bytes : 0;
    case FIT_UINT16: return 2;
    case FIT_RGB16: return 6;
    case FIT_RGBA16: return 8;
    default: return 0;
    }
}

image_unified<image_freeimage> new_destination(const image_unified<image_freeimage>& source, int width,
                                               int height) {
    image_unified<image_freeimage> destination(width, height, false);
    FIBITMAP* dib = source.get_bitmap();
    const int bytes = convertible_pixel_size(dib);
    if (bytes == 4)
        return destination;
    // 16-bit channels, grey and 24-bit bitmaps turn with their own pixel size and palette.
    destination.set_bytes_per_pixel(bytes);
    FIBITMAP* made = destination.get_bitmap();
    if (made && FreeImage_GetPalette(dib) && FreeImage_GetPalette(made))
        std::memcpy(FreeImage_GetPalette(made), FreeImage_GetPalette(dib),
                    sizeof(RGBQUAD) * std::min(FreeImage_GetColorsUsed(dib), FreeImage_GetColorsUsed(made)));
    return destination;
}

// Images of other bitmap types (floats, 32-bit integers, fewer than 8 bits a pixel) are turned as
// 32-bit BGRA.
template <typename Impl>
void prepare_for_turn(image_unified<Impl>&) {}

void prepare_for_turn(image_unified<image_freeimage>& image) {
    FIBITMAP* dib = image.get_bitmap();
    if (dib && convertible_pixel_size(dib) == 0)
        image.convert_to_32_bits();
}

template <typename Impl>
void take_destination(image_unified<Impl>& image, image_unified<Impl>& destination) {
    if constexpr (std::is_same<Impl, image_freeimage>::value)
        destination.set_icc_profile(image.get_icc_profile());  // the turned image keeps its profile
    image.storage() = std::move(destination.storage());
}

}  // namespace

template <typename Impl>
void image_unified<Impl>::correct_orientation(int code) {
    if (code < 2 || code > 8)
        return;
    prepare_for_turn(*this);
    const bool swaps = code >= 5;
    const int w = this->width();
    const int h = this->height();
    image_unified destination = new_destination(*this, swaps ? h : w, swaps ? w : h);
    const pixel_view source = view_of(storage());
    const pixel_view target = writable_view_of(destination.storage());

    if (w > 0 && h > 0) {
        // A destination that could not be allocated (the QImage-backed one has shown its
        // message) leaves the image as it was.
        if (target.empty())
            return;
        const band_move move = move_for(source, target, code);
        image_unified& given = swaps ? destination : *this;
        image_threaded_process(given, QRect(0, 0, given.width(), given.height()),
                               [move](image_unified&, QRect band) { move(band.top(), band.bottom()); }, false);
    }
    take_destination(*this, destination);
    metadata.clear();
    is_jpeg = false;
    is_tiff = false;
    is_raw = false;
}

template void image_unified<image_simple<1, unsigned char>>::correct_orientation(int);
template void image_unified<image_simple<3, unsigned char>>::correct_orientation(int);
template void image_unified<image_simple<4, unsigned char>>::correct_orientation(int);
template void image_unified<image_freeimage>::correct_orientation(int);
template void image_unified<image_crossbreed>::correct_orientation(int);

}  // namespace qv
