// image_unified::save for the five storages: the pixels through the storage's writer, then the
// metadata written into the new file in place by ExifTool.
#include <qv/image_unified.h>

#include <qv/exiftool.h>
#include <qv/exiftool_tags.h>
#include <qv/log_line.h>

#include <stk/text.h>

#include <QFile>
#include <QImage>

namespace qv {

namespace {

// An empty format becomes nullptr, which lets QImage::save choose the format from the file's
// suffix.
const char* qt_format(const std::string& format) {
    return format.empty() ? nullptr : format.c_str();
}

// The writer overloads give each storage its own save call. Those that have no use for the format
// or the flag drop them.
template <int N>
bool write_pixels(const image_simple<N, unsigned char>& plain, const QString& path, const std::string& format,
                  int quality, bool unused) {
    return plain.save(path, format, quality, unused, plain.width(), plain.height());
}

bool write_pixels(const image_freeimage& storage, const QString& path, const std::string&, int quality, bool) {
    return storage.save(path, quality);
}

bool write_pixels(const image_crossbreed& storage, const QString& path, const std::string& format, int quality,
                  bool) {
    // The cast reaches the QImage base so that QImage's own save runs.
    return static_cast<const QImage&>(storage).save(path, qt_format(format), quality);
}

}  // namespace

// The pixels are written first. Metadata is written into the new file only after they succeed, and
// only if skip_metadata is false. If the extension can't take metadata, the save still counts as a
// success, because metadata_written stays true.
template <typename Impl>
bool image_unified<Impl>::save(const QString& path, std::string format, int quality, bool unused,
                               bool copy_metadata, bool reset_orientation, bool skip_metadata) const {
    const int width = storage().width();
    const int height = storage().height();
    if (width < 1 && height < 1)
        return false;

    const bool pixels_written = write_pixels(storage(), path, format, quality, unused);
    if (!pixels_written)
        log_line(stdout, "Could not write " + path.toStdString());

    bool metadata_written = true;
    const QString suffix = QFileInfo(path).suffix();
    if (pixels_written && !skip_metadata) {
        if (!exiftool_data::can_write_extension(suffix.toStdString())) {
            log_line(stdout, path.toStdString() + ": Exiftool can't write metadata into ." + suffix.toStdString() +
                                 " files; written without.");
        } else {
            // When copy_metadata is false, only the size tags below, plus a reset orientation, are
            // written.
            metadata_map tags = copy_metadata ? metadata : metadata_map();
            if (reset_orientation) {
                tags.erase("Orientation");
                // In ExifTool, a trailing '#' on a tag name means the value is numeric, so "1" is
                // written as the value itself rather than looked up as text.
                tags["Orientation#"] = "1";
            }
            // The size tags always come from the storage being saved, so they replace any copied
            // values that describe the source file.
            tags["ExifImageWidth"] = int_to_string(width);
            tags["ExifImageHeight"] = int_to_string(height);
            const std::shared_ptr<exiftool> bridge = exiftool::instance();
            // Tags that ExifTool can't write are filtered out first, so the write doesn't fail on
            // a read-only tag.
            metadata_written = bridge->write_exif_data(path, bridge->remove_nonwriteable_tags(tags, false));
        }
    }
    // ExifTool writes in place and leaves no backup; one left by anything else goes too.
    QFile::remove(path + QStringLiteral("_original"));
    // This is true only when both the pixels and the metadata, if attempted, were written.
    return pixels_written && metadata_written;
}

// There is one explicit instantiation for each of the five storages, because the member template
// is defined only in this file.
template bool image_unified<image_simple<1, unsigned char>>::save(const QString&, std::string, int, bool, bool, bool,
                                                                  bool) const;
template bool image_unified<image_simple<3, unsigned char>>::save(const QString&, std::string, int, bool, bool, bool,
                                                                  bool) const;
template bool image_unified<image_simple<4, unsigned char>>::save(const QString&, std::string, int, bool, bool, bool,
                                                                  bool) const;
template bool image_unified<image_freeimage>::save(const QString&, std::string, int, bool, bool, bool, bool) const;
template bool image_unified<image_crossbreed>::save(const QString&, std::string, int, bool, bool, bool, bool) const;

}  // namespace qv
