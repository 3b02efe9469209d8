#include <qv/tiff_in_memory.h>

#include <qv/tiff_memory_file.h>
#include <qv/tiff_samples.h>

#include <algorithm>
#include <cstdint>

namespace qv {

namespace {

std::string plural(int count, const char* one, const char* more) {
    return std::to_string(count) + " " + (count == 1 ? one : more);
}

std::string colour_model(TIFF* tif, int colour_samples) {
    std::uint16_t photometric = 0;
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric))
        return "an unnamed colour model";
    switch (photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK: return "grey";
    case PHOTOMETRIC_RGB: return "RGB";
    case PHOTOMETRIC_PALETTE: return "indexed colours";
    case PHOTOMETRIC_SEPARATED: {
        std::uint16_t inks = INKSET_CMYK;
        TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &inks);
        return inks == INKSET_CMYK && colour_samples == 4 ? "CMYK" : plural(colour_samples, "ink", "inks");
    }
    case PHOTOMETRIC_YCBCR: return "YCbCr";
    case PHOTOMETRIC_CIELAB:
    case PHOTOMETRIC_ICCLAB:
    case PHOTOMETRIC_ITULAB: return "Lab";
    case PHOTOMETRIC_LOGL:
    case PHOTOMETRIC_LOGLUV: return "LogLuv";
    case PHOTOMETRIC_CFA: return "raw sensor data";
    default: return "an uncommon colour model";
    }
}

}  // namespace

std::vector<unsigned char> tiff_icc_profile(const unsigned char* bytes, std::size_t size) {
    const tiff_on_bytes tif(bytes, size);
    std::uint32_t length = 0;
    const unsigned char* profile = nullptr;
    if (!tif || !TIFFGetField(tif.get(), TIFFTAG_ICCPROFILE, &length, &profile) || !profile)
        return {};
    return std::vector<unsigned char>(profile, profile + length);
}

std::string tiff_picture_kind(const unsigned char* bytes, std::size_t size) {
    const tiff_on_bytes tif(bytes, size);
    if (!tif)
        return {};
    const tiff_samples s = samples_of(tif.get());
    const bool alpha = s.alpha >= 0;
    std::string kind = colour_model(tif.get(), s.colour_samples());
    if (alpha)
        kind += " with an alpha channel";
    if (s.extras > (alpha ? 1 : 0))
        kind += std::string(alpha ? " and " : " with ") + plural(s.extras - (alpha ? 1 : 0), "extra channel", "extra channels");
    kind += s.format == SAMPLEFORMAT_IEEEFP ? " in floating point at " : " at ";
    return kind + plural(s.bits, "bit", "bits") + " a channel";
}

bool tiff_is_grey(const unsigned char* bytes, std::size_t size) {
    const tiff_on_bytes tif(bytes, size);
    return tif && samples_of(tif.get()).grey();
}

namespace {

// The most bytes one byte of a compression's data decodes to, where that is known: deflate codes
// 258 bytes in two bits; an LZW code of nine bits at the least stands for a string of at most 4096
// bytes; a PackBits run of two bytes repeats one 128 times. 0: not known.
std::uint64_t greatest_ratio(std::uint16_t compression) {
    switch (compression) {
    case COMPRESSION_NONE: return 1;
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: return 1032;
    case COMPRESSION_LZW: return 4096 * 8 / 9;
    case COMPRESSION_PACKBITS: return 64;
    default: return 0;
    }
}

}  // namespace

std::string tiff_structure_damage(const unsigned char* bytes, std::size_t size) {
    const tiff_on_bytes tif(bytes, size);
    if (!tif)
        return {};
    const bool tiled = TIFFIsTiled(tif.get());
    const char* kind = tiled ? "tile" : "strip";
    const std::uint32_t striles = tiled ? TIFFNumberOfTiles(tif.get()) : TIFFNumberOfStrips(tif.get());
    // Every strip or tile has an offset and a byte count in the file, of two bytes each at the least.
    if (striles > size / 4)
        return "it declares " + std::to_string(striles) + " " + kind + "s, more than the file could list";
    std::uint64_t data_bytes = 0;
    for (std::uint32_t i = 0; i < striles; ++i) {
        const std::uint64_t offset = TIFFGetStrileOffset(tif.get(), i);
        const std::uint64_t count = TIFFGetStrileByteCount(tif.get(), i);
        if (count > size || offset > size - count)
            return "its " + std::string(kind) + " " + std::to_string(i + 1) + " of " + std::to_string(striles) +
                   " claims " + std::to_string(count) + " bytes at " + std::to_string(offset) +
                   ", beyond the end of the file (" + std::to_string(size) + " bytes)";
        data_bytes += count;
    }
    std::uint16_t compression = COMPRESSION_NONE;
    std::uint32_t width = 0, height = 0;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_COMPRESSION, &compression);
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
    const tiff_samples s = samples_of(tif.get());
    const std::uint64_t ratio = greatest_ratio(compression);
    // What the decoder fills: whole tiles (which may reach beyond the picture), or the rows.
    const std::uint64_t strile_bytes = tiled ? std::uint64_t(TIFFTileSize64(tif.get()))
                                            : std::uint64_t(TIFFScanlineSize64(tif.get())) * (s.separate_planes ? s.per_pixel : 1);
    const std::uint64_t strile_count = tiled ? striles : height;
    if (ratio > 0 && strile_bytes > 0 && strile_count > data_bytes * ratio / strile_bytes)
        return "its image data (" + std::to_string(data_bytes) + " bytes) can't hold the " + std::to_string(width) +
               " × " + std::to_string(height) + " pixels it declares";
    return {};
}

}  // namespace qv
