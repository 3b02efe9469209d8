/*
 * Answers questions about a TIFF held in memory. Each query opens its own tiff_on_bytes over the
 * bytes and reads the first directory through libtiff: its ICC profile, a wording of its picture
 * kind for messages, or whether its samples are grey. tiff_picture_kind builds its words from
 * samples_of, colour_model and plural; the colour samples are counted with the alpha and other
 * extra channels left out.
 */
#include <qv/tiff_in_memory.h>

#include <qv/tiff_memory_file.h>
#include <qv/tiff_samples.h>

#include <cstdint>

namespace qv {

namespace {

// Gives a count with the matching noun: 1 gives "1 ink", 3 gives "3 inks".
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
        // Separated data counts as CMYK only with the CMYK ink set (the default when the tag is
        // absent) and exactly four colour samples; six samples give "6 inks".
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
    // The bytes are copied while the handle is still open, because the profile pointer belongs to
    // it and it closes on return; no tag gives an empty vector.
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
    // s.extras counts the alpha as well, so grey with alpha and one other extra at 16 bits reads
    // "grey with an alpha channel and 1 extra channel at 16 bits a channel".
    if (s.extras > (alpha ? 1 : 0))
        kind += std::string(alpha ? " and " : " with ") + plural(s.extras - (alpha ? 1 : 0), "extra channel", "extra channels");
    kind += s.format == SAMPLEFORMAT_IEEEFP ? " in floating point at " : " at ";
    return kind + plural(s.bits, "bit", "bits") + " a channel";
}

bool tiff_is_grey(const unsigned char* bytes, std::size_t size) {
    const tiff_on_bytes tif(bytes, size);
    return tif && samples_of(tif.get()).grey();
}

}  // namespace qv
