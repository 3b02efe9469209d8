#include <qv/image/tiff/tiff_plan.h>

#include <cstdint>

namespace qv {

namespace {

constexpr std::uint16_t photometric_cfa = 32803, photometric_linear_raw = 34892;

std::string plural(int count, const char* one, const char* more) {
    return std::to_string(count) + " " + (count == 1 ? one : more);
}

std::string colour_model(const tiff_samples& s) {
    switch (s.photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK: return "grey";
    case PHOTOMETRIC_RGB: return "RGB";
    case PHOTOMETRIC_PALETTE: return "indexed colours";
    case PHOTOMETRIC_SEPARATED: return s.cmyk() ? "CMYK" : "inks other than CMYK";
    case PHOTOMETRIC_YCBCR: return "YCbCr";
    case PHOTOMETRIC_CIELAB: return "CIE L*a*b*";
    case PHOTOMETRIC_ICCLAB: return "ICC L*a*b*";
    case PHOTOMETRIC_ITULAB: return "ITU L*a*b*";
    case PHOTOMETRIC_LOGL: return "LogL";
    case PHOTOMETRIC_LOGLUV: return "LogLuv";
    case photometric_cfa: return "raw sensor data";
    case photometric_linear_raw: return "linear raw data";
    case no_colour_model: return "an unnamed colour model";
    default: return "an uncommon colour model (" + std::to_string(s.photometric) + ")";
    }
}

std::string sample_format(std::uint16_t format) {
    switch (format) {
    case SAMPLEFORMAT_IEEEFP: return " in floating point";
    case SAMPLEFORMAT_INT: return " in signed integers";
    case SAMPLEFORMAT_COMPLEXINT: return " in complex integers";
    case SAMPLEFORMAT_COMPLEXIEEEFP: return " in complex floating point";
    default: return {};
    }
}

tiff_plan named(const tiff_samples& s, const std::string& reason = {}) {
    tiff_plan plan;
    plan.samples = s;
    plan.kind = (reason.empty() ? "" : reason + ": ") + kind_of(s);
    return plan;
}

// Samples of a form the samples road reads: integers of 1 to 64 bits (of no stated form taken as
// unsigned), floating point of 16, 24, 32 or 64.
bool readable_form(const tiff_samples& s) {
    switch (s.format) {
    case SAMPLEFORMAT_UINT:
    case SAMPLEFORMAT_VOID:
    case SAMPLEFORMAT_INT: return s.bits >= 1 && s.bits <= 64;
    case SAMPLEFORMAT_IEEEFP: return s.bits == 16 || s.bits == 24 || s.bits == 32 || s.bits == 64;
    default: return false;
    }
}

bool is_signed(const tiff_samples& s) {
    return s.format == SAMPLEFORMAT_INT;
}

bool floating(const tiff_samples& s) {
    return s.format == SAMPLEFORMAT_IEEEFP;
}

// The picture as libtiff's RGBA reading would read it, where it reads it (and no extra sample,
// which it would take for alpha whatever its kind, stands beside the colour): as its tags say, and
// where it has a way to put such pixels (begun, which reads tags alone, but of old-style JPEG,
// whose begin reads the coded data: its faults are the decode's to find).
tiff_plan by_rgba_reading(TIFF* tif, const tiff_samples& s) {
    char why[1024] = {};
    if (s.extras > 0 || !TIFFRGBAImageOK(tif, why))
        return named(s);
    if (s.compression != COMPRESSION_OJPEG) {
        TIFFRGBAImage image{};
        if (!TIFFRGBAImageBegin(&image, tif, 1, why))
            return named(s);
        TIFFRGBAImageEnd(&image);
    }
    tiff_plan plan;
    plan.road = tiff_road::rgba;
    plan.samples = s;
    plan.type = FIT_BITMAP;
    plan.bpp = 32;
    return plan;
}

// The bitmap of grey without alpha of samples other than unsigned ones of up to 16 bits, as
// FreeImage makes it of them.
void grey_bitmap(tiff_plan& plan) {
    const tiff_samples& s = plan.samples;
    if (floating(s)) {
        plan.type = s.bits == 64 ? FIT_DOUBLE : FIT_FLOAT;
        plan.bpp = s.bits == 64 ? 64 : 32;
    } else if (is_signed(s)) {
        plan.rule = sample_rule::signed_value;
        plan.type = s.bits == 8 ? FIT_BITMAP : s.bits <= 16 ? FIT_INT16 : FIT_INT32;
        plan.bpp = s.bits == 8 ? 8 : s.bits <= 16 ? 16 : 32;
    } else {
        plan.type = FIT_UINT32;
        plan.bpp = 32;
    }
}

// Grey, RGB, indexed colours or inks, read from their samples.
tiff_plan by_samples(const tiff_samples& s, tiff_colours colours) {
    tiff_plan plan;
    plan.road = tiff_road::samples;
    plan.samples = s;
    plan.colours = colours;
    plan.rule = floating(s) ? sample_rule::floating
                : is_signed(s) ? sample_rule::signed_scaled
                : colours == tiff_colours::indexed ? sample_rule::index
                                                   : sample_rule::scaled;
    const bool unsigned_samples = !floating(s) && !is_signed(s);
    plan.white_is_zero = colours == tiff_colours::grey && s.photometric == PHOTOMETRIC_MINISWHITE && unsigned_samples;
    if (unsigned_samples && s.bits <= 8) {
        plan.type = FIT_BITMAP;
        plan.bpp = 32;
    } else if (colours == tiff_colours::grey && s.alpha < 0 && !(unsigned_samples && s.bits <= 16)) {
        grey_bitmap(plan);
    } else if (unsigned_samples || colours == tiff_colours::inks) {
        // Inks in floating point or signed are taken from 0 to 1 as unsigned ones from 0 up.
        plan.type = FIT_RGBA16;
        plan.bpp = 64;
    } else {
        // As FreeImage keeps floats: three channels without alpha, four with.
        plan.type = s.alpha >= 0 ? FIT_RGBAF : FIT_RGBF;
        plan.bpp = s.alpha >= 0 ? 128 : 96;
    }
    return plan;
}

// L*a*b* of 8 or 16 bits, its three samples read as stored and converted into sRGB, with alpha
// taken as it is; associated alpha, which would have to be divided out of L*, a* and b*, is named.
tiff_plan lab(const tiff_samples& s) {
    if ((s.bits != 8 && s.bits != 16) || s.colour_samples() != 3 || floating(s) || (s.alpha >= 0 && s.associated_alpha))
        return named(s);
    tiff_plan plan;
    plan.road = tiff_road::samples;
    plan.samples = s;
    plan.colours = tiff_colours::lab;
    plan.rule = sample_rule::index;
    plan.type = s.bits == 8 ? FIT_BITMAP : FIT_RGBA16;
    plan.bpp = s.bits == 8 ? 32 : 64;
    return plan;
}

// CFA and LinearRaw data shown by their samples: one a pixel as grey, three as RGB.
tiff_plan raw_data(const tiff_samples& s) {
    if (s.colour_samples() == 1) {
        tiff_samples grey = s;
        grey.photometric = PHOTOMETRIC_MINISBLACK;
        return by_samples(grey, tiff_colours::grey);
    }
    if (s.colour_samples() == 3) {
        tiff_samples rgb = s;
        rgb.photometric = PHOTOMETRIC_RGB;
        return by_samples(rgb, tiff_colours::rgb);
    }
    return named(s);
}

}  // namespace

std::string kind_of(const tiff_samples& s) {
    const bool alpha = s.alpha >= 0;
    std::string kind = colour_model(s);
    if (s.photometric == PHOTOMETRIC_SEPARATED && !s.cmyk())
        kind += " (" + plural(s.colour_samples(), "ink", "inks") + ")";
    if (alpha)
        kind += " with an alpha channel";
    if (s.extras > (alpha ? 1 : 0))
        kind += std::string(alpha ? " and " : " with ") + plural(s.extras - (alpha ? 1 : 0), "extra channel", "extra channels");
    return kind + sample_format(s.format) + " at " + plural(s.bits, "bit", "bits") + " a channel";
}

tiff_plan plan_of(TIFF* tif) {
    const tiff_samples s = samples_of(tif);
    if (!TIFFIsCODECConfigured(s.compression))
        return named(s, "a coding not decoded here (" + std::to_string(s.compression) + ")");
    if (s.compression == COMPRESSION_OJPEG)
        return by_rgba_reading(tif, s);
    switch (s.photometric) {
    case PHOTOMETRIC_YCBCR:
    case PHOTOMETRIC_LOGL:
    case PHOTOMETRIC_LOGLUV:
        break;
    default:
        if (!readable_form(s))
            return named(s, "samples not read here");
    }
    switch (s.photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK: return by_samples(s, tiff_colours::grey);
    case PHOTOMETRIC_RGB:
        return s.colour_samples() >= 3 ? by_samples(s, tiff_colours::rgb)
                                       : named(s, "fewer samples than its colours");
    case PHOTOMETRIC_PALETTE: {
        std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
        const bool map = TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue) == 1 && red && green && blue;
        return map && !is_signed(s) && !floating(s) && s.bits <= 16 ? by_samples(s, tiff_colours::indexed) : named(s);
    }
    case PHOTOMETRIC_SEPARATED:
        return s.cmyk() && s.alpha < 0 ? by_samples(s, tiff_colours::inks) : named(s);
    case PHOTOMETRIC_YCBCR:
        if (s.compression == COMPRESSION_JPEG && !s.separate_planes && s.bits == 8 && s.extras == 0) {
            tiff_plan plan = by_samples(s, tiff_colours::rgb);
            plan.jpeg_as_rgb = true;
            return plan;
        }
        return by_rgba_reading(tif, s);
    case PHOTOMETRIC_CIELAB:
    case PHOTOMETRIC_ICCLAB:
    case PHOTOMETRIC_ITULAB: return lab(s);
    case PHOTOMETRIC_LOGL:
    case PHOTOMETRIC_LOGLUV: return by_rgba_reading(tif, s);
    case photometric_cfa:
    case photometric_linear_raw: return raw_data(s);
    default: return named(s);
    }
}

void prepare_for_samples(TIFF* tif, const tiff_plan& plan) {
    if (plan.jpeg_as_rgb)
        TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
}

}  // namespace qv
