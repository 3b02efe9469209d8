#include <qv/image/stored_pixel_size.h>

#include <qv/image/formats/format_structure.h>
#include <qv/image/formats/image_format.h>
#include <qv/image/formats/kind_not_supported.h>
#include <qv/image/freeimage_handles.h>
#include <qv/image/freeimage_parts_load.h>
#include <qv/image/freeimage_setup.h>
#include <qv/image/image_freeimage.h>
#include <qv/image/regular_file.h>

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
    image_freeimage::init();
    // The decoders only read the memory they are given.
    const freeimage_memory memory(FreeImage_OpenMemory(const_cast<BYTE*>(data), DWORD(size)));
    // As the load tells the format. The header's size is believed only of a sound file of a kind
    // supported in a format that is taken (format_structure.h, kind_not_supported.h): anything
    // else is left to the load, which says why.
    const FREE_IMAGE_FORMAT fif = format_of(memory.get(), path);
    if (fif == FIF_UNKNOWN || !format_taken(fif) || !FreeImage_FIFSupportsNoPixels(fif) ||
        !format_damage(fif, data, size).empty() || !kind_not_supported(fif, data, size).empty())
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
