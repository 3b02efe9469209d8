#include "export/image_export.h"

#include "export/compositing.h"
#include "export/file_writes.h"
#include "export/photo_names.h"
#include "export/translation.h"
#include "export/unsettled_files.h"

#include <qv/image/image_unified.h>
#include <qv/image/log_line.h>
#include <qv/image/whole_version.h>

#include <QElapsedTimer>
#include <QFileInfo>

#include <cfenv>
#include <optional>
#include <utility>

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

// `why`: the image library's reason (qv::image_freeimage::load_failure), a clause; none when the
// file could not be read at all.
QString cant_read(const QString& path, const QString& why = QString()) {
    if (why.isEmpty())
        return translated("Can't read the photograph %1; it was left out.").arg(path);
    return translated("Can't read the photograph %1: %2; it was left out.").arg(path, why);
}

// A photograph that was there but not read: another program held it open for writing all the
// while, it kept changing, or it was written a moment before the export could wait no longer.
QString left_out_unsettled(const QString& path, qv::unsettled why) {
    return not_read_because(translated("The photograph %1").arg(path), why, translated("it was left out"));
}

// A picture saved again takes its pixels from the bytes read once, but its tags from ExifTool,
// which reads the file by itself. A photograph rewritten between the two reads would give
// pictures of one version with the tags of another: it is named, as one that changed.
void note_changed_between_reads(const std::optional<qv::file_state>& before, const QString& path,
                                QStringList& failures) {
    if (!before || qv::file_state_of(path) != before)
        failures << translated("The photograph %1 changed while it was exported; its pictures may carry the tags of "
                               "the newer version.")
                        .arg(path);
}

// The photograph's file, read once, as one whole version of it: the bytes that are decoded,
// checked and, when the photograph is copied, written. A tool may rewrite the file in place at
// any moment (a tethering program, `cp` over it, a sync client); a file it holds open for
// writing, or changed a moment ago, is waited for, a read it overlapped is read again, and what
// the file holds later is never read.
struct photograph_read {
    QByteArray contents;
    std::optional<qv::file_state> state;  // the version's
};

// The photograph `index` of the list. Nothing when it can't be read, or was not read because
// another program was writing it; that goes into `failures`.
std::optional<photograph_read> read_photograph(const image_export_inputs& in, std::size_t index,
                                               QStringList& failures) {
    const QString& path = in.photos[index];
    qv::version_read read;
    if (index == 0 && in.first_read)
        read = std::exchange(*in.first_read, qv::version_read());
    else
        read = qv::read_whole_version(path, *in.waits);
    if (!read.contents) {
        qv::log_line(stderr, "Can't load " + path.toStdString() + ": " + read.why.toStdString());
        failures << (read.why_unsettled == qv::unsettled::none ? cant_read(path) : left_out_unsettled(path, read.why_unsettled));
        return std::nullopt;
    }
    if (in.bytes_read)
        in.bytes_read(path);
    return photograph_read{std::move(*read.contents), read.state};
}

// Decodes `contents`, the photograph's bytes, with metadata (ExifTool reads the file) and profile,
// unturned, as 32-bit BGRA laid over white for JPEG output. Empty when they can't be decoded;
// that, and a photograph read only in part, go into `failures`.
photo load_for_export(const QString& path, QByteArray contents, const QString& suffix, QStringList& failures) {
    photo loaded;
    loaded.load_contents(path, std::move(contents), false);
    if (loaded && loaded.bytes_per_pixel() != 4)
        loaded.convert_to_32_bits();
    if (!loaded || loaded.bytes_per_pixel() != 4) {
        failures << cant_read(path, loaded.storage().load_failure());
        return photo();
    }
    note_partly_read(loaded.storage().decoder_warnings(), path, failures);
    if (suffix != QLatin1String("png"))
        composite_over_white(loaded.storage());
    return loaded;
}

enum class decoding { fails, in_part, whole };

// How the decoder reads a photograph's bytes, without its tags; why it fails into `why_not`.
decoding decode_check(const QByteArray& contents, const QString& path, QString& why_not) {
    const qv::metadata_map no_tags;
    qv::image_freeimage decoded;
    if (!decoded.load_contents(contents, path, qv::metadata_source([&no_tags]() -> const qv::metadata_map& {
                                   return no_tags;
                               }))) {
        why_not = decoded.load_failure();
        return decoding::fails;
    }
    return decoded.decoder_warnings().empty() ? decoding::whole : decoding::in_part;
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

// `source` scaled to `size`, saved as save_photo saves it. A scaled picture is empty only when
// its pixels could not be allocated: that is named as what it is, not as a file that can't be
// written.
bool save_scaled(const photo& source, QSize size, const QString& path, QStringList& failures) {
    const photo scaled = scaled_copy(source, size);
    if (!scaled) {
        failures << translated("There is not enough memory for the picture %1 of %2 × %3 pixels; it was not written.")
                        .arg(path)
                        .arg(size.width())
                        .arg(size.height());
        return false;
    }
    return save_photo(scaled, path, failures);
}

// The photograph's own bytes, as they were checked, under `target`.
bool write_copy(const QByteArray& contents, const QString& target, QStringList& failures) {
    const QString failure = replace_with_bytes(target, contents);
    if (failure.isEmpty())
        return true;
    failures << failure;
    return false;
}

// Scaled branch: the preview and the full size of one photograph.
bool export_scaled(const image_export_inputs& in, std::size_t index, grid_cell cell, QStringList& failures) {
    const QString& source = in.photos[index];
    const QString preview_path = in.image_folder + preview_name(cell, in.suffix);
    const QString full_path = in.image_folder + full_size_name(cell, in.suffix);
    std::optional<photograph_read> read = read_photograph(in, index, failures);
    if (!read)
        return false;
    // The full size is the photograph itself: its own bytes when they already are what the
    // suffix says (and decode whole), else the loaded image saved again at its size. Only then
    // are the bytes kept past their decoding (shared, not copied).
    const bool may_copy = in.full_is_photo_size && QFileInfo(source).suffix() == in.suffix &&
                          contents_match_suffix(read->contents, in.suffix);
    const QByteArray own_bytes = may_copy ? read->contents : QByteArray();
    const std::optional<qv::file_state> read_state = read->state;
    const photo loaded = load_for_export(source, std::move(read->contents), in.suffix, failures);
    read.reset();
    if (!loaded)
        return false;
    note_changed_between_reads(read_state, source, failures);
    if (in.checked)
        in.checked(source);
    bool written = save_scaled(loaded, in.preview, preview_path, failures);
    if (in.full_is_photo_size) {
        const bool copied = may_copy && loaded.storage().decoder_warnings().empty();
        written = (copied ? write_copy(own_bytes, full_path, failures) : save_photo(loaded, full_path, failures)) && written;
    } else {
        written = save_scaled(loaded, in.full, full_path, failures) && written;
    }
    return written;
}

// Copy branch: the photograph as it is under its preview name and its full-size name (the viewer
// asks for both). Its bytes are decoded all the same: one that can't be read is left out, and one
// whose contents are not of the suffix's format, or that can be read only in part, is saved again
// as decoded.
bool export_copied(const image_export_inputs& in, std::size_t index, grid_cell cell, QStringList& failures) {
    const QString& source = in.photos[index];
    const QStringList targets = {in.image_folder + preview_name(cell, in.suffix),
                                 in.image_folder + full_size_name(cell, in.suffix)};
    std::optional<photograph_read> read = read_photograph(in, index, failures);
    if (!read)
        return false;
    bool written = true;
    if (contents_match_suffix(read->contents, in.suffix)) {
        QString why_not;
        const decoding decoded = decode_check(read->contents, source, why_not);
        if (decoded == decoding::fails) {
            failures << cant_read(source, why_not);
            return false;
        }
        if (decoded == decoding::whole) {
            if (in.checked)
                in.checked(source);
            for (const QString& target : targets)
                written = write_copy(read->contents, target, failures) && written;
            return written;
        }
    }
    const std::optional<qv::file_state> read_state = read->state;
    const photo loaded = load_for_export(source, std::move(read->contents), in.suffix, failures);
    read.reset();
    if (!loaded)
        return false;
    note_changed_between_reads(read_state, source, failures);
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
        const bool written = scaled ? export_scaled(in, i, cell, result.failures)
                                    : export_copied(in, i, cell, result.failures);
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
