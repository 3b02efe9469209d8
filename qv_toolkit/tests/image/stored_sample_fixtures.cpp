/*
 * Builds TIFF files through libtiff for tests and returns their bytes. Each builder opens a
 * scratch "written.tif", sets its tags, writes pixels taken from a stored_values callback, closes
 * the file and reads it back. packed lays sample values out the way libtiff takes them, tile_of
 * and write_tiles cut the picture into 16 × 16 tiles plane by plane, and written_in_tiles holds
 * the tag setup shared by separate and contiguous tiles. A file that cannot be opened or written
 * throws std::runtime_error.
 */
#include "stored_sample_fixtures.h"

#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

namespace fixtures {

namespace {

// `count` samples of `bits` each from `at(i)`, packed as libtiff takes them: bytes, words and
// double words in the machine's order (libtiff swaps them for the file), other depths one bit
// after another from the most significant on.
bytes packed(int count, int bits, const std::function<unsigned(int)>& at) {
    bytes row;
    // Depths that are not whole bytes: the row is rounded up to whole bytes, so 3 samples of 4
    // bits take 12 bits and 2 bytes, the last four bits left 0.
    if (bits % 8 != 0) {
        row.assign(std::size_t((count * bits + 7) / 8), 0);
        for (int i = 0; i < count; ++i)
            for (int b = 0; b < bits; ++b) {
                const int at_bit = i * bits + b;
                // Bit b of sample i goes to bit at_bit = i·bits + b, counted from each byte's top
                // bit; with 4 bits, sample 1 fills bits 4 to 7 of the first byte, its low half.
                row[std::size_t(at_bit / 8)] |= std::uint8_t((at(i) >> (bits - 1 - b) & 1) << (7 - at_bit % 8));
            }
        return row;
    }
    for (int i = 0; i < count; ++i) {
        const std::uint32_t value = at(i);
        // Four bytes hold the widest sample; only the first bits / 8 of them join the row.
        unsigned char sample[4];
        if (bits == 8)
            sample[0] = std::uint8_t(value);
        else if (bits == 16)
            *reinterpret_cast<std::uint16_t*>(sample) = std::uint16_t(value);
        else
            std::memcpy(sample, &value, 4);
        row.insert(row.end(), sample, sample + bits / 8);
    }
    return row;
}

void set_palette(TIFF* tif, int bits) {
    std::array<std::vector<std::uint16_t>, 3> map;
    // One entry for each of the 2^bits indices, so a 4-bit palette has 16 entries in each of the
    // red, green and blue maps.
    for (unsigned i = 0; i < (1u << bits); ++i)
        for (std::size_t c = 0; c < 3; ++c)
            map[c].push_back(untagged_tiff::palette_entry(i)[c]);
    TIFFSetField(tif, TIFFTAG_COLORMAP, map[0].data(), map[1].data(), map[2].data());
}

// The tile at (x0, y0) of 16 × 16 pixels of `samples` each, one after another from `first` (a
// plane's: one), those beyond the picture 0.
bytes tile_of(int x0, int y0, int width, int height, int first, int samples, int bits, const stored_values& value) {
    bytes tile;
    for (int y = y0; y < y0 + 16; ++y) {
        // Sample i of a tile row is pixel x0 + i / samples and sample first + i % samples; with 3
        // contiguous samples, i = 7 is pixel x0 + 2, sample 1.
        const bytes row = packed(16 * samples, bits, [&](int i) {
            const int x = x0 + i / samples;
            return x < width && y < height ? value(x, y, first + i % samples, bits) : 0u;
        });
        tile.insert(tile.end(), row.begin(), row.end());
    }
    return tile;
}

// The picture's tiles of 16 × 16 written, plane after plane (`planes` of `samples` each).
bool write_tiles(TIFF* tif, int width, int height, int planes, int samples, int bits, const stored_values& value) {
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16u);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, 16u);
    // Once a tile fails, the && stops any later TIFFWriteEncodedTile call, and the whole write
    // reports false.
    bool written = true;
    for (int plane = 0; plane < planes; ++plane)
        for (int y = 0; y < height; y += 16)
            for (int x = 0; x < width; x += 16) {
                bytes tile = tile_of(x, y, width, height, plane, samples, bits, value);
                // TIFFComputeTile turns the pixel position and plane into libtiff's tile index, so
                // tiles may be written in this order.
                written = written && TIFFWriteEncodedTile(tif, TIFFComputeTile(tif, std::uint32_t(x), std::uint32_t(y), 0,
                                                                               std::uint16_t(plane)),
                                                          tile.data(), tmsize_t(tile.size())) >= 0;
            }
    return written;
}

TIFF* opened(const scratch& files, const char* mode) {
    // Every builder uses the same name inside its own scratch directory, and the bytes are read
    // back before that directory goes.
    TIFF* tif = TIFFOpen(files.utf8("written.tif").c_str(), mode);
    if (!tif)
        throw std::runtime_error("libtiff could not write a TIFF");
    return tif;
}

}  // namespace

std::array<std::uint16_t, 3> untagged_tiff::palette_entry(unsigned index) {
    // Each 8-bit value times 257 spreads it over the 16-bit colormap range, 255 becoming 65535;
    // index 1 gives 24929, 65278 and 7967.
    return {std::uint16_t(index * 97 % 256 * 257), std::uint16_t((255 - index) % 256 * 257), std::uint16_t(index * 31 % 256 * 257)};
}

bytes tiff_without_samples_per_pixel(const untagged_tiff& tiff, int width, int height, const stored_values& value) {
    scratch files;
    // The mode picks byte order, "b" big or "l" little, and "8" for BigTIFF; a little-endian
    // BigTIFF gives "wl8".
    const std::string mode = std::string("w") + (tiff.big_endian ? "b" : "l") + (tiff.big_tiff ? "8" : "");
    TIFF* tif = opened(files, mode.c_str());
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, std::uint32_t(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, std::uint32_t(height));
    // At 1 bit the BitsPerSample tag is left out of the file, as well as SamplesPerPixel.
    if (tiff.bits != 1)
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, tiff.bits);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, tiff.photometric);
    if (tiff.photometric == PHOTOMETRIC_PALETTE)
        set_palette(tif, tiff.bits);
    bool written = true;
    if (tiff.tiled) {
        written = write_tiles(tif, width, height, 1, 1, tiff.bits, value);
    } else {
        // Strips of 5 rows; each scanline then goes in whole, row y with sample 0 of every pixel.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 5u);
        for (int y = 0; y < height; ++y) {
            bytes row = packed(width, tiff.bits, [&](int x) { return value(x, y, 0, tiff.bits); });
            written = written && TIFFWriteScanline(tif, row.data(), std::uint32_t(y), 0) >= 0;
        }
    }
    // The file is closed before the pixels are checked, so it is always closed, even when a row
    // failed.
    TIFFClose(tif);
    if (!written)
        throw std::runtime_error("libtiff could not write the pixels");
    return read_file(files.path("written.tif"));
}

namespace {

// A picture in tiles of 16 × 16, LZW-compressed: `samples` of `bits` a pixel in `planar`
// configuration, the extra samples of `extras` kinds, SampleFormat only where `format` is given;
// `more` sets the tags beyond these.
struct tiled_layout {
    // planar is PLANARCONFIG_SEPARATE or PLANARCONFIG_CONTIG; with separate planes, each of the
    // samples is a plane of its own.
    std::uint16_t photometric, bits, samples, planar;
    std::optional<std::uint16_t> format;
    std::vector<std::uint16_t> extras;
};

bytes written_in_tiles(const tiled_layout& layout, int width, int height, const stored_values& value,
                       const std::function<void(TIFF*)>& more = {}) {
    scratch files;
    TIFF* tif = opened(files, "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, std::uint32_t(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, std::uint32_t(height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, layout.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, layout.samples);
    if (layout.format)
        TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, *layout.format);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, layout.photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, layout.planar);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    if (!layout.extras.empty())
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, std::uint16_t(layout.extras.size()), layout.extras.data());
    // more runs after the common tags and before any tile, so the tags it sets are in place when
    // the tiles are written.
    if (more)
        more(tif);
    const bool separate = layout.planar == PLANARCONFIG_SEPARATE;
    // Separate planes give `samples` planes of one sample each; contiguous gives one plane holding
    // every sample of a pixel.
    const bool written =
        write_tiles(tif, width, height, separate ? layout.samples : 1, separate ? 1 : layout.samples, layout.bits, value);
    TIFFClose(tif);
    if (!written)
        throw std::runtime_error("libtiff could not write the tiles");
    return read_file(files.path("written.tif"));
}

}  // namespace

bytes tiff_in_separate_tiles(const separate_tiles_tiff& tiff, int width, int height, const stored_values& value) {
    std::vector<std::uint16_t> extras;
    // At most one extra sample kind; none when tiff.extra is empty.
    if (tiff.extra)
        extras.push_back(*tiff.extra);
    return written_in_tiles({tiff.photometric, tiff.bits, tiff.samples, PLANARCONFIG_SEPARATE, tiff.format, extras}, width,
                            height, value, [&tiff](TIFF* tif) {
                                if (tiff.photometric == PHOTOMETRIC_PALETTE)
                                    set_palette(tif, tiff.bits);
                                // An empty profile writes no ICCProfile tag.
                                if (!tiff.profile.empty())
                                    TIFFSetField(tif, TIFFTAG_ICCPROFILE, std::uint32_t(tiff.profile.size()),
                                                 tiff.profile.data());
                            });
}

bytes tiff_in_contiguous_tiles(const contiguous_tiles_tiff& tiff, int width, int height, const stored_values& value) {
    return written_in_tiles({tiff.photometric, tiff.bits, tiff.samples, PLANARCONFIG_CONTIG, tiff.format, tiff.extras},
                            width, height, value);
}

}  // namespace fixtures
