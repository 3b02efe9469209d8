// image_freeimage::load: file to decoded bitmap (a damaged file refused before any decoder sees
// it; kinds FreeImage decodes wrong by their format's own library), ICC profile (the file's own
// or from the EXIF colour space), CMYK and grey profiles brought to sRGB, non-D50 profiles
// converted, 8-bit BGRA pixels.
#include <qv/image/image_freeimage.h>

#include <qv/image/exif_orientation.h>
#include <qv/image/formats/bmp_newer_headers.h>
#include <qv/image/formats/camera_raw_structure.h>
#include <qv/image/formats/file_structure.h>
#include <qv/image/formats/image_format.h>
#include <qv/image/formats/jpeg_end_of_image.h>
#include <qv/image/formats/kind_not_supported.h>
#include <qv/image/freeimage_convert.h>
#include <qv/image/freeimage_parts_load.h>
#include <qv/image/freeimage_setup.h>
#include <qv/image/icc_profile.h>
#include <qv/image/log_line.h>
#include <qv/image/monitor_profile_helper.h>
#include <qv/image/plain_pbm_decoding.h>
#include <qv/image/sgi_stored_decoding.h>
#include <qv/image/png_grey_decoding.h>
#include <qv/image/png_in_memory.h>
#include <qv/image/regular_file.h>
#include <qv/image/tiff/tiff_decode.h>
#include <qv/image/tiff/tiff_in_memory.h>
#include <qv/image/unused_alpha.h>

#include <raw_loader/plugin_raw.h>

#include <stk/assert.h>

#include <QByteArray>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace qv {

namespace {

int decode_flags(FREE_IMAGE_FORMAT fif, int decode_long_edge) {
    if (fif == raw_format())
        return raw_loader::RAW_LOAD_FLAGS | (decode_long_edge > 0 ? RAW_HALFSIZE : 0);
    // The JPEG reader takes the size it must keep in the flags' high 16 bits.
    const int jpeg_size_request = std::clamp(decode_long_edge, 0, 0x7FFF) << 16;
    switch (fif) {
    case FIF_JPEG: return JPEG_ACCURATE | JPEG_CMYK | jpeg_size_request;  // CMYK as ink values, for its own profile
    default: return 0;
    }
}

std::string format_name(FREE_IMAGE_FORMAT fif) {
    const char* name = FreeImage_GetFormatFromFIF(fif);
    return name ? name : "an unknown format";
}

const unsigned char* data_of(const QByteArray& bytes) {
    return reinterpret_cast<const unsigned char*>(bytes.constData());
}

// By its format's own library: every TIFF (tiff_decode.h), and the kinds FreeImage decodes wrong,
// a grey PNG below 8 bits with a transparent grey, and a plain PBM and an SGI image of stored
// rows here.
own_decoding decode_by_own_library(FREE_IMAGE_FORMAT fif, const QByteArray& bytes) {
    switch (fif) {
    case FIF_TIFF: return decode_tiff(data_of(bytes), std::size_t(bytes.size()));
    case FIF_PNG: return decode_png_grey_with_transparent_grey(data_of(bytes), std::size_t(bytes.size()));
    case FIF_PBM: return decode_plain_pbm(data_of(bytes), std::size_t(bytes.size()));
    case FIF_SGI: return decode_stored_sgi(data_of(bytes), std::size_t(bytes.size()));
    default: return {};
    }
}

// The pixels as decoded, rows bottom-up: TIFFs and the kinds FreeImage gets wrong by their
// format's own library, everything else by FreeImage. Null when they can't be, and why in
// `why_not`; what the decoder said of a picture it could read only in part goes into `warnings`.
freeimage_bitmap decode_pixels(FIMEMORY* memory, FREE_IMAGE_FORMAT fif, const QByteArray& bytes, int decode_long_edge,
                               std::string& why_not, std::string& warnings) {
    own_decoding own = decode_by_own_library(fif, bytes);
    switch (own.result) {
    case own_decoding::outcome::decoded:
        warnings = std::move(own.warnings);
        return std::move(own.bitmap);
    case own_decoding::outcome::unsupported:
    case own_decoding::outcome::too_large: why_not = std::move(own.why); return nullptr;
    case own_decoding::outcome::failed: why_not = "the file does not decode as " + format_name(fif); return nullptr;
    case own_decoding::outcome::other_kind: break;
    }
    freeimage_messages_heard heard;  // not const: the handler adds to it
    freeimage_bitmap decoded = load_main_picture(fif, memory, data_of(bytes), std::size_t(bytes.size()),
                                                 decode_flags(fif, decode_long_edge));
    if (!decoded || !FreeImage_HasPixels(decoded.get())) {
        why_not = "the file does not decode as " + format_name(fif);
        return nullptr;
    }
    warnings = fif == FIF_JPEG ? jpeg_warnings(data_of(bytes), std::size_t(bytes.size()), heard.text()) : heard.text();
    return decoded;
}

// Whether the file stores grey, as its own header says (a PNG's colour type, a TIFF's colour
// model): FreeImage decodes grey with alpha into colour channels.
bool stored_as_grey(FREE_IMAGE_FORMAT fif, const QByteArray& bytes) {
    constexpr int png_colour_type_at = 25;  // in the header chunk, which follows the signature
    switch (fif) {
    case FIF_PNG:
        return bytes.size() > png_colour_type_at && (bytes[png_colour_type_at] == 0 || bytes[png_colour_type_at] == 4);
    case FIF_TIFF: return tiff_is_grey(data_of(bytes), std::size_t(bytes.size()));
    default: return false;
    }
}

// The profile in the file's own bytes (checked already) where FreeImage does not hand it over:
// as Debian builds it, it reads no PNG's iCCP chunk and no BMP's, and TIFFs are decoded by
// libtiff. Empty for every other format, and where the file holds none.
std::vector<unsigned char> own_profile(FREE_IMAGE_FORMAT fif, const checked_structure& file) {
    switch (fif) {
    case FIF_PNG: return png_icc_profile(file);
    case FIF_TIFF: return tiff_icc_profile(file.data(), file.size());
    case FIF_BMP: return bmp_icc_profile(file.data(), file.size());
    default: return {};
    }
}

struct chosen_profile {
    lcms_profile profile;
    std::vector<unsigned char> bytes;  // what the bitmap will carry
};

chosen_profile profile_from_bytes(std::vector<unsigned char> bytes) {
    chosen_profile chosen;
    chosen.profile = open_profile(bytes.data(), bytes.size());
    chosen.bytes = std::move(bytes);
    return chosen;
}

chosen_profile builtin_profile(lcms_profile profile) {
    chosen_profile chosen;
    chosen.bytes = profile_to_bytes(profile.get());
    chosen.profile = std::move(profile);
    return chosen;
}

// No embedded profile: the EXIF colour space decides; sRGB when it says nothing usable.
chosen_profile profile_from_exif(const std::string& path, const metadata_map& metadata) {
    std::string line = path + " has no embedded ICC profile. Trying EXIF... ";
    const auto colour_space = metadata.find("ColorSpace");
    const auto interop = metadata.find("InteropIndex");
    chosen_profile chosen;
    if (colour_space == metadata.end()) {
        log_line(stdout, line + "EXIF profile detection failed or not available. Assuming sRGB");
        chosen = builtin_profile(make_srgb_profile());
    } else if (colour_space->second == "Uncalibrated" && interop != metadata.end() &&
               interop->second.compare(0, 3, "R03") == 0) {
        log_line(stdout, line + "AdobeRGB profile detected");
        const QByteArray adobe = adobe_rgb_profile_bytes();
        if (adobe.isEmpty()) {
            log_line(stdout, "Couldn't load embedded AdobeRGB profile!");
            STK_ASSERT(false);  // the profile is compiled into this library
        }
        chosen = profile_from_bytes(std::vector<unsigned char>(adobe.begin(), adobe.end()));
    } else if (colour_space->second == "sRGB") {
        log_line(stdout, line + "sRGB profile detected");
        chosen = builtin_profile(make_srgb_profile());
    } else {
        log_line(stdout, line + "Can't figure out color profile via EXIF! Assuming sRGB");
        chosen = builtin_profile(make_srgb_profile());
    }
    STK_ASSERT(chosen.profile);
    return chosen;
}

// The file's own profile (`own`, read from its bytes) or, where that gave none, the one FreeImage
// attached; without either, the EXIF colour space decides.
chosen_profile choose_profile(FIBITMAP* decoded, std::vector<unsigned char> own, const std::string& path,
                              const metadata_source& metadata) {
    const FIICCPROFILE* icc = FreeImage_GetICCProfile(decoded);
    if (own.empty() && icc && icc->data && icc->size > 0) {
        const auto* data = static_cast<const unsigned char*>(icc->data);
        own.assign(data, data + icc->size);
    }
    if (own.empty())
        return profile_from_exif(path, metadata());

    chosen_profile chosen = profile_from_bytes(std::move(own));
    log_line(stdout, path + " has embedded ICC profile. Description: " +
               monitor_profile_helper::get_profile_description(chosen.profile.get()).toStdString());
    if (chosen.profile)
        return chosen;
    // Bytes that are no profile would be written into every exported file; drop them.
    log_line(stderr, path + ": the embedded ICC profile can't be read; it is replaced.");
    return profile_from_exif(path, metadata());
}

// Visits every pixel of a 32-bit or RGBA16 bitmap with its channels, their maximum, and where
// red and blue sit (bytes blue, green, red, alpha; or words red, green, blue, alpha).
template <typename Visit>
void for_each_four_channel_pixel(FIBITMAP* dib, Visit visit) {
    const unsigned width = FreeImage_GetWidth(dib);
    const unsigned height = FreeImage_GetHeight(dib);
    const bool deep = FreeImage_GetImageType(dib) == FIT_RGBA16;
    for (unsigned y = 0; y < height; ++y) {
        BYTE* line = FreeImage_GetScanLine(dib, static_cast<int>(y));
        for (unsigned x = 0; x < width; ++x) {
            if (deep)
                visit(reinterpret_cast<WORD*>(line) + 4 * x, 65535u, 0, 2);
            else
                visit(line + 4 * x, 255u, FI_RGBA_RED, FI_RGBA_BLUE);
        }
    }
}

// CMYK ink without a profile: the plain complement, as FreeImage itself converts it.
void naive_cmyk_to_rgb(FIBITMAP* dib) {
    for_each_four_channel_pixel(dib, [](auto* px, unsigned max, int red, int blue) {
        using channel = std::remove_reference_t<decltype(*px)>;
        const unsigned c = px[0], m = px[1], y = px[2], k = px[3];
        px[red] = static_cast<channel>((max - c) * (max - k) / max);
        px[1] = static_cast<channel>((max - m) * (max - k) / max);
        px[blue] = static_cast<channel>((max - y) * (max - k) / max);
        px[3] = static_cast<channel>(max);
    });
}

// Converts the laid-out pixels from `chosen` to sRGB in place with an input format of their own.
bool convert_to_srgb(FIBITMAP* dib, const chosen_profile& chosen, cmsUInt32Number input_type) {
    const lcms_profile srgb = make_srgb_profile();
    const cmsUInt32Number output_type = lcms_pixel_type(dib);
    const lcms_transform transform(
        cmsCreateTransform(chosen.profile.get(), input_type, srgb.get(), output_type, INTENT_PERCEPTUAL, 0));
    if (!transform)
        return false;
    transform_in_place(dib, transform.get());
    return true;
}

// Grey values read from the first of four channels (blue, or 16-bit red; all three are equal).
cmsUInt32Number grey_in_four_channels(bool deep) {
    return COLORSPACE_SH(PT_GRAY) | CHANNELS_SH(1) | EXTRA_SH(3) | BYTES_SH(deep ? 2 : 1);
}

// Only RGB profiles describe the pixels from here on: CMYK ink and grey profiles are applied
// now, into sRGB; a profile of any other colour space is set aside.
void bring_to_rgb_profile(FIBITMAP* dib, chosen_profile& chosen, bool cmyk_pixels, bool grey_pixels,
                          const std::string& path) {
    const bool deep = FreeImage_GetImageType(dib) == FIT_RGBA16;
    const cmsColorSpaceSignature space = cmsGetColorSpace(chosen.profile.get());
    if (cmyk_pixels) {
        if (space == cmsSigCmykData && convert_to_srgb(dib, chosen, deep ? TYPE_CMYK_16 : TYPE_CMYK_8)) {
            make_opaque(dib);  // the fourth channel still holds K
            log_line(stdout, path + ": CMYK converted to sRGB with its profile");
        } else {
            naive_cmyk_to_rgb(dib);
            log_line(stdout, path + ": CMYK without a CMYK profile converted to RGB; assuming sRGB");
        }
        FreeImage_GetICCProfile(dib)->flags &= ~FIICC_COLOR_IS_CMYK;
        chosen = builtin_profile(make_srgb_profile());
        return;
    }
    if (space == cmsSigRgbData)
        return;
    if (space == cmsSigGrayData && grey_pixels && convert_to_srgb(dib, chosen, grey_in_four_channels(deep))) {
        log_line(stdout, path + ": grey profile applied, now sRGB");
        chosen = builtin_profile(make_srgb_profile());
        return;
    }
    log_line(stderr, path + ": the ICC profile does not fit the pixels' colour model; assuming sRGB");
    chosen = builtin_profile(make_srgb_profile());
}

bool has_grey_pixels(FIBITMAP* dib) {
    if (FreeImage_GetImageType(dib) != FIT_BITMAP)
        return !has_deep_channels(dib) || FreeImage_GetImageType(dib) == FIT_UINT16;
    // Only a palette's pixels are grey by their colour type, and FreeImage finds a 32-bit bitmap's
    // by a look at every pixel's alpha.
    if (FreeImage_GetBPP(dib) > 8)
        return false;
    const FREE_IMAGE_COLOR_TYPE colour = FreeImage_GetColorType(dib);
    return colour == FIC_MINISBLACK || colour == FIC_MINISWHITE;
}

// 32-bit BGRA, or RGBA16 where the file has more than 8 bits a channel (reduced later, after
// the colour conversions have run at full precision).
freeimage_bitmap lay_out(freeimage_bitmap decoded) {
    FIBITMAP* dib = decoded.get();
    if (FreeImage_GetImageType(dib) == FIT_BITMAP && FreeImage_GetBPP(dib) == 32)
        return decoded;
    if (FreeImage_GetImageType(dib) == FIT_RGBA16)
        return decoded;
    freeimage_bitmap laid_out = has_deep_channels(dib) ? to_rgba16(dib) : to_bgra8(dib);
    copy_icc_profile(dib, laid_out.get());
    return laid_out;
}

}  // namespace

// Profiles whose connection space is not lit by D50 are taken out of the pixels: they are
// converted to the fallback profile, which the image then carries.
void image_freeimage::convert_from_non_d50_profile() {
    const std::string line = "Profile does NOT have a D50 illuminant. ";
    lcms_profile target;
    switch (non_d50_profile_fallback) {
    case 0:
        log_line(stdout, line + "Converting to sRGB.");
        target = make_srgb_profile();
        break;
    case 1:
        log_line(stdout, line + "Converting to AdobeRGB.");
        target = load_adobe_rgb_profile();
        break;
    default:
        log_line(stdout, line);
        log_line(stderr, "Unknown fallback profile selected. Fallback to sRGB!!!");
        target = make_srgb_profile();
        break;
    }
    if (!target)
        return;
    create_transform(icc_profile_.get(), target.get(), 0);
    if (!icc_profile_transform_)
        return;  // the pixels keep their own profile: relabelling them would change their colours
    transform_in_place(bitmap_.get(), icc_profile_transform_.get());
    icc_profile_ = std::move(target);
    const std::vector<unsigned char> target_bytes = profile_to_bytes(icc_profile_.get());
    attach_icc_bytes(target_bytes.data(), static_cast<long>(target_bytes.size()));
}

bool image_freeimage::refuse_load(const QString& path, const std::string& why) {
    log_line(stderr, "Can't load " + path.toStdString() + ": " + why);
    load_failure_ = QString::fromStdString(why);
    return false;
}

bool image_freeimage::load(const QString& path, const metadata_map& metadata, load_depth depth) {
    return load(path, metadata_source([&metadata]() -> const metadata_map& { return metadata; }), depth);
}

bool image_freeimage::load(const QString& path, const metadata_source& metadata, load_depth depth,
                           int decode_long_edge) {
    release();
    QString why;
    std::optional<QByteArray> read = read_regular_file(path, largest_whole_file, &why);
    if (!read)
        return refuse_load(path, why.toStdString());
    return load_contents(std::move(*read), path, metadata, depth, decode_long_edge);
}

bool image_freeimage::load_contents(QByteArray bytes, const QString& path, const metadata_source& metadata,
                                    load_depth depth, int decode_long_edge, const checked_structure* checked) {
    release();
    const std::string p = path.toStdString();
    if (bytes.isEmpty())
        return refuse_load(path, "the file is empty");

    freeimage_bitmap decoded;
    decoded_orientation orientation;
    std::string decoder_warnings;
    std::vector<unsigned char> profile_in_file;
    bool grey_in_file = false;
    {
        // The decoders only read the memory they are given: constData, so that bytes the caller
        // shares are not copied.
        freeimage_memory memory(FreeImage_OpenMemory(reinterpret_cast<BYTE*>(const_cast<char*>(bytes.constData())),
                                                     static_cast<DWORD>(bytes.size())));
        // The caller's check of these very bytes is taken as it is, and the format it checked them as.
        const bool given = checked && checked->is_of(data_of(bytes), std::size_t(bytes.size()));
        const FREE_IMAGE_FORMAT fif =
            given && checked->format() != FIF_UNKNOWN ? checked->format() : format_of(memory.get(), path);
        if (fif == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(fif))
            return refuse_load(path, "not an image format that can be read");
        if (!format_taken(fif))
            return refuse_load(path, format_not_taken(fif));
        // Checked here unless the caller checked these very bytes; camera files by their sensor's
        // size, the rest of them is LibRaw's to read by its own rules.
        const checked_structure structure =
            given ? *checked : checked_structure(data_of(bytes), std::size_t(bytes.size()), fif);
        if (!structure.sound())
            return refuse_load(path, structure.damage());
        if (fif == raw_format())
            if (const std::string damage = camera_raw_damage(data_of(bytes), std::size_t(bytes.size())); !damage.empty())
                return refuse_load(path, damage);
        if (const std::string kind = kind_not_supported(fif, data_of(bytes), std::size_t(bytes.size())); !kind.empty())
            return refuse_load(path, kind);
        std::string why_not;
        decoded = decode_pixels(memory.get(), fif, bytes, decode_long_edge, why_not, decoder_warnings);
        if (!decoded)
            return refuse_load(path, why_not);
        grey_in_file = stored_as_grey(fif, bytes);
        profile_in_file = own_profile(fif, structure);
        // Our RAW format decodes upright (see plugin_raw.h); every other decoder leaves the
        // pixels as stored. FreeImage keeps no TIFF or PNG orientation: the bytes are read here.
        if (fif == raw_format())
            orientation.applied = true;
        else
            orientation.exif_value = exif_orientation_in_file(data_of(bytes), std::size_t(bytes.size()));
    }
    bytes.clear();
    FreeImage_FlipVertical(decoded.get());

    const bool cmyk_pixels = is_cmyk(decoded.get());
    const bool grey_pixels = grey_in_file || has_grey_pixels(decoded.get());
    chosen_profile chosen = choose_profile(decoded.get(), std::move(profile_in_file), p, metadata);

    bitmap_ = lay_out(std::move(decoded));
    if (!bitmap_)
        return refuse_load(path, "its pixels can't be converted");
    // An alpha 0 everywhere is a channel the writer left unused, not a picture that shows nothing
    // (web browsers show such BMPs opaque); the check ends at the first pixel with any alpha. A
    // CMYK picture's fourth channel is its black.
    if (!cmyk_pixels && alpha_zero_everywhere(bitmap_.get()))
        make_opaque(bitmap_.get());
    bring_to_rgb_profile(bitmap_.get(), chosen, cmyk_pixels, grey_pixels, p);

    icc_profile_ = std::move(chosen.profile);
    attach_icc_bytes(chosen.bytes.data(), static_cast<long>(chosen.bytes.size()));

    if (!ignore_non_d50_profile && icc_profile_ && !profile_is_d50())
        convert_from_non_d50_profile();

    if (depth == load_depth::bgra8 && has_deep_channels(bitmap_.get())) {
        freeimage_bitmap reduced = to_bgra8(bitmap_.get());
        if (!reduced) {
            release();
            return refuse_load(path, "its pixels can't be converted");
        }
        copy_icc_profile(bitmap_.get(), reduced.get());
        bitmap_ = std::move(reduced);
    }

    rebuild_transforms();
    decoded_orientation_ = orientation;
    decoder_warnings_ = std::move(decoder_warnings);
    return true;
}

}  // namespace qv
