// image_unified::load for the five storages: pixels through the storage's reader, metadata
// through ExifTool, the turn the "Orientation" tag asks for, and the tone of camera RAW files.
#include <qv/image/image_unified.h>

#include <qv/image/camera_raw.h>
#include <qv/image/exiftool.h>
#include <qv/image/formats/file_structure.h>
#include <qv/image/formats/image_format.h>
#include <qv/image/freeimage_setup.h>
#include <qv/image/inflated_by_exiftool.h>
#include <qv/image/orientation_text.h>
#include <qv/image/regular_file.h>
#include <qv/image/stored_orientation.h>

#include <QFileInfo>

#include <future>
#include <memory>
#include <optional>
#include <type_traits>

namespace qv {

namespace {

bool holds_pixels(const image_freeimage& storage) {
    return static_cast<bool>(storage);
}
bool holds_pixels(const image_crossbreed& storage) {
    return !storage.isNull();
}
template <int N>
bool holds_pixels(const image_simple<N, unsigned char>& storage) {
    return storage.pixel_count() != 0;
}

template <typename Impl>
constexpr bool is_freeimage = std::is_same<Impl, image_freeimage>::value;

// Pixels that the decoder turned upright (camera RAW files) already show what the file's tag
// asks for: the map says "normal", so that neither the turn of load nor a file saved with this
// map (the export) turns them a second time.
void note_orientation_applied_by_decoder(image_unified<image_freeimage>& image) {
    std::string& orientation = image.metadata["Orientation"];
    if (image.orientation_from_decoder().applied && orientation_code_from_text(orientation) != 0)
        orientation = std::string(normal_orientation_text);
}
}  // namespace

template <typename Impl>
bool image_unified<Impl>::load(const QString& path, bool direct, bool unused, bool auto_orient) {
    // The FreeImage storage ignores the flag; its reader knows every file kind by itself.
    const bool storage_flag = is_freeimage<Impl> ? false : unused;
    if (direct || path.startsWith(QLatin1Char(':'))) {
        storage() = Impl(path, storage_flag, metadata);
        // A thumbnail stands as upright as the preview; the storages that read through Qt don't turn.
        if constexpr (is_freeimage<Impl>)
            if (auto_orient)
                turn_upright_as_stored(*this);
        return holds_pixels(storage());
    }
    return load_with_metadata(path, nullptr, unused, auto_orient);
}

template <typename Impl>
bool image_unified<Impl>::load_contents(const QString& path, QByteArray contents, bool auto_orient) {
    static_assert(is_freeimage<Impl>, "only the FreeImage storage decodes bytes read already");
    return load_with_metadata(path, &contents, false, auto_orient);
}

template <typename Impl>
bool image_unified<Impl>::load_to_show(const QString& path) {
    static_assert(is_freeimage<Impl>, "only the FreeImage storage reads the tags it uses alone");
    // What the load itself reads of the map: the turn, and the profile's fallback (image_freeimage_load.cpp).
    static const std::vector<std::string> used = {"Orientation", "ColorSpace", "InteropIndex"};
    return load_with_metadata(path, nullptr, false, true, &used);
}

template <typename Impl>
bool image_unified<Impl>::load_with_metadata(const QString& path, QByteArray* contents, bool unused,
                                             bool auto_orient, const std::vector<std::string>* only_tags) {
    const bool storage_flag = is_freeimage<Impl> ? false : unused;
    // The check of the bytes' structure, made once here and handed on to the decode.
    std::optional<checked_structure> structure;
    // The pixels, from the bytes read already when there are any (FreeImage storage only).
    const auto decode = [&]([[maybe_unused]] const metadata_source& tags, [[maybe_unused]] load_depth depth) {
        if constexpr (is_freeimage<Impl>) {
            if (contents) {
                storage().load_contents(std::move(*contents), path, tags, depth, 0, structure ? &*structure : nullptr);
                return;
            }
            storage() = Impl(path, tags, depth);
        } else {
            storage() = Impl(path, storage_flag, metadata_map());  // the storages that read through Qt take no tags
        }
    };

    take_kind_from_suffix(path);
    if (has_camera_raw_suffix(path))
        is_raw = true;

    // The pixel reader alone, for a file ExifTool is not to read.
    const auto decode_without_tags = [&] {
        metadata = metadata_map{{"Orientation", std::string()}};  // as read from a file without tags
        const metadata_map none;
        decode(metadata_source([&none]() -> const metadata_map& { return none; }), load_depth::bgra8);
        return holds_pixels(storage());
    };
    // ExifTool opens the file by itself, and a FIFO would hold it there until its time limit:
    // what is no regular file goes to the pixel reader alone, which refuses it at once.
    if (!QFileInfo(path).isFile())
        return decode_without_tags();

    // Nor does ExifTool read a photograph whose structure is damaged (it would inflate a PNG's
    // texts, gigabytes of them, for its time limit), or whose format is not taken: the FreeImage
    // storage refuses it at once.
    QByteArray read_here;
    if constexpr (is_freeimage<Impl>) {
        if (!contents)
            if (std::optional<QByteArray> read = read_regular_file(path)) {
                read_here = std::move(*read);
                contents = &read_here;
            }
        const auto* data = contents ? reinterpret_cast<const unsigned char*>(contents->constData()) : nullptr;
        const std::size_t size = contents ? std::size_t(contents->size()) : 0;
        const told_format told = contents ? format_told(data, size, path) : told_format{};
        const FREE_IMAGE_FORMAT fif = told.fif;
        if (fif != FIF_UNKNOWN && !format_taken(fif))
            return decode_without_tags();
        if (fif != FIF_UNKNOWN) {
            structure.emplace(data, size, fif);
            if (!structure->sound())
                return decode_without_tags();
        }
        // A camera file's structure is LibRaw's to judge, but ExifTool reads the bytes by what
        // they are, whatever their name: what it would inflate of them is measured all the same.
        if (fif == raw_format() && !inflation_damage(data, size).empty())
            return decode_without_tags();
        // Nor does it read bytes that no decoder takes by what they are: ExifTool reads them as
        // whatever it finds them to be, and inflates what some formats hold (a PDF's streams, a
        // Rawzor camera file's metadata) without a bound. Such a file is decoded by its name, if
        // at all, without tags.
        if (contents && !told.by_contents)
            return decode_without_tags();
    }

    // ExifTool reads the tags while the pixels are decoded here: the two meet only at the
    // FreeImage reader's colour-space fallback, and at the turn.
    const std::shared_ptr<exiftool> bridge = exiftool::instance();
    std::future<metadata_map> reading =
        std::async(std::launch::async | std::launch::deferred, [bridge, path, only_tags] {
            return only_tags ? bridge->read_exif_data(path, *only_tags) : bridge->read_exif_data(path, false, false);
        });
    const auto tags = [this, &reading]() -> const metadata_map& {
        if (reading.valid()) {
            metadata = reading.get();
            // A file without the tag keeps an empty "Orientation": saved with this map, the new
            // file has none either.
            metadata["Orientation"];
        }
        return metadata;
    };

    // Camera RAW files are toned at 16 bits a channel, then brought down to 8.
    decode(metadata_source(tags), is_raw ? load_depth::keep_16_bit_channels : load_depth::bgra8);
    if (is_raw && holds_pixels(storage())) {
        apply_camera_raw_tone(*this);
        if constexpr (is_freeimage<Impl>)
            storage().convert_to_32_bits();
    }
    tags();  // the map is complete from here on
    if constexpr (is_freeimage<Impl>)
        note_orientation_applied_by_decoder(*this);
    const std::string orientation = metadata.at("Orientation");

    // Qt's readers turn TIFF files themselves; FreeImage's does not.
    if (auto_orient && (is_freeimage<Impl> || !is_tiff)) {
        const int code = orientation_code_from_text(orientation);
        if (code != 0)
            correct_orientation(code);  // the turned image has no metadata and false flags
    }
    return holds_pixels(storage());
}

template bool image_unified<image_simple<1, unsigned char>>::load(const QString&, bool, bool, bool);
template bool image_unified<image_simple<3, unsigned char>>::load(const QString&, bool, bool, bool);
template bool image_unified<image_simple<4, unsigned char>>::load(const QString&, bool, bool, bool);
template bool image_unified<image_freeimage>::load(const QString&, bool, bool, bool);
template bool image_unified<image_crossbreed>::load(const QString&, bool, bool, bool);
template bool image_unified<image_freeimage>::load_contents(const QString&, QByteArray, bool);
template bool image_unified<image_freeimage>::load_to_show(const QString&);

}  // namespace qv
