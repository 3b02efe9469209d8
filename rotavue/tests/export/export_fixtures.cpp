/*
 * Test helpers for the export's tests. They write small pictures to disk: tagged JPEGs through
 * FreeImage plus the ExifTool bridge, and PNGs through Qt or FreeImage at 16 bits. They read files
 * back as a centre colour, a size, bytes or a whole folder, and drive ExifTool's command line
 * through perl for text tags. They also supply a host that records each call and a request with
 * the panel's usual values. Both xorshift generators are seeded from their input, so the same
 * colour or path always gives the same grain or tail.
 */
#include "export_fixtures.h"

#include "fixtures.h"

#include <qv/image/exiftool.h>
#include <qv/image/image_freeimage.h>

#include <QDirIterator>
#include <QFile>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

namespace export_fixtures {

scratch::scratch() {
    // QTemporaryDir can fail to make its folder; throwing stops the test before any path into it
    // is handed out.
    if (!dir_.isValid())
        throw std::runtime_error("no temporary folder");
}

QString scratch::path(const QString& name) const {
    // The trailing "/" lets callers append relative names, as s.path() + "out/...".
    return name.isEmpty() ? dir_.path() + QLatin1Char('/') : dir_.filePath(name);
}

namespace {

void write_tagged_jpeg(const QString& path, const qv::freeimage_bitmap& dib) {
    // The profile goes onto the bitmap before saving so the JPEG carries it; the camera tags can
    // only be added afterwards, to the saved file.
    fixtures::attach_profile(dib.get(), fixtures::adobe_rgb_profile_bytes());
    fixtures::save(dib.get(), FIF_JPEG, path, JPEG_QUALITYSUPERB);
    const bool tagged = qv::exiftool::instance()->write_exif_data(
        path, {{"Make", "Quorvane"}, {"Model", "Turntable 3"}, {"Artist", "Export Test"}});
    if (!tagged)
        throw std::runtime_error("ExifTool did not tag " + path.toStdString());
}

}  // namespace

void write_tagged_jpeg(const QString& path, QSize size, QColor colour) {
    // rgb() is 0xAARRGGBB; the mask drops alpha and leaves the 24-bit RGB value FreeImage's rgb24
    // pixels take.
    write_tagged_jpeg(path, fixtures::rgb24(size.width(), size.height(),
                                            [&](int, int) { return std::uint32_t(colour.rgb() & 0xFFFFFF); }));
}

void write_grainy_jpeg(const QString& path, QSize size, QColor colour) {
    std::uint32_t state = 2463534242u ^ std::uint32_t(colour.rgb());
    write_tagged_jpeg(path, fixtures::rgb24(size.width(), size.height(), [&](int, int) {
                          state ^= state << 13;  // xorshift: grain that does not repeat
                          state ^= state >> 17;
                          state ^= state << 5;
                          const auto grain = [&](int channel, int shift) {
                              // Each channel moves by six bits of state minus 32, so by -32..31,
                              // clamped to 0..255: red 200 with bits 63 gives 231, red 10 with
                              // bits 0 gives 0.
                              return std::uint32_t(std::clamp(channel + int(state >> shift & 63) - 32, 0, 255));
                          };
                          // Packs 0xRRGGBB; red, green and blue take their grain from bits 0, 8
                          // and 16 of the same state.
                          return grain(colour.red(), 0) << 16 | grain(colour.green(), 8) << 8 | grain(colour.blue(), 16);
                      }));
}

void write_png(const QString& path, QSize size, QColor colour, int alpha) {
    // ARGB32 is not premultiplied, so every pixel stores exactly the alpha given.
    QImage image(size, QImage::Format_ARGB32);
    QColor filled = colour;
    filled.setAlpha(alpha);
    image.fill(filled);
    if (!image.save(path, "PNG"))
        throw std::runtime_error("can't write " + path.toStdString());
}

void write_png16(const QString& path, QSize size, QColor colour) {
    const qv::freeimage_bitmap dib(FreeImage_AllocateT(FIT_RGB16, size.width(), size.height()));
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<FIRGB16*>(FreeImage_GetScanLine(dib.get(), y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = {WORD(colour.red() * 257), WORD(colour.green() * 257), WORD(colour.blue() * 257)};
    }
    if (!FreeImage_Save(FIF_PNG, dib.get(), path.toLocal8Bit().constData(), 0))
        throw std::runtime_error("can't write " + path.toStdString());
}

QColor centre_colour(const QString& path) {
    const QImage image(path);
    // Black for an unreadable file makes colour comparisons fail unless black was expected.
    return image.isNull() ? QColor(Qt::black) : image.pixelColor(image.width() / 2, image.height() / 2);
}

QSize image_size(const QString& path) {
    // QImageReader reads the size from the header without decoding; an unreadable file gives an
    // invalid QSize.
    return QImageReader(path).size();
}

bool same_colour(QColor a, QColor b, int tolerance) {
    // Alpha is ignored; the tolerance is inclusive and applies to each channel separately.
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

QByteArray file_bytes(const QString& path) {
    QFile file(path);
    // A file that can't be opened gives the same empty array as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList files_below(const QString& folder) {
    QStringList files;
    // Hidden and System make dotfiles and special files such as FIFOs count too; folders
    // themselves are not listed.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next().mid(folder.size());
    files.sort();
    return files;
}

std::map<QString, QByteArray> snapshot(const QString& folder) {
    std::map<QString, QByteArray> files;
    for (const QString& file : files_below(folder))
        files[file] = file_bytes(folder + file);
    return files;
}

std::array<QByteArray, 2> versions_with_tails(const QString& path, std::array<QByteArray, 2> pictures, int tail_size) {
    // Pictures of 5000 and 4800 bytes with a tail of 100 both become 5100 bytes long.
    const int length = std::max(pictures[0].size(), pictures[1].size()) + tail_size;
    // Seeded from the path, and the second version continues the same generator, so the two tails
    // differ from each other.
    std::uint32_t state = 2463534242u ^ std::uint32_t(qHash(path));
    for (QByteArray& version : pictures) {
        while (version.size() < length) {
            state ^= state << 13;  // xorshift: a tail that does not repeat
            state ^= state >> 17;
            state ^= state << 5;
            version.append(char(state >> 24));
        }
    }
    QFile file(path);
    // Only the first version goes to disk; the second is returned for the test to write.
    if (!file.open(QIODevice::WriteOnly) || file.write(pictures[0]) != pictures[0].size())
        throw std::runtime_error("can't write " + path.toStdString());
    return pictures;
}

std::array<QByteArray, 2> png_versions_with_tails(const QString& path, QSize size, QColor colour, int tail_size) {
    std::array<QByteArray, 2> pictures;
    for (int v = 0; v < 2; ++v) {
        // Both PNGs are written to `path` in turn and read back; versions_with_tails then
        // overwrites the darker one left there.
        write_png(path, size, v == 0 ? colour : colour.darker());
        pictures[std::size_t(v)] = file_bytes(path);
    }
    return versions_with_tails(path, pictures, tail_size);
}

QByteArray described_icon(const QString& image_folder) {
    // A missing file or bad JSON yields an empty object, and so no icons.
    const QJsonObject icons =
        QJsonDocument::fromJson(file_bytes(image_folder + "qv_rotavue.json")).object()["icons"].toObject();
    const QString prefix = "data:image/png;base64,";
    // Anything but exactly one icon leaves the URI empty, and the prefix check then returns empty
    // bytes.
    const QString uri = icons.size() == 1 ? icons.begin().value().toString() : QString();
    return uri.startsWith(prefix) ? QByteArray::fromBase64(uri.mid(prefix.size()).toLatin1()) : QByteArray();
}

bool is_whole_picture(const QString& path) {
    const qv::image_freeimage decoded(path, qv::metadata_map(), qv::load_depth::bgra8);
    return decoded && decoded.decoder_warnings().empty();
}

std::map<std::string, std::string> tags_of(const QString& path) {
    return qv::exiftool::instance()->read_exif_data(path);
}

namespace {

QByteArray exiftool_cli(const QStringList& arguments) {
    QProcess process;
    // Runs the same script the bridge uses, taken from its default options, through perl.
    process.start(QStringLiteral("perl"), QStringList{qv::exiftool::default_options().script} + arguments);
    // No bound of its own: the test's timeout ends one that hangs (tool_output's reason).
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit)
        throw std::runtime_error("ExifTool's command line did not finish");
    return process.readAllStandardOutput();
}

}  // namespace

void set_text_tags(const QString& path, const std::map<std::string, std::string>& tags) {
    // The value files live in a temporary folder that is removed on return; "-TAG<=FILE" makes
    // ExifTool read the value from that file.
    QTemporaryDir values;
    QStringList arguments = {QStringLiteral("-overwrite_original")};
    int n = 0;
    for (const auto& [name, value] : tags) {
        const QString file = values.filePath(QString::number(n++));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(value.data(), qint64(value.size())) != qint64(value.size()))
            throw std::runtime_error("can't write " + file.toStdString());
        arguments << QStringLiteral("-%1<=%2").arg(QString::fromStdString(name), file);
    }
    // A normal exit alone does not prove a write; ExifTool reports "1 image files updated" on
    // success. The photograph's path goes last.
    if (!exiftool_cli(arguments << path).contains("1 image files updated"))
        throw std::runtime_error("ExifTool's command line did not tag " + path.toStdString());
}

std::map<std::string, std::string> text_tags_of(const QString& path, const std::vector<std::string>& names) {
    QStringList arguments = {QStringLiteral("-json")};
    for (const std::string& name : names)
        arguments << QStringLiteral("-") + QString::fromStdString(name);
    // -json prints an array with one object per file. Unparsable output gives an empty object, so
    // every tag comes out absent.
    const QJsonObject read = QJsonDocument::fromJson(exiftool_cli(arguments << path)).array().at(0).toObject();
    std::map<std::string, std::string> tags;
    for (const std::string& name : names) {
        // The JSON names carry no group.
        const QString key = QString::fromStdString(name.substr(name.find(':') + 1));
        if (read.contains(key))
            tags[name] = read.value(key).toString().toStdString();
    }
    return tags;
}

QString recording_host::choose_folder(const QString& start_folder) {
    // The start folder is recorded even though the answer is fixed, so tests can check whether the
    // dialog was shown.
    asked_from << start_folder;
    return folder_answer;
}
void recording_host::notice(const QString& text) {
    notices << text;
}
void recording_host::busy() {
    ++busy_calls;
}
void recording_host::progress() {
    ++progress_calls;
}
void recording_host::store_setting(const QString& key, const QVariant& value) {
    stored[key] = value;
}
QString recording_host::update_counter(const QString& key, const std::function<QVariant(const QVariant&)>& next) {
    // A non-empty message is returned as the reason for refusing; an empty return means the
    // counter was updated.
    if (!refuse_updates.isEmpty())
        return refuse_updates;
    const auto held = stored.find(key);
    // An absent key hands `next` an invalid QVariant.
    stored[key] = next(held == stored.end() ? QVariant() : held->second);
    return {};
}
void recording_host::folder_override_used() {
    ++overrides_used;
}

spin_export::export_request request_for(const QStringList& photos) {
    spin_export::export_request r;
    for (const QString& photo : photos)
        r.images.push_back({photo, {}});
    spin_export::panel_fields& p = r.panel;
    // One row with a column for every photograph.
    p.images_horizontal = QString::number(photos.size());
    p.images_vertical = QStringLiteral("1");
    p.starting_horizontal = p.starting_vertical = QStringLiteral("1");
    p.output_width = p.output_height = QStringLiteral("200");
    p.output_full_width = p.output_full_height = QStringLiteral("300");
    p.button_distance = QStringLiteral("20");
    p.as_speed = QStringLiteral("4");
    p.as_delay = QStringLiteral("0");
    p.export_name = QStringLiteral("spin");
    p.show_plus_minus = p.show_play = p.show_left_right = p.show_up_down = p.show_fullscreen = p.show_drag_to_spin = true;
    p.location = spin_export::folder_choice::ask;
    return r;
}

}  // namespace export_fixtures
