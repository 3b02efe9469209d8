#pragma once
// What the scaling operations share: the source they can scale, and a new result of the source's
// storage and pixel size.
#include <qv/image/image_unified.h>

#include <type_traits>

namespace qv {

// Sizes of 0 or less become `fallback`.
inline int requested_size(int size, int fallback) {
    return size <= 0 ? fallback : size;
}

// The scalers work on 1- and 4-byte pixels. A FreeImage image of another pixel size (16-bit
// channels, 24-bit, palettes) is scaled from a 32-bit BGRA copy, so its result has 4 bytes a pixel.
template <typename Impl>
const image_unified<Impl>& scalable_source(const image_unified<Impl>& source, image_unified<Impl>&) {
    return source;
}

inline const image_unified<image_freeimage>& convert_for_scaling(const image_unified<image_freeimage>& source,
                                                                 image_unified<image_freeimage>& converted) {
    converted = image_unified<image_freeimage>(image_freeimage(source.storage()));
    converted.convert_to_32_bits();
    return converted;
}

inline const image_unified<image_freeimage>& scalable_source(const image_unified<image_freeimage>& source,
                                                             image_unified<image_freeimage>& converted) {
    FIBITMAP* dib = source.get_bitmap();
    if (!dib || FreeImage_GetImageType(dib) != FIT_BITMAP)
        return dib ? convert_for_scaling(source, converted) : source;
    const int bytes = source.bytes_per_pixel();
    // An 8-bit bitmap with a colour palette holds indices, not grey values.
    if (bytes == 4 || (bytes == 1 && FreeImage_GetColorType(dib) == FIC_MINISBLACK))
        return source;
    return convert_for_scaling(source, converted);
}

// A new image of width × height with the source's storage and pixel size: FreeImage 32-bit or 8-bit
// grey, all 0; plain and QImage-backed storages with their pixels unset.
template <typename Impl>
image_unified<Impl> new_scaled_result(const image_unified<Impl>&, int width, int height) {
    return image_unified<Impl>(width, height, false);
}

inline image_unified<image_freeimage> new_scaled_result(const image_unified<image_freeimage>& source, int width,
                                                        int height) {
    if (source.bytes_per_pixel() == 1)
        return image_unified<image_freeimage>(image_freeimage(width, height, pixel_w(0)));
    return image_unified<image_freeimage>(width, height, false);
}

}  // namespace qv
