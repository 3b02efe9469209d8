#include <qv/stored_pixel_size.h>

#include <qv/file_structure.h>
#include <qv/freeimage_handles.h>
#include <qv/freeimage_parts_load.h>
#include <qv/freeimage_setup.h>
#include <qv/image_freeimage.h>
#include <qv/regular_file.h>

namespace qv {

std::optional<QSize> stored_pixel_size(const QString& path) {
    // Read whole, not mapped: another program may cut the file short while it is looked at.
    const std::optional<QByteArray> bytes = read_regular_file(path);
    if (!bytes)
        return std::nullopt;
    return stored_pixel_size(*bytes, path);
}

std::optional<QSize> stored_pixel_size(const QByteArray& bytes, const QString& path) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const std::size_t size = std::size_t(bytes.size());
    // The header's size is believed only of a sound file (file_structure.h): a damaged one is left
    // to the load, which says why. Camera files are read by LibRaw's own rules.
    const FREE_IMAGE_FORMAT camera = raw_format_by_name(path);
    if (camera == FIF_UNKNOWN && !structure_damage(data, size).empty())
        return std::nullopt;
    image_freeimage::init();
    // The decoders only read the memory they are given.
    const freeimage_memory memory(FreeImage_OpenMemory(const_cast<BYTE*>(data), DWORD(size)));
    // As the load finds the format: camera files by their suffix first, then by their contents.
    FREE_IMAGE_FORMAT fif = camera;
    if (fif != FIF_UNKNOWN && !FreeImage_ValidateFromMemory(fif, memory.get()))
        fif = FIF_UNKNOWN;
    if (fif == FIF_UNKNOWN)
        fif = FreeImage_GetFileTypeFromMemory(memory.get(), 0);
    if (fif == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(fif) || !FreeImage_FIFSupportsNoPixels(fif))
        return std::nullopt;
    const freeimage_bitmap header = load_main_picture(fif, memory.get(), data, size, FIF_LOAD_NOPIXELS);
    if (!header)
        return std::nullopt;
    const QSize stored(int(FreeImage_GetWidth(header.get())), int(FreeImage_GetHeight(header.get())));
    if (stored.width() < 1 || stored.height() < 1)
        return std::nullopt;
    return stored;
}

}  // namespace qv
