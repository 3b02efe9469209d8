/*
 * Blends 4-byte pixels over white in place, row by row, for images saved without transparency.
 */
#include "export/compositing.h"

#include <qv/image/image_freeimage.h>

namespace spin_export {

void composite_over_white(std::uint8_t* pixels, std::size_t count) {
    for (std::uint8_t* p = pixels; p != pixels + 4 * count; p += 4) {
        // Alpha is scaled to 0..1020 for a shift by 10. For a = 128 and a byte of 0 the result is
        // (0 + 255 × 512) >> 10 = 127, and the alpha byte itself becomes 191.
        const std::uint32_t a4 = std::uint32_t(p[3]) * 4;
        if (a4 == 255 * 4)
            continue;  // opaque: the formula gives every byte back unchanged
        const std::uint32_t white = 255 * (1024 - a4);
        for (int channel = 0; channel < 4; ++channel)
            p[channel] = std::uint8_t((p[channel] * a4 + white) >> 10);
    }
}

// Rows are blended one at a time through data_row, so the row layout of the image's memory is
// never crossed.
bool composite_over_white(qv::image_freeimage& image) {
    if (image.bytes_per_pixel() != 4)
        return false;
    for (int y = 0; y < image.height(); ++y)
        composite_over_white(image.data_row(y), std::size_t(image.width()));
    return true;
}

}  // namespace spin_export
