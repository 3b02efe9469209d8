#include <qv/image/tiff/tiff_in_memory.h>

#include <qv/image/formats/kind_not_supported.h>

#include <qv/image/tiff/tiff_freeimage_overrun.h>
#include <qv/image/tiff/tiff_memory_file.h>
#include <qv/image/tiff/tiff_own_decoding.h>
#include <qv/image/tiff/tiff_samples.h>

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

std::string sample_format(std::uint16_t format) {
    switch (format) {
    case SAMPLEFORMAT_IEEEFP: return " in floating point";
    case SAMPLEFORMAT_INT: return " in signed integers";
    default: return {};
    }
}

// "CMYK with an alpha channel at 16 bits a channel".
std::string kind_of(TIFF* tif, const tiff_samples& s) {
    const bool alpha = s.alpha >= 0;
    std::string kind = colour_model(tif, s.colour_samples());
    if (alpha)
        kind += " with an alpha channel";
    if (s.extras > (alpha ? 1 : 0))
        kind += std::string(alpha ? " and " : " with ") + plural(s.extras - (alpha ? 1 : 0), "extra channel", "extra channels");
    return kind + sample_format(s.format) + " at " + plural(s.bits, "bit", "bits") + " a channel";
}

// Whether FreeImage's reader refuses the picture for its tiles of separate planes: it reads every
// kind in tiles itself, and refuses them so, but those it hands to libtiff's RGBA interface
// (YCbCr and Lab) or reads as LogLuv.
bool separate_tiles_refused(const tiff_samples& s) {
    if (!s.tiled || !s.separate_planes)
        return false;
    switch (s.has_photometric ? s.photometric : PHOTOMETRIC_MINISWHITE) {
    case PHOTOMETRIC_YCBCR:
    case PHOTOMETRIC_CIELAB:
    case PHOTOMETRIC_ICCLAB:
    case PHOTOMETRIC_ITULAB:
    case PHOTOMETRIC_LOGLUV: return false;
    default: return true;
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
    return tif ? kind_of(tif.get(), samples_of(tif.get())) : std::string();
}

std::string tiff_not_supported(const std::string& kind) {
    return not_supported_clause("a TIFF in " + kind);
}

std::string tiff_kind_not_supported(const unsigned char* bytes, std::size_t size) {
    const tiff_on_bytes tif(bytes, size);
    if (!tif)
        return {};
    const tiff_samples s = samples_of(tif.get());
    // Those libtiff decodes here are not FreeImage's to read (tiff_own_decoding.h).
    if (tiff_decoded_by_libtiff(s))
        return {};
    const bool below_a_byte = s.bits < 8;
    const bool indexed = s.has_photometric && s.photometric == PHOTOMETRIC_PALETTE;
    const bool inks = s.has_photometric && s.photometric == PHOTOMETRIC_SEPARATED;
    // Half floats it reads only as RGB in strips of all samples of a pixel.
    const bool half_float = s.format == SAMPLEFORMAT_IEEEFP && s.bits == 16;
    const bool half_float_misread = half_float && (s.grey() || s.tiled || s.separate_planes);
    // CMYK with alpha among any of its extra samples: FreeImage holds no CMYK with alpha (it
    // refuses one alpha channel; with two extra samples it took the ink alone, in tiles past its
    // bitmap).
    const bool inks_with_alpha = s.cmyk() && s.alpha >= 0;
    // Layouts it copies past its bitmap, not decoded above (tiff_freeimage_overrun.h).
    const bool overruns = freeimage_tiff_overruns(s);
    const bool misread = (below_a_byte && (s.per_pixel > 1 || s.separate_planes)) ||
                         (indexed && (s.per_pixel > 1 || s.format != SAMPLEFORMAT_UINT)) ||
                         (inks && (s.colour_samples() < 4 || s.format == SAMPLEFORMAT_IEEEFP)) || half_float_misread ||
                         inks_with_alpha || overruns;
    const bool tiles_refused = separate_tiles_refused(s);
    if (!misread && !tiles_refused)
        return {};
    // The layout is named where it alone makes the kind: one sample below a byte in planes, half
    // floats in colour in tiles or planes, or tiles of planes.
    const bool half_float_colour = half_float_misread && !s.grey();
    const std::string planes = tiles_refused ? " in tiles of separate planes"
                               : ((below_a_byte && s.per_pixel == 1) || half_float_colour) && s.separate_planes
                                   ? " in separate planes"
                               : (half_float_colour || (overruns && !inks_with_alpha)) && s.tiled ? " in tiles"
                                                                                             : "";
    return tiff_not_supported(kind_of(tif.get(), s) + planes);
}

bool tiff_is_grey(const unsigned char* bytes, std::size_t size) {
    const tiff_on_bytes tif(bytes, size);
    return tif && samples_of(tif.get()).grey();
}

bool tiff_grey_white_is_zero(const unsigned char* bytes, std::size_t size) {
    const tiff_on_bytes tif(bytes, size);
    if (!tif)
        return false;
    const tiff_samples s = samples_of(tif.get());
    return s.grey() && s.photometric == PHOTOMETRIC_MINISWHITE;
}

bool tiff_alpha_associated(const unsigned char* bytes, std::size_t size) {
    const tiff_on_bytes tif(bytes, size);
    if (!tif)
        return false;
    const tiff_samples s = samples_of(tif.get());
    return s.alpha >= 0 && s.associated_alpha;
}

}  // namespace qv
