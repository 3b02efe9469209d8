#include <qv/image/tiff/tiff_freeimage_overrun.h>

#include <qv/image/tiff/tiff_memory_file.h>

#include <FreeImage.h>

#include <algorithm>
#include <cstdint>

namespace qv {

namespace {

bool grey(std::uint16_t photometric) {
    return photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK;
}

// The depths the reader takes (its IsValidBitsPerSample); the bits of a pixel summed in 16 bits,
// as it sums them. Without a colour model, it takes the picture for grey stored white as 0.
bool depth_taken(const tiff_samples& s) {
    const std::uint16_t photometric = s.has_photometric ? s.photometric : PHOTOMETRIC_MINISWHITE;
    switch (std::uint16_t(s.bits * s.per_pixel)) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
    case 48:
    case 64:
    case 96:
    case 128: break;
    default: return false;
    }
    switch (s.bits) {
    case 1:
    case 4: return grey(photometric) || photometric == PHOTOMETRIC_PALETTE;
    case 8: return true;
    case 16: return photometric != PHOTOMETRIC_PALETTE;
    case 32:
        return grey(photometric) || photometric == PHOTOMETRIC_LOGLUV ||
               (photometric == PHOTOMETRIC_RGB && s.per_pixel == 3) || s.per_pixel == 4;
    case 64:
    case 128: return photometric == PHOTOMETRIC_MINISBLACK;
    default: return false;
    }
}

// The type of the bitmap (its ReadImageType): by the bits of a pixel summed in 16 bits, the
// samples and SampleFormat where the directory holds it.
FREE_IMAGE_TYPE image_type(const tiff_samples& s) {
    const std::uint16_t depth = std::uint16_t(s.bits * s.per_pixel);
    const std::uint16_t samples = s.per_pixel;
    if (!s.format_tagged) {
        if (samples == 1)
            return depth == 16 ? FIT_UINT16 : depth == 32 ? FIT_UINT32 : FIT_BITMAP;
        if (samples == 3)
            return depth == 48 ? FIT_RGB16 : FIT_BITMAP;
        return samples >= 4 && s.bits == 16 ? FIT_RGBA16 : FIT_BITMAP;
    }
    switch (s.format) {
    case SAMPLEFORMAT_UINT:
        switch (depth) {
        case 16: return samples == 2 ? FIT_BITMAP : FIT_UINT16;
        case 32: return samples == 4 ? FIT_BITMAP : FIT_UINT32;
        case 48: return samples == 3 ? FIT_RGB16 : FIT_BITMAP;
        case 64: return samples == 4 ? FIT_RGBA16 : FIT_BITMAP;
        default: return FIT_BITMAP;
        }
    case SAMPLEFORMAT_INT:
        switch (depth) {
        case 16: return samples == 3 ? FIT_BITMAP : FIT_INT16;
        case 32: return FIT_INT32;
        default: return FIT_BITMAP;
        }
    case SAMPLEFORMAT_IEEEFP:
        switch (depth) {
        case 32: return FIT_FLOAT;
        case 48: return samples == 3 && s.bits == 16 ? FIT_RGBF : FIT_BITMAP;
        case 64: return samples == 2 ? FIT_FLOAT : FIT_DOUBLE;
        case 96: return FIT_RGBF;
        default: return depth >= 128 ? FIT_RGBAF : FIT_BITMAP;
        }
    case SAMPLEFORMAT_COMPLEXIEEEFP: return depth == 128 ? FIT_COMPLEX : FIT_BITMAP;
    default: return FIT_BITMAP;
    }
}

// The bits of a pixel of the bitmap it allocates for `samples` of them (its CreateImageType): a
// standard bitmap holds them all up to 32 bits (two bytes in one, as an index and its
// transparency), every other type its own pixel; 0 where it allocates none.
unsigned allocated_bits(FREE_IMAGE_TYPE type, std::uint16_t bits, unsigned samples) {
    switch (type) {
    case FIT_BITMAP: {
        const unsigned depth = bits * samples;
        if (depth == 16)
            return samples == 2 && bits == 8 ? 8 : 16;
        return depth <= 32 ? depth : 0;
    }
    case FIT_UINT16:
    case FIT_INT16: return 16;
    case FIT_UINT32:
    case FIT_INT32:
    case FIT_FLOAT: return 32;
    case FIT_DOUBLE:
    case FIT_RGBA16: return 64;
    case FIT_RGB16: return 48;
    case FIT_RGBF: return 96;
    case FIT_RGBAF:
    case FIT_COMPLEX: return 128;
    default: return 0;
    }
}

enum class load_method { tiles, strips, other };

// Its FindLoadMethod, of the loops above: the colour models it hands to libtiff's RGBA reading
// or reads as LogLuv, grey and indexed pictures of 8 bits with more samples (as an index and its
// transparency), half-float RGB and CMYK in strips are read otherwise. Without a colour model it
// takes the plain loops.
load_method method_of(const tiff_samples& s, FREE_IMAGE_TYPE type) {
    bool plain = true;
    if (s.has_photometric)
        switch (s.photometric) {
        case PHOTOMETRIC_RGB: plain = !(type == FIT_RGBF && s.per_pixel == 3 && s.bits == 16); break;
        case PHOTOMETRIC_YCBCR:
        case PHOTOMETRIC_CIELAB:
        case PHOTOMETRIC_ICCLAB:
        case PHOTOMETRIC_ITULAB:
        case PHOTOMETRIC_LOGLUV: plain = false; break;
        case PHOTOMETRIC_SEPARATED: plain = s.tiled; break;
        case PHOTOMETRIC_MINISWHITE:
        case PHOTOMETRIC_MINISBLACK:
        case PHOTOMETRIC_PALETTE: plain = !(s.per_pixel > 1 && s.bits == 8); break;
        default: break;
        }
    if (!plain)
        return load_method::other;
    return s.tiled ? load_method::tiles : load_method::strips;
}

}  // namespace

bool freeimage_tiff_overruns(const tiff_samples& s) {
    if (!depth_taken(s))
        return false;
    const FREE_IMAGE_TYPE type = image_type(s);
    const std::uint64_t file_bits = std::uint64_t(s.bits) * s.per_pixel;
    switch (method_of(s, type)) {
    case load_method::tiles: {
        // Tiles of separate planes it refuses.
        const unsigned bits = allocated_bits(type, s.bits, s.per_pixel);
        return !s.separate_planes && bits > 0 && bits < file_bits;
    }
    case load_method::strips: {
        // Of the first four samples of a pixel.
        const unsigned samples = std::min<unsigned>(s.per_pixel, 4);
        const unsigned bits = allocated_bits(type, s.bits, samples);
        if (bits == 0)
            return false;
        if (s.separate_planes)
            return samples * (s.bits / 8u) > bits / 8;
        // The rows of bitmaps of fewer than 4 bytes a pixel may be padded.
        return bits < file_bits && bits < 32;
    }
    case load_method::other: return false;
    }
    return false;
}

bool freeimage_tiff_overruns(const unsigned char* bytes, std::size_t size) {
    const tiff_on_bytes tif(bytes, size);
    return tif && freeimage_tiff_overruns(samples_of(tif.get()));
}

}  // namespace qv
