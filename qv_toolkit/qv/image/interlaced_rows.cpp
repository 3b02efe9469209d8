/*
 * Copies the bitmap's rows into a buffer in stored order, then writes each back to the row its
 * interlace pass places it in.
 */
#include <qv/image/interlaced_rows.h>

#include <cstring>
#include <vector>

namespace qv {

void put_interlaced_rows_in_place(FIBITMAP* dib) {
    if (!dib || !FreeImage_HasPixels(dib))
        return;
    const unsigned height = FreeImage_GetHeight(dib);
    const unsigned pitch = FreeImage_GetPitch(dib);
    // Scan line h - 1 - y holds row y from the top.
    const auto row = [dib, height](unsigned from_top) { return FreeImage_GetScanLine(dib, int(height - 1 - from_top)); };
    // The copy is needed because rows are overwritten in place; without it, later passes would
    // read rows already moved.
    std::vector<BYTE> stored(std::size_t(pitch) * height);
    for (unsigned i = 0; i < height; ++i)
        std::memcpy(stored.data() + std::size_t(pitch) * i, row(i), pitch);
    // With height 10, stored rows 0 and 1 go to rows 0 and 8, row 2 to row 4, rows 3 and 4 to rows
    // 2 and 6, and rows 5 to 9 to the odd rows; each row is written exactly once.
    constexpr unsigned pass_start[4] = {0, 4, 2, 1}, pass_step[4] = {8, 8, 4, 2};
    unsigned next_stored = 0;
    for (int pass = 0; pass < 4; ++pass)
        for (unsigned y = pass_start[pass]; y < height; y += pass_step[pass])
            std::memcpy(row(y), stored.data() + std::size_t(pitch) * next_stored++, pitch);
}

}  // namespace qv
