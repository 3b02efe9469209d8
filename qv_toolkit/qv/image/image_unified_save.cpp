// image_unified::save for the five storages: the pixels encoded by the storage, then the
// metadata written into the new file by ExifTool, the file written whole.
#include <qv/image/image_unified.h>

#include <qv/image/exiftool.h>
#include <qv/image/exiftool_tags.h>
#include <qv/image/log_line.h>
#include <qv/image/qimage_encoding.h>
#include <qv/image/whole_file_qt.h>

#include <stk/text.h>
#include <stk/whole_file.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <optional>

namespace qv {

namespace {

// The storages that encode through Qt hand over the file's bytes (none when they can't be
// encoded); the FreeImage storage writes into the file as it encodes, so no copy of a large
// picture is held.
bool write_encoded_bytes(stk::whole_file& file, const QByteArray& bytes) {
    return !bytes.isEmpty() && file.write(bytes_of(bytes));
}

template <int N>
bool write_pixels(stk::whole_file& file, const image_simple<N, unsigned char>& plain, const QString& path,
                  const std::string& format, int quality) {
    return write_encoded_bytes(file, plain.encoded(path, format, quality));
}

bool write_pixels(stk::whole_file& file, const image_freeimage& storage, const QString& path, const std::string&,
                  int quality) {
    return storage.write_encoded(file, path, quality);
}

bool write_pixels(stk::whole_file& file, const image_crossbreed& storage, const QString& path,
                  const std::string& format, int quality) {
    return write_encoded_bytes(file, encoded_qimage(static_cast<const QImage&>(storage), path, format, quality));
}

bool save_failed(const QString& path, const std::string& why) {
    log_line(stderr, "Can't save " + path.toStdString() + ": " + why);
    return false;
}

// The file takes the target's place only once it is complete: the pixels go into a temporary
// file beside it, ExifTool writes the tags into that file, and only then is it renamed over the
// target. A save that fails anywhere leaves what stood at the target as it was.
template <typename Storage>
bool write_whole_image(const Storage& storage, const QString& path, const std::string& format, int quality,
                       const metadata_map* tags) {
    stk::whole_file file(native_path(path));
    if (!write_pixels(file, storage, path, format, quality))
        return save_failed(path, file.ok() ? "the pixels can't be encoded for this file name" : file.error());
    if (!file.close())
        return save_failed(path, file.error());
    if (tags) {
        const std::shared_ptr<exiftool> bridge = exiftool::instance();
        const QString written = QFile::decodeName(QByteArray::fromStdString(file.temporary_path()));
        if (!bridge->write_exif_data(written, bridge->remove_nonwriteable_tags(*tags, false)))
            return save_failed(path, "Exiftool could not write the tags");
    }
    if (!file.commit())
        return save_failed(path, file.error());
    return true;
}

}  // namespace

template <typename Impl>
bool image_unified<Impl>::save(const QString& path, std::string format, int quality, bool,
                               bool copy_metadata, bool reset_orientation, bool skip_metadata) const {
    const int width = storage().width();
    const int height = storage().height();
    if (width < 1 && height < 1)
        return false;

    std::optional<metadata_map> tags;
    const QString suffix = QFileInfo(path).suffix();
    if (!skip_metadata) {
        if (!exiftool_data::can_write_extension(suffix.toStdString())) {
            log_line(stdout, path.toStdString() + ": Exiftool can't write metadata into ." + suffix.toStdString() +
                                 " files; written without.");
        } else {
            tags = copy_metadata ? metadata : metadata_map();
            if (reset_orientation) {
                tags->erase("Orientation");
                (*tags)["Orientation#"] = "1";
            }
            (*tags)["ExifImageWidth"] = int_to_string(width);
            (*tags)["ExifImageHeight"] = int_to_string(height);
        }
    }
    const bool written = write_whole_image(storage(), path, format, quality, tags ? &*tags : nullptr);
    // ExifTool writes in place and leaves no backup; one left by anything else goes too.
    QFile::remove(path + QStringLiteral("_original"));
    return written;
}

template bool image_unified<image_simple<1, unsigned char>>::save(const QString&, std::string, int, bool, bool, bool,
                                                                  bool) const;
template bool image_unified<image_simple<3, unsigned char>>::save(const QString&, std::string, int, bool, bool, bool,
                                                                  bool) const;
template bool image_unified<image_simple<4, unsigned char>>::save(const QString&, std::string, int, bool, bool, bool,
                                                                  bool) const;
template bool image_unified<image_freeimage>::save(const QString&, std::string, int, bool, bool, bool, bool) const;
template bool image_unified<image_crossbreed>::save(const QString&, std::string, int, bool, bool, bool, bool) const;

}  // namespace qv
