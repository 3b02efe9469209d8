/*
 * Picks the FreeImage format of a picture held in memory and tells whether the program accepts it.
 * There are three tries, in order. The camera RAW format guessed from the path is used only if
 * FreeImage confirms it against the bytes. Otherwise the format is sniffed from the contents.
 * Last, the format is taken from the file name, but only if FreeImage can read it. format_taken
 * and format_not_taken judge the result and phrase a refusal.
 */
#include <qv/image_format.h>

#include <qv/freeimage_handles.h>
#include <qv/freeimage_setup.h>
#include <qv/image_freeimage.h>

namespace qv {

FREE_IMAGE_FORMAT format_of(FIMEMORY* memory, const QString& path) {
    // RAW goes first because a camera file's bytes may pass for another format, such as TIFF, when
    // sniffed by contents.
    const FREE_IMAGE_FORMAT raw = raw_format_by_name(path);
    if (raw != FIF_UNKNOWN && FreeImage_ValidateFromMemory(raw, memory))
        return raw;
    const FREE_IMAGE_FORMAT by_contents = FreeImage_GetFileTypeFromMemory(memory, 0);
    if (by_contents != FIF_UNKNOWN)
        return by_contents;
    // The last resort trusts the name only for formats FreeImage can read; any other format
    // becomes FIF_UNKNOWN.
    const FREE_IMAGE_FORMAT by_name = FreeImage_GetFIFFromFilename(path.toUtf8().constData());
    return by_name != FIF_UNKNOWN && FreeImage_FIFSupportsReading(by_name) ? by_name : FIF_UNKNOWN;
}

FREE_IMAGE_FORMAT format_of(const unsigned char* data, std::size_t size, const QString& path) {
    // FreeImage is initialised before any of its calls, so this entry works when called first.
    image_freeimage::init();
    // The validators only read the memory they are given.
    const freeimage_memory memory(FreeImage_OpenMemory(const_cast<BYTE*>(data), static_cast<DWORD>(size)));
    return format_of(memory.get(), path);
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
    case FIF_PPMRAW: return true;
    // Any other format counts only if it is the RAW format; FIF_UNKNOWN is refused even if
    // raw_format() is unknown too.
    default: return fif != FIF_UNKNOWN && fif == raw_format();
    }
}

std::string format_not_taken(FREE_IMAGE_FORMAT fif) {
    // FreeImage_GetFormatFromFIF may return null for an unknown format, and the text falls back to
    // a generic wording.
    const char* name = FreeImage_GetFormatFromFIF(fif);
    return "it is a " + std::string(name ? name : "picture of unknown format") +
           " picture, a format that is not taken (photographs are taken as JPEG, PNG, TIFF, WebP, BMP, Photoshop, "
           "PBM, PGM, PPM and camera RAW files)";
}

}  // namespace qv
