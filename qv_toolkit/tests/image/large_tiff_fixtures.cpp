/*
 * Writes a test TIFF of a given layout with libtiff, taking the stored values a row at a time from
 * a caller's callback. write_large_tiff sets the tags, then hands off to write_strips or
 * write_tiles; both pick one plane's samples out of each interleaved row and pack them at the
 * layout's depth through pack, sized by packed_bytes. Each libtiff failure becomes a
 * std::runtime_error.
 */
#include "large_tiff_fixtures.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace fixtures {

namespace {

struct tiff_closer {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};

// `count` values, every `step`-th of `values`, packed at `bits` each as libtiff takes them: bytes,
// words in the machine's order (libtiff swaps them for the file), 32-bit floats (`floating`: each
// value over 65535) alike, other depths one bit after another from the most significant on, the
// row ended at a byte.
void pack(const std::uint16_t* values, std::size_t count, std::size_t step, int bits, bool floating, std::uint8_t* out) {
    // Each value is divided by 65535 into a float copied in the machine's byte order; `bits` plays
    // no part here.
    if (floating) {
        for (std::size_t i = 0; i < count; ++i) {
            const float value = float(values[i * step]) / 65535.0f;
            std::memcpy(out + 4 * i, &value, 4);
        }
        return;
    }
    if (bits == 8) {
        for (std::size_t i = 0; i < count; ++i)
            out[i] = std::uint8_t(values[i * step]);
        return;
    }
    if (bits == 16) {
        for (std::size_t i = 0; i < count; ++i)
            std::memcpy(out + 2 * i, &values[i * step], 2);
        return;
    }
    std::uint64_t held = 0;  // the low `have` bits wait for their byte
    int have = 0;
    // At 12 bits, 0xABC then 0xDEF: the first puts out 0xAB and holds 4 bits; the second makes 16
    // held bits and puts out 0xCD and 0xEF. The byte cast drops the older bits above those held.
    for (std::size_t i = 0; i < count; ++i) {
        held = held << bits | values[i * step];
        for (have += bits; have >= 8; have -= 8)
            *out++ = std::uint8_t(held >> (have - 8));
    }
    // With 3 values at 4 bits, 4 bits are left over; they go to the top of the last byte, zeros
    // below.
    if (have > 0)
        *out = std::uint8_t(held << (8 - have));
}

// Bytes for `count` values at `bits` each, rounded up: 7 values at 12 bits are 84 bits, so 11
// bytes.
std::size_t packed_bytes(std::size_t count, int bits) {
    return (count * std::size_t(bits) + 7) / 8;
}

void write_strips(TIFF* tif, const large_tiff_layout& l, const large_tiff_rows& rows) {
    // With separate planes a scanline holds one sample a pixel, so pack steps over the interleaved
    // row by `samples`: for RGB, plane 1 takes values 1, 4, 7 and on.
    const std::size_t per_pixel = l.separate_planes ? 1 : l.samples;
    std::vector<std::uint16_t> values(std::size_t(l.width) * l.samples);
    std::vector<std::uint8_t> row(packed_bytes(std::size_t(l.width) * per_pixel, l.bits));
    // Plane after plane: each strip is written whole before the next.
    for (std::uint16_t plane = 0; plane < (l.separate_planes ? l.samples : 1); ++plane)
        for (std::uint32_t y = 0; y < l.height; ++y) {
            // Asked once per plane for each row, so the callback must give the same values each
            // time.
            rows(y, values);
            pack(values.data() + plane, std::size_t(l.width) * per_pixel, l.samples / per_pixel, l.bits, l.floating, row.data());
            if (TIFFWriteScanline(tif, row.data(), y, plane) < 0)
                throw std::runtime_error("libtiff could not write a row");
        }
}

void write_tiles(TIFF* tif, const large_tiff_layout& l, const large_tiff_rows& rows) {
    const std::uint32_t side = l.tile_side;
    const std::size_t per_pixel = l.separate_planes ? 1 : l.samples;
    const std::size_t row_samples = std::size_t(l.width) * l.samples;
    const std::size_t tile_row_bytes = packed_bytes(std::size_t(side) * per_pixel, l.bits);
    // A band of tiles' rows, then each tile of it; what lies beyond the picture is 0.
    std::vector<std::uint16_t> band(std::size_t(side) * row_samples);
    std::vector<std::uint16_t> tile_row(std::size_t(side) * l.samples);
    std::vector<std::uint8_t> tile(std::size_t(side) * tile_row_bytes);
    std::vector<std::uint16_t> one_row(row_samples);
    // Each band of up to `side` rows is fetched once and serves every tile and plane across it;
    // rows past the height keep the band's 0.
    for (std::uint32_t y0 = 0; y0 < l.height; y0 += side) {
        std::fill(band.begin(), band.end(), 0);
        for (std::uint32_t r = 0; r < side && y0 + r < l.height; ++r) {
            rows(y0 + r, one_row);
            std::copy(one_row.begin(), one_row.end(), band.begin() + std::ptrdiff_t(r * row_samples));
        }
        for (std::uint16_t plane = 0; plane < (l.separate_planes ? l.samples : 1); ++plane)
            for (std::uint32_t x0 = 0; x0 < l.width; x0 += side) {
                // At a width of 6000 and tiles of 256, the last tile starts at 5888 and takes 112
                // pixels; its other 144 stay 0.
                const std::uint32_t inside = std::min(side, l.width - x0);
                for (std::uint32_t r = 0; r < side; ++r) {
                    std::fill(tile_row.begin(), tile_row.end(), 0);
                    const auto from = band.begin() + std::ptrdiff_t(r * row_samples + std::size_t(x0) * l.samples);
                    std::copy(from, from + std::ptrdiff_t(std::size_t(inside) * l.samples), tile_row.begin());
                    pack(tile_row.data() + plane, std::size_t(side) * per_pixel, l.samples / per_pixel, l.bits, l.floating,
                         tile.data() + r * tile_row_bytes);
                }
                if (TIFFWriteEncodedTile(tif, TIFFComputeTile(tif, x0, y0, 0, plane), tile.data(), tmsize_t(tile.size())) < 0)
                    throw std::runtime_error("libtiff could not write a tile");
            }
    }
}

}  // namespace

void write_large_tiff(const QString& path, const large_tiff_layout& l, const large_tiff_rows& rows) {
    // BigTIFF where the samples alone would pass what a classic TIFF's offsets reach.
    const bool big = std::uint64_t(l.width) * l.height * l.samples * l.bits / 8 > 0xF0000000u;
    // "w8" asks libtiff for BigTIFF; the unique_ptr closes the file on every return and throw.
    const std::unique_ptr<TIFF, tiff_closer> tif(TIFFOpen(path.toUtf8().constData(), big ? "w8" : "w"));
    if (!tif)
        throw std::runtime_error("can't write " + path.toStdString());
    TIFFSetField(tif.get(), TIFFTAG_IMAGEWIDTH, l.width);
    TIFFSetField(tif.get(), TIFFTAG_IMAGELENGTH, l.height);
    TIFFSetField(tif.get(), TIFFTAG_BITSPERSAMPLE, l.bits);
    TIFFSetField(tif.get(), TIFFTAG_SAMPLESPERPIXEL, l.samples);
    TIFFSetField(tif.get(), TIFFTAG_PHOTOMETRIC, l.photometric);
    if (l.floating)
        TIFFSetField(tif.get(), TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP);
    TIFFSetField(tif.get(), TIFFTAG_PLANARCONFIG, l.separate_planes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tif.get(), TIFFTAG_COMPRESSION, l.compression);
    if (l.compression == COMPRESSION_ADOBE_DEFLATE)
        TIFFSetField(tif.get(), TIFFTAG_ZIPQUALITY, 1);  // quick to write; inflating costs about the same
    if (!l.extras.empty())
        TIFFSetField(tif.get(), TIFFTAG_EXTRASAMPLES, std::uint16_t(l.extras.size()), l.extras.data());
    if (!l.colour_map.empty()) {
        // At 8 bits the map holds 768 values, passed as pointers to its 0th, 256th and 512th
        // entries.
        const std::size_t entries = std::size_t(1) << l.bits;
        if (l.colour_map.size() != 3 * entries)
            throw std::runtime_error("a colour map of 2 to the bits entries of each colour is needed");
        TIFFSetField(tif.get(), TIFFTAG_COLORMAP, l.colour_map.data(), l.colour_map.data() + entries,
                     l.colour_map.data() + 2 * entries);
    }
    // All tags are set before the first write; a tile side gives square tiles, otherwise strips of
    // rows_per_strip rows, the whole height where that is 0.
    if (l.tile_side > 0) {
        TIFFSetField(tif.get(), TIFFTAG_TILEWIDTH, l.tile_side);
        TIFFSetField(tif.get(), TIFFTAG_TILELENGTH, l.tile_side);
        write_tiles(tif.get(), l, rows);
    } else {
        TIFFSetField(tif.get(), TIFFTAG_ROWSPERSTRIP, l.rows_per_strip > 0 ? l.rows_per_strip : l.height);
        write_strips(tif.get(), l, rows);
    }
    if (!TIFFFlush(tif.get()))
        throw std::runtime_error("libtiff could not finish " + path.toStdString());
}

}  // namespace fixtures
