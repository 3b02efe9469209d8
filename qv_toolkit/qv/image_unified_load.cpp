// image_unified::load for the five storages.
#include <qv/image_unified.h>

#include <qv/freeimage_file_extensions.h>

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

bool has_raw_suffix(const QString& lower_case_suffix) {
    for (const QString& pattern : freeimage_file_extensions::filter_raw())
        if (pattern.midRef(2) == lower_case_suffix)
            return true;
    return false;
}

}  // namespace

template <typename Impl>
bool image_unified<Impl>::load(const QString& path, bool direct, bool unused, bool /*auto_orient*/) {
    // The FreeImage storage ignores the flag; its reader knows every file kind by itself.
    const bool storage_flag = std::is_same<Impl, image_freeimage>::value ? false : unused;
    if (direct || path.startsWith(QLatin1Char(':'))) {
        storage() = Impl(path, storage_flag, metadata);
        return holds_pixels(storage());
    }

    const QString suffix = QFileInfo(path).suffix().toLower();
    is_jpeg = suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg");
    is_tiff = suffix == QLatin1String("tif") || suffix == QLatin1String("tiff");
    if (has_raw_suffix(suffix))
        is_raw = true;

    // Metadata road, still without ExifTool: the map keeps what it holds and is handed to the
    // reader, whose colour-profile fallback reads "ColorSpace" and "InteropIndex" from it.
    // With the bridge, `metadata` is replaced by read_exif_data(path) before the pixels are
    // read; then follow the turn that "Orientation" asks for (when auto_orient is set) and,
    // for camera RAW files, the tone treatment: read with load_depth::keep_16_bit_channels,
    // gamma and black/white point at 16 bits, then convert_to_32_bits.
    storage() = Impl(path, storage_flag, metadata);
    return holds_pixels(storage());
}

template bool image_unified<image_simple<1, unsigned char>>::load(const QString&, bool, bool, bool);
template bool image_unified<image_simple<3, unsigned char>>::load(const QString&, bool, bool, bool);
template bool image_unified<image_simple<4, unsigned char>>::load(const QString&, bool, bool, bool);
template bool image_unified<image_freeimage>::load(const QString&, bool, bool, bool);
template bool image_unified<image_crossbreed>::load(const QString&, bool, bool, bool);

}  // namespace qv
