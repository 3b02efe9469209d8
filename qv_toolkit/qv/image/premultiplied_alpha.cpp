/*
 * Undoes premultiplied alpha in place for 32-bit BGRA and RGBA16 bitmaps, walking each scanline
 * and dividing every non-alpha sample by its pixel's alpha.
 */
#include <qv/image/premultiplied_alpha.h>

#include <cstdint>

namespace qv {

namespace {

// Every pixel of four `Sample`s, alpha at `alpha_at`.
template <typename Sample>
void divide_rows(FIBITMAP* dib, int alpha_at) {
    const unsigned width = FreeImage_GetWidth(dib), height = FreeImage_GetHeight(dib);
    for (unsigned y = 0; y < height; ++y) {
        auto* pixel = reinterpret_cast<Sample*>(FreeImage_GetScanLine(dib, int(y)));
        for (unsigned x = 0; x < width; ++x, pixel += 4) {
            const unsigned alpha = pixel[alpha_at];
            // A fully opaque pixel (alpha 255 for bytes, 65535 for 16-bit samples) divides to
            // itself, so it is skipped.
            if (alpha == Sample(~Sample(0)))
                continue;
            // For example, 8-bit value 64 under alpha 128 gives (64 × 255 + 64) / 128 = 128.
            for (int c = 0; c < 4; ++c)
                if (c != alpha_at)
                    pixel[c] = divided_by_alpha<Sample>(pixel[c], alpha);
        }
    }
}

}  // namespace

void divide_by_alpha(FIBITMAP* dib) {
    if (!dib || !FreeImage_HasPixels(dib))
        return;
    const FREE_IMAGE_TYPE type = FreeImage_GetImageType(dib);
    // Only a 32-bit standard bitmap has four byte samples a pixel; 24-bit or paletted ones fall
    // through untouched.
    if (type == FIT_BITMAP && FreeImage_GetBPP(dib) == 32)
        divide_rows<std::uint8_t>(dib, FI_RGBA_ALPHA);
    else if (type == FIT_RGBA16)
        divide_rows<std::uint16_t>(dib, 3);
}

}  // namespace qv
