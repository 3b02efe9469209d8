#pragma once
// The image type of the whole program: a pixel storage with what is known about the file it
// came from (its metadata, and whether it is a JPEG, a TIFF or a camera RAW file).
//
// Storages: image_simple<1|3|4, unsigned char>, image_freeimage, image_crossbreed.
// Operation families are members declared here and defined in their own source file, with an
// explicit instantiation for every storage that has the operation (see image_unified_load.cpp).
#include <qv/image_crossbreed.h>
#include <qv/image_freeimage.h>
#include <qv/image_simple.h>
#include <qv/metadata.h>
#include <qv/pixel.h>

#include <QFileInfo>
#include <QString>

#include <type_traits>
#include <utility>

namespace qv {

template <typename Impl>
class image_unified : public Impl {
public:
    using Pixel = typename Impl::Pixel;

    metadata_map metadata;
    bool is_jpeg = false;  // the lower-case suffix is "jpg" or "jpeg"
    bool is_tiff = false;  // "tif" or "tiff"
    bool is_raw = false;   // one of freeimage_file_extensions::filter_raw(); set by load

    image_unified() = default;
    explicit image_unified(Impl storage) : Impl(std::move(storage)) {}

    // Loads the file; see load for the three flags. An image that can't be read has no pixels.
    image_unified(const QString& path, bool direct, bool unused, bool auto_orient) noexcept {
        const QString suffix = QFileInfo(path).suffix().toLower();
        is_jpeg = suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg");
        is_tiff = suffix == QLatin1String("tif") || suffix == QLatin1String("tiff");
        load(path, direct, unused, auto_orient);
    }

    // FreeImage: 32-bit, opaque black when `fill`, else all 0. QImage-backed: ARGB32, opaque
    // black when `fill`, else unset. Plain: pixels unset.
    image_unified(int width, int height, bool fill) {
        if constexpr (std::is_same<Impl, image_freeimage>::value)
            storage() = fill ? Impl(width, height, argb_opaque_black) : Impl(width, height, false);
        else if constexpr (std::is_same<Impl, image_crossbreed>::value)
            storage() = fill ? Impl(width, height, argb_opaque_black) : Impl(width, height);
        else
            storage() = Impl(width, height);
    }

    image_unified(const image_unified&) = default;
    image_unified(image_unified&&) = default;
    image_unified& operator=(const image_unified&) = default;
    image_unified& operator=(image_unified&&) = default;
    ~image_unified() = default;

    Impl& storage() { return *this; }
    const Impl& storage() const { return *this; }

    // Reads the file into the storage. `direct` (and any path starting with ':', a resource)
    // reads pixels only, leaving the metadata and the flags alone; otherwise the flags are set
    // from the suffix. `unused` is handed to the storages that read through Qt. Returns whether
    // the storage holds pixels.
    bool load(const QString& path, bool direct, bool unused, bool auto_orient);

    // The pixels as a QImage-backed image (FreeImage storage only); empty metadata, false flags.
    image_unified<image_crossbreed> to_qimage() const;

    // ---- Operation families: declare the members of each family below, one block a family.
};

template <>
image_unified<image_crossbreed> image_unified<image_freeimage>::to_qimage() const;

}  // namespace qv
