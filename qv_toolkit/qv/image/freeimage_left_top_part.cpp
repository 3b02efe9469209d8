/*
 * Copies the top-left width × height corner of a FreeImage bitmap into a new bitmap with the same
 * image type, bit depth and colour masks. It then carries over the palette, transparency,
 * background colour, resolution, ICC profile and metadata, so the copy differs from the source
 * only in size.
 */
#include <qv/image/freeimage_left_top_part.h>

#include <algorithm>
#include <cstring>

namespace qv {

freeimage_bitmap left_top_part(FIBITMAP* bitmap, unsigned width, unsigned height) {
    // Returns null when there is nothing to copy or when the requested size is larger than the
    // source on either side; equal sides give a full copy.
    if (!bitmap || !FreeImage_HasPixels(bitmap) || width == 0 || height == 0 || width > FreeImage_GetWidth(bitmap) ||
        height > FreeImage_GetHeight(bitmap))
        return nullptr;
    freeimage_bitmap part(FreeImage_AllocateT(FreeImage_GetImageType(bitmap), int(width), int(height),
                                              int(FreeImage_GetBPP(bitmap)), FreeImage_GetRedMask(bitmap),
                                              FreeImage_GetGreenMask(bitmap), FreeImage_GetBlueMask(bitmap)));
    if (!part)
        return nullptr;
    // Rows run from the bottom up: the top rows are the last ones. A row's leading bytes hold its
    // leftmost pixels at every depth (the bits past the width are padding).
    const unsigned top_row = FreeImage_GetHeight(bitmap) - height;
    // This is the part's own line length, never more than the source's because its width is no
    // larger, so each copy stays inside both rows.
    const unsigned row_bytes = FreeImage_GetLine(part.get());
    // With a 10-row source and a height of 4, top_row is 6, so part rows 0 to 3 take source rows 6
    // to 9, which are the picture's top four rows.
    for (unsigned y = 0; y < height; ++y)
        std::memcpy(FreeImage_GetScanLine(part.get(), int(y)), FreeImage_GetScanLine(bitmap, int(top_row + y)), row_bytes);
    // Copies only as many palette entries as both bitmaps report; bitmaps without a palette report
    // zero, which skips the copy.
    if (const unsigned colours = std::min(FreeImage_GetColorsUsed(bitmap), FreeImage_GetColorsUsed(part.get())); colours > 0)
        std::memcpy(FreeImage_GetPalette(part.get()), FreeImage_GetPalette(bitmap), colours * sizeof(RGBQUAD));
    if (FreeImage_GetTransparencyCount(bitmap) > 0)
        FreeImage_SetTransparencyTable(part.get(), FreeImage_GetTransparencyTable(bitmap),
                                       int(FreeImage_GetTransparencyCount(bitmap)));
    FreeImage_SetTransparent(part.get(), FreeImage_IsTransparent(bitmap));
    RGBQUAD background;
    if (FreeImage_GetBackgroundColor(bitmap, &background))
        FreeImage_SetBackgroundColor(part.get(), &background);
    FreeImage_SetDotsPerMeterX(part.get(), FreeImage_GetDotsPerMeterX(bitmap));
    FreeImage_SetDotsPerMeterY(part.get(), FreeImage_GetDotsPerMeterY(bitmap));
    if (const FIICCPROFILE* profile = FreeImage_GetICCProfile(bitmap); profile && profile->data && profile->size > 0)
        FreeImage_CreateICCProfile(part.get(), profile->data, long(profile->size));
    FreeImage_CloneMetadata(part.get(), bitmap);
    return part;
}

}  // namespace qv
