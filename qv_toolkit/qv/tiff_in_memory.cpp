#include <qv/tiff_in_memory.h>

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

namespace qv {

namespace {

// The bytes libtiff reads, as a file.
struct memory_file {
    const unsigned char* bytes;
    toff_t size;
    toff_t position;
};

memory_file& file_of(thandle_t handle) {
    return *static_cast<memory_file*>(handle);
}

tmsize_t read_bytes(thandle_t handle, void* buffer, tmsize_t count) {
    memory_file& file = file_of(handle);
    if (count <= 0 || file.position >= file.size)
        return 0;
    const toff_t n = std::min(toff_t(count), file.size - file.position);
    std::memcpy(buffer, file.bytes + file.position, std::size_t(n));
    file.position += n;
    return tmsize_t(n);
}

tmsize_t write_nothing(thandle_t, void*, tmsize_t) {
    return 0;
}

// A move back arrives as a huge unsigned offset; the sum wraps to the right place.
toff_t seek_to(thandle_t handle, toff_t offset, int whence) {
    memory_file& file = file_of(handle);
    const toff_t base = whence == SEEK_CUR ? file.position : whence == SEEK_END ? file.size : 0;
    file.position = base + offset;
    return file.position;
}

int close_nothing(thandle_t) {
    return 0;
}

toff_t size_of(thandle_t handle) {
    return file_of(handle).size;
}

// The bytes are in memory already: libtiff may read its tags from them directly.
int map_bytes(thandle_t handle, void** base, toff_t* size) {
    memory_file& file = file_of(handle);
    *base = const_cast<unsigned char*>(file.bytes);
    *size = file.size;
    return 1;
}

void unmap_nothing(thandle_t, void*, toff_t) {}

int say_nothing(TIFF*, void*, const char*, const char*, va_list) {
    return 1;  // handled: libtiff's (and so FreeImage's) own handler stays silent
}

struct tiff_closer {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
struct options_freer {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};
using tiff_handle = std::unique_ptr<TIFF, tiff_closer>;

tiff_handle open_quietly(memory_file& file) {
    const std::unique_ptr<TIFFOpenOptions, options_freer> options(TIFFOpenOptionsAlloc());
    if (!options)
        return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), say_nothing, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), say_nothing, nullptr);
    return tiff_handle(TIFFClientOpenExt("photograph", "r", &file, read_bytes, write_nothing, seek_to, close_nothing,
                                         size_of, map_bytes, unmap_nothing, options.get()));
}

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
    memory_file file{bytes, toff_t(size), 0};
    const tiff_handle tif = open_quietly(file);
    std::uint32_t length = 0;
    const unsigned char* profile = nullptr;
    if (!tif || !TIFFGetField(tif.get(), TIFFTAG_ICCPROFILE, &length, &profile) || !profile)
        return {};
    return std::vector<unsigned char>(profile, profile + length);
}

std::string tiff_picture_kind(const unsigned char* bytes, std::size_t size) {
    memory_file file{bytes, toff_t(size), 0};
    const tiff_handle tif = open_quietly(file);
    if (!tif)
        return {};
    std::uint16_t samples = 1, bits = 1, format = SAMPLEFORMAT_UINT, extra_count = 0;
    std::uint16_t* extra_kinds = nullptr;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_EXTRASAMPLES, &extra_count, &extra_kinds);
    const int extras = extra_kinds ? std::min<int>(extra_count, samples) : 0;
    const bool alpha = extras > 0 && std::any_of(extra_kinds, extra_kinds + extras, [](std::uint16_t kind) {
                           return kind == EXTRASAMPLE_ASSOCALPHA || kind == EXTRASAMPLE_UNASSALPHA;
                       });

    std::string kind = colour_model(tif.get(), samples - extras);
    if (alpha)
        kind += " with an alpha channel";
    if (extras > (alpha ? 1 : 0))
        kind += std::string(alpha ? " and " : " with ") + plural(extras - (alpha ? 1 : 0), "extra channel", "extra channels");
    kind += format == SAMPLEFORMAT_IEEEFP ? " in floating point at " : " at ";
    return kind + plural(bits, "bit", "bits") + " a channel";
}

}  // namespace qv
