/*
 * Decodes P1 plain PBM files into 32-bit BGRA FreeImage bitmaps. netpbm_header_of parses the
 * header, and read_plain_bits then calls back once for each sample. That callback writes the
 * pixels starting at the bitmap's top scanline and moving downward.
 */
#include <qv/image/plain_pbm_decoding.h>

#include <qv/image/formats/netpbm_structure.h>

#include <climits>
#include <cstdint>
#include <optional>
#include <utility>

namespace qv {

own_decoding decode_plain_pbm(const unsigned char* data, std::size_t size) {
    own_decoding decoding;
    if (size < 2 || data[0] != 'P' || data[1] != '1')
        return decoding;
    // From here on the bytes claim to be P1, so any failure is `failed`, not other_kind.
    decoding.result = own_decoding::outcome::failed;
    const std::optional<netpbm_header> header = netpbm_header_of(data, size);
    // Limited to INT_MAX because FreeImage_Allocate and FreeImage_GetScanLine take int.
    if (!header || header->width == 0 || header->height == 0 || header->width > INT_MAX || header->height > INT_MAX)
        return decoding;
    const std::uint32_t width = header->width, height = header->height;
    freeimage_bitmap bitmap(FreeImage_Allocate(int(width), int(height), 32));
    if (!bitmap)
        return decoding;
    // Rows bottom-up, as FreeImage's decoders give them.
    std::uint32_t x = 0, y = 0;
    BYTE* pixel = FreeImage_GetScanLine(bitmap.get(), int(height - 1));
    // Computed in 64 bits, where 65536 × 65536 = 2^32 still fits.
    const std::uint64_t pixels = std::uint64_t(width) * height;
    const std::uint64_t read = read_plain_bits(data, size, header->samples_at, pixels, [&](bool black) {
        const BYTE level = black ? 0 : 255;
        pixel[FI_RGBA_BLUE] = pixel[FI_RGBA_GREEN] = pixel[FI_RGBA_RED] = level;
        pixel[FI_RGBA_ALPHA] = 255;
        pixel += 4;
        // With width 3, the third sample makes x 3 and y 1, and writing moves to scanline
        // height−2; after the last row y equals height and no scanline is fetched.
        if (++x == width && ++y < height) {
            x = 0;
            pixel = FreeImage_GetScanLine(bitmap.get(), int(height - 1 - y));
        }
    });
    // Too few samples: failed, and the bitmap is freed with `decoding`.
    if (read < pixels)
        return decoding;
    decoding.result = own_decoding::outcome::decoded;
    decoding.bitmap = std::move(bitmap);
    return decoding;
}

}  // namespace qv
