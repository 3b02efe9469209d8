// image_unified<image_freeimage>::to_qimage: the pixels handed over to Qt painting.
#include <qv/image/image_unified.h>

#include <cstring>

namespace qv {

template <>
image_unified<image_crossbreed> image_unified<image_freeimage>::to_qimage() const {
    // Only 32-bit BGRA rows have the QImage's layout; anything else is converted on a copy,
    // so a smaller bitmap is never read past its end.
    const FIBITMAP* dib = get_bitmap();
    const bool bgra = dib && FreeImage_GetImageType(const_cast<FIBITMAP*>(dib)) == FIT_BITMAP &&
                      FreeImage_GetBPP(const_cast<FIBITMAP*>(dib)) == 32;
    image_freeimage converted;
    const image_freeimage* source = this;
    if (dib && !bgra) {
        converted = storage();
        converted.convert_to_32_bits();
        source = &converted;
    }

    const int width = source->width();
    const int height = source->height();
    image_unified<image_crossbreed> result(image_crossbreed(width, height));
    if (result.isNull() || source->bytes_per_pixel() != 4)
        return result;
    const std::size_t row_bytes = std::size_t(width) * 4;
    for (int y = 0; y < height; ++y)
        std::memcpy(result.data_row(y), source->data_row(y), row_bytes);
    return result;
}

}  // namespace qv
