#include <qv/image/sgi_stored_decoding.h>

#include <qv/image/formats/image_file_sections.h>

#include <array>
#include <cstdint>
#include <utility>

namespace qv {

namespace {

constexpr std::size_t header_size = 512;
constexpr std::uint16_t magic = 474;

}  // namespace

own_decoding decode_stored_sgi(const unsigned char* bytes, std::size_t size) {
    own_decoding decoding;
    // Stored rows (the reader takes every storage byte but 1, RLE, for them), a byte a channel, no
    // colour map: anything else is FreeImage's to read or refuse.
    if (size < header_size || big_endian_16(bytes) != magic || bytes[2] == 1 || bytes[3] != 1 ||
        big_endian_32(bytes + 104) != 0)
        return decoding;
    const std::uint16_t dimensions = big_endian_16(bytes + 4);
    const unsigned width = big_endian_16(bytes + 6);
    const unsigned height = dimensions < 2 ? 1 : big_endian_16(bytes + 8);
    const unsigned channels = dimensions < 3 ? 1 : big_endian_16(bytes + 10);
    if (channels < 1 || channels > 4)
        return decoding;
    decoding.result = own_decoding::outcome::failed;
    // Where each channel goes in a pixel of the reader's bitmap: red, green, blue, alpha; grey
    // with alpha as RGBA with the grey copied into green and red below.
    const unsigned pixel_bytes = channels == 1 ? 1 : channels == 3 ? 3 : 4;
    const std::array<unsigned, 4> place = channels == 1   ? std::array<unsigned, 4>{0, 0, 0, 0}
                                          : channels == 2 ? std::array<unsigned, 4>{FI_RGBA_BLUE, FI_RGBA_ALPHA, 0, 0}
                                                          : std::array<unsigned, 4>{FI_RGBA_RED, FI_RGBA_GREEN, FI_RGBA_BLUE,
                                                                                    FI_RGBA_ALPHA};
    const std::uint64_t stored = std::uint64_t(width) * height * channels;
    if (width == 0 || height == 0 || stored > size - header_size)
        return decoding;
    freeimage_bitmap bitmap(FreeImage_Allocate(int(width), int(height), int(8 * pixel_bytes)));
    if (!bitmap)
        return decoding;
    if (channels == 1) {
        RGBQUAD* palette = FreeImage_GetPalette(bitmap.get());
        for (unsigned i = 0; i < 256; ++i)
            palette[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    }
    // Each channel's rows in turn, the bottom row first, as FreeImage's bitmaps run.
    const unsigned char* sample = bytes + header_size;
    for (unsigned channel = 0; channel < channels; ++channel)
        for (unsigned y = 0; y < height; ++y) {
            BYTE* pixel = FreeImage_GetScanLine(bitmap.get(), int(y)) + place[channel];
            for (unsigned x = 0; x < width; ++x, pixel += pixel_bytes)
                *pixel = *sample++;
        }
    if (channels == 2)
        for (unsigned y = 0; y < height; ++y) {
            BYTE* pixel = FreeImage_GetScanLine(bitmap.get(), int(y));
            for (unsigned x = 0; x < width; ++x, pixel += 4)
                pixel[FI_RGBA_GREEN] = pixel[FI_RGBA_RED] = pixel[FI_RGBA_BLUE];
        }
    decoding.result = own_decoding::outcome::decoded;
    decoding.bitmap = std::move(bitmap);
    return decoding;
}

}  // namespace qv
