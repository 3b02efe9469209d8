#include "export/image_export.h"

#include "export/compositing.h"
#include "export/file_writes.h"
#include "export/photo_names.h"
#include "export/translation.h"

#include <qv/image_unified.h>

#include <QFile>
#include <QFileInfo>

#include <cfenv>

namespace spin_export {

namespace {

using photo = qv::image_unified<qv::image_freeimage>;

constexpr int jpeg_quality = 85;

// Loads with metadata and profile, unturned, as 32-bit BGRA laid over white for JPEG output.
// Empty when the photograph can't be read; the reason is in `failure`.
photo load_for_export(const QString& path, const QString& suffix, QString& failure) {
    photo loaded(path, false, false, false);
    if (loaded && loaded.bytes_per_pixel() != 4)
        loaded.convert_to_32_bits();
    if (!loaded || loaded.bytes_per_pixel() != 4) {
        failure = translated("Can't read the photograph %1; it was left out.").arg(path);
        return photo();
    }
    if (suffix != QLatin1String("png"))
        composite_over_white(loaded.storage());
    return loaded;
}

// A new image of `size` made from `source`, with its profile and metadata.
photo scaled_copy(const photo& source, QSize size) {
    photo scaled = source.scaled_bilinear(size.width(), size.height());
    scaled.copy_impl_details(source);
    scaled.metadata = source.metadata;
    return scaled;
}

// An earlier export's file under the name goes before anything is read, so a photograph that
// can't be read or written never leaves an older picture in its place.
void remove_earlier(const QString& path) {
    if (QFile::exists(path))
        QFile::remove(path);
}

// Writes the pixels, then the metadata.
bool save_photo(const photo& image, const QString& path, QStringList& failures) {
    if (image.save(path, std::string(), jpeg_quality, false, true, false, false))
        return true;
    failures << translated("Can't write %1.").arg(path);
    return false;
}

bool copy_photo(const QString& source, const QString& target, QStringList& failures) {
    const QString failure = replace_with_copy(source, target);
    if (failure.isEmpty())
        return true;
    failures << failure;
    return false;
}

// Scaled branch: the preview and the full size of one photograph.
bool export_scaled(const image_export_inputs& in, const QString& source, grid_cell cell, QStringList& failures) {
    const QString preview_path = in.image_folder + preview_name(cell, in.suffix);
    const QString full_path = in.image_folder + full_size_name(cell, in.suffix);
    remove_earlier(preview_path);
    remove_earlier(full_path);
    QString failure;
    const photo loaded = load_for_export(source, in.suffix, failure);
    if (!loaded) {
        failures << failure;
        return false;
    }
    bool written = save_photo(scaled_copy(loaded, in.preview), preview_path, failures);
    if (in.full_is_photo_size) {
        // The full size is the photograph itself: its own file when it already is what the
        // suffix says, else the loaded image saved again at its size.
        const bool same_kind =
            QFileInfo(source).suffix() == in.suffix && contents_match_suffix(source, in.suffix);
        written = (same_kind ? copy_photo(source, full_path, failures) : save_photo(loaded, full_path, failures)) && written;
    } else {
        written = save_photo(scaled_copy(loaded, in.full), full_path, failures) && written;
    }
    return written;
}

// Copy branch: the photograph as it is under its preview name, or saved again when its
// contents are not of the suffix's format.
bool export_copied(const image_export_inputs& in, const QString& source, grid_cell cell, QStringList& failures) {
    const QString target = in.image_folder + preview_name(cell, in.suffix);
    remove_earlier(target);
    if (contents_match_suffix(source, in.suffix))
        return copy_photo(source, target, failures);
    QString failure;
    const photo loaded = load_for_export(source, in.suffix, failure);
    if (!loaded) {
        failures << failure;
        return false;
    }
    return save_photo(loaded, target, failures);
}

}  // namespace

bool scales_photographs(QSize entered_preview, QSize photo_size) {
    return entered_preview.width() < photo_size.width() || entered_preview.height() < photo_size.height();
}

QStringList photograph_targets(const image_export_inputs& in) {
    const bool scaled = scales_photographs(in.entered_preview, in.photo_size);
    QStringList targets;
    for (std::size_t i = 0; i < in.photos.size(); ++i) {
        const grid_cell cell = cell_of(int(i), in.columns, in.start_column, in.invert_rotation);
        targets << in.image_folder + preview_name(cell, in.suffix);
        if (scaled)
            targets << in.image_folder + full_size_name(cell, in.suffix);
    }
    return targets;
}

image_export_result export_photographs(const image_export_inputs& in, const std::function<void()>& progress) {
    image_export_result result;
    const bool scaled = scales_photographs(in.entered_preview, in.photo_size);
    for (std::size_t i = 0; i < in.photos.size(); ++i) {
        std::fesetround(FE_TONEAREST);
        const grid_cell cell = cell_of(int(i), in.columns, in.start_column, in.invert_rotation);
        const bool written = scaled ? export_scaled(in, in.photos[i], cell, result.failures)
                                    : export_copied(in, in.photos[i], cell, result.failures);
        if (written)
            ++result.written;
        if (progress)
            progress();
    }
    return result;
}

}  // namespace spin_export
