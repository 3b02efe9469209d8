#include <qv/stored_pixel_size.h>

#include <qv/file_structure.h>
#include <qv/freeimage_handles.h>
#include <qv/freeimage_setup.h>
#include <qv/image_freeimage.h>
#include <qv/regular_file.h>

#include <QBuffer>

#include <cstdio>

namespace qv {

namespace {

// FreeImage reads the header through these from the opened file or the bytes.
QIODevice& file_of(fi_handle handle) {
    return *static_cast<QIODevice*>(handle);
}

unsigned DLL_CALLCONV read_from_file(void* buffer, unsigned size, unsigned count, fi_handle handle) {
    if (size == 0)
        return 0;
    const qint64 got = file_of(handle).read(static_cast<char*>(buffer), qint64(size) * count);
    return got <= 0 ? 0 : unsigned(got / size);
}

int DLL_CALLCONV seek_in_file(fi_handle handle, long offset, int origin) {
    QIODevice& file = file_of(handle);
    const qint64 base = origin == SEEK_CUR ? file.pos() : origin == SEEK_END ? file.size() : 0;
    return base + offset >= 0 && file.seek(base + offset) ? 0 : -1;
}

long DLL_CALLCONV tell_in_file(fi_handle handle) {
    return long(file_of(handle).pos());
}

// The size stored in the header `file` holds, at its start; `path` names it.
std::optional<QSize> stored_pixel_size_in(QIODevice& file, const QString& path) {
    image_freeimage::init();
    FreeImageIO io{read_from_file, nullptr, seek_in_file, tell_in_file};
    fi_handle handle = &file;
    // As the load finds the format: camera files by their suffix first, then by their contents.
    FREE_IMAGE_FORMAT fif = raw_format_by_name(path);
    if (fif != FIF_UNKNOWN && !FreeImage_ValidateFromHandle(fif, &io, handle))
        fif = FIF_UNKNOWN;
    if (fif == FIF_UNKNOWN)
        fif = FreeImage_GetFileTypeFromHandle(&io, handle, 0);
    if (fif == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(fif) || !FreeImage_FIFSupportsNoPixels(fif) || !file.seek(0))
        return std::nullopt;
    const freeimage_bitmap header(FreeImage_LoadFromHandle(fif, &io, handle, FIF_LOAD_NOPIXELS));
    if (!header)
        return std::nullopt;
    const QSize size(int(FreeImage_GetWidth(header.get())), int(FreeImage_GetHeight(header.get())));
    if (size.width() < 1 || size.height() < 1)
        return std::nullopt;
    return size;
}

// Whether the header's size can be believed: a damaged file (file_structure.h) is left to the
// load, which says why. Camera files are read by LibRaw's own rules.
bool sound_structure(const unsigned char* data, std::size_t size, const QString& path) {
    return raw_format_by_name(path) != FIF_UNKNOWN || structure_damage(data, size).empty();
}

}  // namespace

std::optional<QSize> stored_pixel_size(const QString& path) {
    // Read whole, not mapped: another program may cut the file short while it is looked at.
    const std::optional<QByteArray> bytes = read_regular_file(path);
    if (!bytes)
        return std::nullopt;
    return stored_pixel_size(*bytes, path);
}

std::optional<QSize> stored_pixel_size(const QByteArray& bytes, const QString& path) {
    if (!sound_structure(reinterpret_cast<const unsigned char*>(bytes.constData()), std::size_t(bytes.size()), path))
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    return stored_pixel_size_in(buffer, path);
}

}  // namespace qv
