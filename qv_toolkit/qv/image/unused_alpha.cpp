#include <qv/image/unused_alpha.h>

namespace qv {

namespace {

// Visits the fourth channel of every pixel of a 32-bit BGRA or RGBA16 bitmap, with its greatest
// value, as long as `visit` answers true; whether it visited them all.
template <typename Visit>
bool for_each_alpha(FIBITMAP* dib, Visit visit) {
    const unsigned width = FreeImage_GetWidth(dib), height = FreeImage_GetHeight(dib);
    const bool deep = FreeImage_GetImageType(dib) == FIT_RGBA16;
    for (unsigned y = 0; y < height; ++y) {
        BYTE* line = FreeImage_GetScanLine(dib, int(y));
        for (unsigned x = 0; x < width; ++x)
            if (!(deep ? visit(reinterpret_cast<WORD*>(line)[4 * x + 3], WORD(0xFFFF))
                       : visit(line[4 * x + FI_RGBA_ALPHA], BYTE(0xFF))))
                return false;
    }
    return true;
}

// A header alone has no channels to visit.
bool four_channels(FIBITMAP* dib) {
    return FreeImage_HasPixels(dib) && (FreeImage_GetImageType(dib) == FIT_RGBA16 ||
                                        (FreeImage_GetImageType(dib) == FIT_BITMAP && FreeImage_GetBPP(dib) == 32));
}

}  // namespace

bool alpha_zero_everywhere(FIBITMAP* dib) {
    return dib && four_channels(dib) && for_each_alpha(dib, [](auto alpha, auto) { return alpha == 0; });
}

void make_opaque(FIBITMAP* dib) {
    if (!dib || !four_channels(dib))
        return;
    for_each_alpha(dib, [](auto& alpha, auto greatest) {
        alpha = greatest;
        return true;
    });
    FreeImage_SetTransparent(dib, FALSE);
}

}  // namespace qv
