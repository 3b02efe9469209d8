#include <qv/stored_pixel_size.h>

#include <qv/freeimage_handles.h>
#include <qv/freeimage_setup.h>
#include <qv/image_freeimage.h>

#include <QFile>

namespace qv {

std::optional<QSize> stored_pixel_size(const QString& path) {
    image_freeimage::init();
    const QByteArray name = QFile::encodeName(path);
    // As the load finds the format: camera files by their suffix first, then by their contents.
    FREE_IMAGE_FORMAT fif = raw_format_by_name(path);
    if (fif != FIF_UNKNOWN && !FreeImage_Validate(fif, name.constData()))
        fif = FIF_UNKNOWN;
    if (fif == FIF_UNKNOWN)
        fif = FreeImage_GetFileType(name.constData(), 0);
    if (fif == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(fif) || !FreeImage_FIFSupportsNoPixels(fif))
        return std::nullopt;
    const freeimage_bitmap header(FreeImage_Load(fif, name.constData(), FIF_LOAD_NOPIXELS));
    if (!header)
        return std::nullopt;
    const QSize size(int(FreeImage_GetWidth(header.get())), int(FreeImage_GetHeight(header.get())));
    if (size.width() < 1 || size.height() < 1)
        return std::nullopt;
    return size;
}

}  // namespace qv
