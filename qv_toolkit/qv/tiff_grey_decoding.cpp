/*
 * Decodes grey TIFFs that carry extra samples, 8- or 16-bit unsigned, from memory into a FreeImage
 * bitmap of four channels. read_samples has libtiff decode each strip or tile and hands every
 * sample to a callback from decode_into, which keeps the grey in the first channel and the alpha
 * in the alpha channel. A second pass then divides out premultiplied alpha, inverts white-is-zero
 * and copies the grey into all three colour channels. Other images leave the decoding as it
 * starts, except that extras with an alpha at an unread depth are marked unsupported.
 */
#include <qv/tiff_grey_decoding.h>

#include <qv/tiff_memory_file.h>
#include <qv/tiff_samples.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace qv {

namespace {

// Where a strip or tile lies in the image: its first column and row, its width and rows.
struct strile_area {
    std::uint32_t x, y, width, rows;
};

// Reads every strip or tile of every plane and hands each sample of the image to
// `put(x, y, sample index, value)`. False when libtiff can't decode a strip or tile.
template <typename Sample, typename Put>
bool read_samples(TIFF* tif, const tiff_samples& s, std::uint32_t width, std::uint32_t height, Put put) {
    const bool tiled = TIFFIsTiled(tif);
    const tmsize_t strile_size = tiled ? TIFFTileSize(tif) : TIFFStripSize(tif);
    // A size of zero or less means libtiff could not size the strip or tile, and nothing can be
    // read.
    if (strile_size <= 0)
        return false;
    const int planes = s.separate_planes ? s.per_pixel : 1;
    // Separate planes hold one sample per strile, read plane by plane. Contiguous ones interleave
    // every sample, so grey and alpha give one plane of two samples.
    const int samples_in_strile = s.separate_planes ? 1 : s.per_pixel;
    std::uint32_t strile_width = width, strile_rows = 0;
    if (tiled) {
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &strile_width);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &strile_rows);
    } else {
        strile_rows = height;
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &strile_rows);
        // The rows-per-strip value libtiff answers may exceed the image, so it is clipped to the
        // height.
        strile_rows = std::min(strile_rows, height);
    }
    if (strile_width == 0 || strile_rows == 0)
        return false;
    // The extra sample covers a size that is not a multiple of the sample: 7 bytes of 16-bit
    // samples give 3 + 1 = 4, which is 8 bytes.
    std::vector<Sample> buffer(std::size_t(strile_size) / sizeof(Sample) + 1);
    const auto read_strile = [&](const strile_area& area, int plane) {
        const tmsize_t got =
            tiled ? TIFFReadEncodedTile(tif, TIFFComputeTile(tif, area.x, area.y, 0, std::uint16_t(plane)), buffer.data(),
                                        strile_size)
                  : TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, area.y, std::uint16_t(plane)), buffer.data(),
                                         strile_size);
        // A tile's rows always span the whole tile width, even at the right edge; a strip's rows
        // span the image.
        const std::uint32_t stride = tiled ? strile_width : width;  // pixels a row of it holds
        // The last row needs only the area's width. A 10-pixel area of a 16-wide tile, 4 rows, 2
        // byte samples, needs 3·16·2 + 10·2 = 116 bytes, so a short final strip still passes.
        if (got < tmsize_t(std::uint64_t(area.rows - 1) * stride * samples_in_strile * sizeof(Sample) +
                           std::uint64_t(area.width) * samples_in_strile * sizeof(Sample)))
            return false;
        for (std::uint32_t row = 0; row < area.rows; ++row)
            for (std::uint32_t column = 0; column < area.width; ++column) {
                const Sample* pixel = buffer.data() + (std::size_t(row) * stride + column) * std::size_t(samples_in_strile);
                for (int sample = 0; sample < samples_in_strile; ++sample)
                    put(area.x + column, area.y + row, s.separate_planes ? plane : sample, pixel[sample]);
            }
        return true;
    };
    for (int plane = 0; plane < planes; ++plane)
        for (std::uint32_t y = 0; y < height; y += strile_rows)
            for (std::uint32_t x = 0; x < width; x += strile_width) {
                // Striles at the right and bottom edges are clipped: width 100 with 64-wide tiles
                // gives a second tile at x 64, 36 wide.
                const strile_area area{x, y, std::min(strile_width, width - x), std::min(strile_rows, height - y)};
                if (!read_strile(area, plane))
                    return false;
            }
    return true;
}

// Grey (and its alpha) into `bitmap`'s four channels: bytes blue, green, red, alpha, or words
// red, green, blue, alpha; the same grey in the three colour channels.
template <typename Sample>
bool decode_into(TIFF* tif, const tiff_samples& s, FIBITMAP* bitmap, std::uint32_t width, std::uint32_t height) {
    constexpr unsigned max = Sample(~Sample(0));
    const int alpha_channel = sizeof(Sample) == 1 ? FI_RGBA_ALPHA : 3;
    const auto pixel_at = [bitmap, height](std::uint32_t x, std::uint32_t y) {
        // FreeImage stores scanlines bottom-up, so row y is scanline height − 1 − y, with four
        // samples per pixel.
        return reinterpret_cast<Sample*>(FreeImage_GetScanLine(bitmap, int(height - 1 - y))) + 4 * std::size_t(x);
    };
    // Alpha starts opaque, so pixels whose extras hold no alpha sample stay opaque.
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            pixel_at(x, y)[alpha_channel] = Sample(max);
    const bool read = read_samples<Sample>(tif, s, width, height, [&](std::uint32_t x, std::uint32_t y, int index, Sample value) {
        if (index == 0)
            pixel_at(x, y)[0] = value;
        else if (index == s.alpha)
            pixel_at(x, y)[alpha_channel] = value;
    });
    if (!read)
        return false;
    const bool white_is_zero = s.photometric == PHOTOMETRIC_MINISWHITE;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            Sample* px = pixel_at(x, y);
            unsigned grey = px[0];
            const unsigned alpha = px[alpha_channel];
            // Premultiplied values (of white-is-zero values, where the file stores those) are
            // divided by their alpha first.
            if (s.associated_alpha)
                grey = alpha == 0 ? 0 : std::min(max, (grey * max + alpha / 2) / alpha);
            if (white_is_zero)
                grey = max - grey;
            px[0] = px[1] = px[2] = Sample(grey);
        }
    return true;
}

}  // namespace

tiff_grey_decoding decode_tiff_grey_with_extras(const unsigned char* bytes, std::size_t size) {
    tiff_grey_decoding decoding;
    const tiff_on_bytes tif(bytes, size);
    if (!tif)
        return decoding;
    const tiff_samples s = samples_of(tif.get());
    if (!s.grey() || s.extras == 0)
        return decoding;
    const bool depth_read_here = s.format == SAMPLEFORMAT_UINT && (s.bits == 8 || s.bits == 16);
    if (!depth_read_here) {
        // Without an alpha channel the extra samples are ignored, as FreeImage ignores them.
        if (s.alpha >= 0)
            decoding.result = tiff_grey_decoding::outcome::unsupported;
        return decoding;
    }
    std::uint32_t width = 0, height = 0;
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
    // Failure is set before the steps that can fail, so each early return below reports it.
    decoding.result = tiff_grey_decoding::outcome::failed;
    // Both sizes must fit in the int that FreeImage's allocation takes.
    if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        return decoding;
    const bool deep = s.bits == 16;
    freeimage_bitmap bitmap(deep ? FreeImage_AllocateT(FIT_RGBA16, int(width), int(height))
                                 : FreeImage_Allocate(int(width), int(height), 32));
    if (!bitmap)
        return decoding;
    const bool decoded = deep ? decode_into<std::uint16_t>(tif.get(), s, bitmap.get(), width, height)
                              : decode_into<std::uint8_t>(tif.get(), s, bitmap.get(), width, height);
    if (!decoded)
        return decoding;
    decoding.result = tiff_grey_decoding::outcome::decoded;
    decoding.bitmap = std::move(bitmap);
    return decoding;
}

}  // namespace qv
