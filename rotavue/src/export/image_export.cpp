#include "export/image_export.h"

#include "export/compositing.h"
#include "export/file_writes.h"
#include "export/photo_names.h"
#include "export/translation.h"

#include <qv/image_unified.h>

#include <QElapsedTimer>
#include <QFileInfo>

#include <cfenv>

namespace spin_export {

namespace {

using photo = qv::image_unified<qv::image_freeimage>;

constexpr int jpeg_quality = 85;

// A photograph the decoder read only in part (cut short, corrupt data) is exported as decoded,
// and named all the same, as one that can't be read.
void note_partly_read(const std::string& warnings, const QString& path, QStringList& failures) {
    if (!warnings.empty())
        failures << translated("The photograph %1 could be read only in part (%2); it was exported as far as it could "
                               "be read.")
                        .arg(path, QString::fromStdString(warnings));
}

// Loads with metadata and profile, unturned, as 32-bit BGRA laid over white for JPEG output.
// Empty when the photograph can't be read; why, and a photograph read only in part, go into
// `failures`.
photo load_for_export(const QString& path, const QString& suffix, QStringList& failures) {
    photo loaded(path, false, false, false);
    if (loaded && loaded.bytes_per_pixel() != 4)
        loaded.convert_to_32_bits();
    if (!loaded || loaded.bytes_per_pixel() != 4) {
        failures << translated("Can't read the photograph %1; it was left out.").arg(path);
        return photo();
    }
    note_partly_read(loaded.storage().decoder_warnings(), path, failures);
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

// Writes the pixels, then the metadata, into a new file that replaces an earlier one only once
// it is complete: a photograph that can't be read or written leaves the earlier export's picture
// whole.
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
    const photo loaded = load_for_export(source, in.suffix, failures);
    if (!loaded)
        return false;
    bool written = save_photo(scaled_copy(loaded, in.preview), preview_path, failures);
    if (in.full_is_photo_size) {
        // The full size is the photograph itself: its own file when it already is what the
        // suffix says (and was read whole), else the loaded image saved again at its size.
        const bool same_kind = QFileInfo(source).suffix() == in.suffix && contents_match_suffix(source, in.suffix) &&
                               loaded.storage().decoder_warnings().empty();
        written = (same_kind ? copy_photo(source, full_path, failures) : save_photo(loaded, full_path, failures)) && written;
    } else {
        written = save_photo(scaled_copy(loaded, in.full), full_path, failures) && written;
    }
    return written;
}

// Copy branch: the photograph as it is under its preview name and its full-size name (the viewer
// asks for both). It is decoded all the same: one that can't be read is left out, and one whose
// contents are not of the suffix's format, or that can be read only in part, is saved again as
// decoded.
bool export_copied(const image_export_inputs& in, const QString& source, grid_cell cell, QStringList& failures) {
    const QStringList targets = {in.image_folder + preview_name(cell, in.suffix),
                                 in.image_folder + full_size_name(cell, in.suffix)};
    bool written = true;
    if (contents_match_suffix(source, in.suffix)) {
        const qv::image_freeimage decoded(source, qv::metadata_map(), qv::load_depth::bgra8);
        if (!decoded) {
            failures << translated("Can't read the photograph %1; it was left out.").arg(source);
            return false;
        }
        if (decoded.decoder_warnings().empty()) {
            for (const QString& target : targets)
                written = copy_photo(source, target, failures) && written;
            return written;
        }
    }
    const photo loaded = load_for_export(source, in.suffix, failures);
    if (!loaded)
        return false;
    for (const QString& target : targets)
        written = save_photo(loaded, target, failures) && written;
    return written;
}

}  // namespace

bool scales_photographs(QSize entered_preview, QSize photo_size) {
    return entered_preview.width() < photo_size.width() || entered_preview.height() < photo_size.height();
}

QStringList photograph_targets(const image_export_inputs& in) {
    QStringList targets;
    for (std::size_t i = 0; i < in.photos.size(); ++i) {
        const grid_cell cell = cell_of(int(i), in.columns, in.start_column, in.invert_rotation);
        targets << in.image_folder + preview_name(cell, in.suffix) << in.image_folder + full_size_name(cell, in.suffix);
    }
    return targets;
}

image_export_result export_photographs(const image_export_inputs& in, const std::function<void()>& progress) {
    // After a photograph that was written the window gets its events; after one that was not
    // (missing, unreadable: no time spent) only when a tenth of a second has passed, so a list
    // of 10,000 paths that no longer exist costs no repaint of the window for each of them.
    constexpr qint64 progress_interval_ms = 100;
    QElapsedTimer since_progress;
    since_progress.start();
    image_export_result result;
    const bool scaled = scales_photographs(in.entered_preview, in.photo_size);
    for (std::size_t i = 0; i < in.photos.size(); ++i) {
        std::fesetround(FE_TONEAREST);
        const grid_cell cell = cell_of(int(i), in.columns, in.start_column, in.invert_rotation);
        const bool written = scaled ? export_scaled(in, in.photos[i], cell, result.failures)
                                    : export_copied(in, in.photos[i], cell, result.failures);
        if (written)
            ++result.written;
        if (progress && (written || since_progress.elapsed() >= progress_interval_ms)) {
            progress();
            since_progress.restart();
        }
    }
    return result;
}

}  // namespace spin_export
