/*
 * Tells which FreeImage format a picture's bytes are, and whether that format is decoded. The
 * FIMEMORY overloads do the telling; the byte overloads wrap the bytes in a memory stream first,
 * and format_of keeps only the format. format_taken lists the decoded formats, and
 * format_not_taken words the refusal for any other.
 */
#include <qv/image/formats/image_format.h>

#include <qv/image/freeimage_handles.h>
#include <qv/image/freeimage_setup.h>
#include <qv/image/image_freeimage.h>

namespace qv {

namespace {

// Camera files by their suffix, validated by LibRaw, or any format by FreeImage's look at the
// contents; FIF_UNKNOWN when neither takes them.
FREE_IMAGE_FORMAT format_by_contents(FIMEMORY* memory, const QString& path) {
    // The suffix is tried before the contents, but it counts only when LibRaw validates the bytes;
    // otherwise FreeImage's guess from the contents decides.
    const FREE_IMAGE_FORMAT raw = raw_format_by_name(path);
    if (raw != FIF_UNKNOWN && FreeImage_ValidateFromMemory(raw, memory))
        return raw;
    return FreeImage_GetFileTypeFromMemory(memory, 0);
}

freeimage_memory memory_over(const unsigned char* data, std::size_t size) {
    image_freeimage::init();  // our camera format registered
    // The validators only read the memory they are given.
    return freeimage_memory(FreeImage_OpenMemory(const_cast<BYTE*>(data), static_cast<DWORD>(size)));
}

}  // namespace

told_format format_told(FIMEMORY* memory, const QString& path) {
    const FREE_IMAGE_FORMAT by_contents = format_by_contents(memory, path);
    if (by_contents != FIF_UNKNOWN)
        return {by_contents, true};
    // A name is trusted only for a format FreeImage can read: unreadable bytes named x.jpg give
    // FIF_JPEG with by_contents false.
    const FREE_IMAGE_FORMAT by_name = FreeImage_GetFIFFromFilename(path.toUtf8().constData());
    return {by_name != FIF_UNKNOWN && FreeImage_FIFSupportsReading(by_name) ? by_name : FIF_UNKNOWN, false};
}

told_format format_told(const unsigned char* data, std::size_t size, const QString& path) {
    const freeimage_memory memory = memory_over(data, size);
    // If the memory stream can't be opened, the result is the default: FIF_UNKNOWN, not by
    // contents.
    return memory ? format_told(memory.get(), path) : told_format{};
}

FREE_IMAGE_FORMAT format_of(FIMEMORY* memory, const QString& path) {
    return format_told(memory, path).fif;
}

FREE_IMAGE_FORMAT format_of(const unsigned char* data, std::size_t size, const QString& path) {
    return format_told(data, size, path).fif;
}

bool format_taken(FREE_IMAGE_FORMAT fif) {
    switch (fif) {
    case FIF_JPEG:
    case FIF_PNG:
    case FIF_TIFF:
    case FIF_WEBP:
    case FIF_BMP:
    case FIF_PSD:
    case FIF_PBM:
    case FIF_PBMRAW:
    case FIF_PGM:
    case FIF_PGMRAW:
    case FIF_PPM:
    case FIF_PPMRAW:
    case FIF_GIF:
    case FIF_TARGA:
    case FIF_PCX:
    case FIF_ICO:
    case FIF_SGI:
    case FIF_RAS:
    case FIF_XPM:
    case FIF_XBM:
    case FIF_WBMP:
    case FIF_IFF:
    case FIF_KOALA:
    case FIF_PCD:
    case FIF_CUT:
    case FIF_DDS:
    case FIF_HDR:
    case FIF_PFM:
    case FIF_EXR:
    case FIF_J2K:
    case FIF_JP2:
    case FIF_MNG:
    case FIF_JNG: return true;
    // The camera format is taken only when it matches raw_format(); the FIF_UNKNOWN guard keeps an
    // unknown format from counting even where raw_format() gives FIF_UNKNOWN.
    default: return fif != FIF_UNKNOWN && fif == raw_format();
    }
}

std::string format_not_taken(FREE_IMAGE_FORMAT fif) {
    // FreeImage may have no name for the format, and then a generic phrase stands in.
    const char* name = FreeImage_GetFormatFromFIF(fif);
    // Only JPEG XR gets this extra reason, placed ahead of the list inside the parentheses.
    const std::string why = fif == FIF_JXR ? "FreeImage as built here decodes none; " : "";
    return "it is a " + std::string(name ? name : "picture of unknown format") +
           " picture, a format that is not taken (" + why + "photographs are taken as JPEG, PNG, TIFF, WebP, BMP, Photoshop, "
           "PBM, PGM, PPM, GIF, Targa, PCX, ICO, SGI, Sun raster, XPM, XBM, WBMP, IFF, KOALA, Photo CD, Dr. Halo CUT, "
           "DDS, Radiance HDR, PFM, OpenEXR, JPEG 2000, MNG, JNG and camera RAW files)";
}

}  // namespace qv
