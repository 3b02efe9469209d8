#pragma once
// The image type of the whole program: a pixel storage with what is known about the file it
// came from (its metadata, and whether it is a JPEG, a TIFF or a camera RAW file).
//
// Storages: image_simple<1|3|4, unsigned char>, image_freeimage, image_crossbreed.
// Operation families are members declared here and defined in their own source file, with an
// explicit instantiation for every storage that has the operation (see image_unified_load.cpp).
#include <qv/image/image_crossbreed.h>
#include <qv/image/image_freeimage.h>
#include <qv/image/image_simple.h>
#include <qv/image/metadata.h>
#include <qv/image/pixel.h>

#include <QByteArray>
#include <QFileInfo>
#include <QString>

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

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
        take_kind_from_suffix(path);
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
    // reads pixels only, leaving the metadata and the flags alone; with `auto_orient` the
    // FreeImage storage still turns them as the orientation stored in the file's own bytes asks
    // (JPEG, TIFF, PNG). Otherwise the flags are set from the suffix, the metadata comes from ExifTool
    // (with an "Orientation" entry, empty when the file has none), camera RAW files get their
    // tone, and with `auto_orient` the image is turned as "Orientation" asks (a turned image has
    // no metadata and false flags). Camera RAW pixels come upright from the decoder: their map
    // says "Horizontal (normal)" instead of the file's turn, so a file saved with it is upright.
    // `unused` is handed to the storages that read through Qt. Returns whether the storage
    // holds pixels.
    bool load(const QString& path, bool direct, bool unused, bool auto_orient);
    // As load without `direct`, the pixels decoded from `contents`, the bytes of the file `path`
    // read already (the tags still come from the file): a caller that writes the file's bytes
    // writes those it decoded. FreeImage storage only.
    bool load_contents(const QString& path, QByteArray contents, bool auto_orient);
    // As load with `auto_orient` and without `direct`, for a picture that is shown and not
    // saved: ExifTool is asked only for the tags the load itself uses (the orientation and the
    // colour space), not for all of them (a PNG's texts may take 64 MB), and the map holds those
    // alone. FreeImage storage only.
    bool load_to_show(const QString& path);

    // Writes the pixels (`format` names the format for the storages that write through Qt;
    // empty: from the suffix), then, unless `skip_metadata`, the metadata in place through
    // ExifTool: the image's map when `copy_metadata`, "Orientation#" 1 when
    // `reset_orientation`, and the new pixel size, without the tags that must not travel into
    // a new file. Returns whether the file and its metadata were written.
    bool save(const QString& path, std::string format, int quality, bool unused, bool copy_metadata,
              bool reset_orientation, bool skip_metadata) const;

    // The pixels as a QImage-backed image (FreeImage storage only); empty metadata, false flags.
    image_unified<image_crossbreed> to_qimage() const;

    // ---- Operation families: declare the members of each family below, one block a family.

    // Orientation: mirrors or turns the image in place by a code from 2 to 8 (as in EXIF, but 6
    // turns counter-clockwise and 8 clockwise); other codes change nothing. A turned image has
    // no metadata and false flags; the FreeImage storage keeps its ICC profile.
    void correct_orientation(int code);

    // Tone, in place, on 4-byte pixels (8-bit channels) and FreeImage 8-byte pixels (16-bit
    // channels); other pixel sizes print a line and stay as they are. Alpha is never changed.
    void gamma(float exponent);
    // Clips `percent` of the pixels at each end of the brightness histogram to black and white.
    void adjust_black_white(float percent);

    // Fill and translation. The result pixel (x, y) of `translated` is the source pixel
    // (x + dx, y - dy); uncovered pixels take `fill_value`.
    void fill(Pixel value);
    image_unified translated(int dx, int dy, Pixel fill_value) const;

    // Nearest-neighbour scaling (no member for 3-byte pixels). Sizes of 0 or less become 10.
    image_unified scaled_fast(int width, int height) const;
    // Destination (x, y) takes source (x * zoom + offset_x, y * zoom + offset_y); `center`
    // centres the source (FreeImage storage only).
    image_unified scaled_and_translated_fast(int offset_x, int offset_y, int new_width, int new_height, float zoom,
                                             bool center) const;

    // Bilinear enlargement, area-averaging reduction (no member for 3-byte pixels); the result
    // has exactly the size asked for (0 or less become 10), no metadata and no ICC profile.
    image_unified scaled_bilinear(int width, int height) const;

    // Box blur of window (2 radius + 1)², in place (FreeImage storage, 4-byte pixels only).
    void blur_box(int radius);

    // Drawing, clipped to the image. A one-pixel line; an anti-aliased line of width `w` and
    // hardness `h` with round ends; a path of such lines; an even-odd filled polygon that
    // returns the number of pixels it set.
    void draw_line(int x0, int y0, int x1, int y1, Pixel colour);
    void draw_line(int x0, int y0, int x1, int y1, Pixel colour, float w, float h);
    void draw_path(const std::vector<point_2d>& points, Pixel colour, float w, float h, bool closed);
    std::int32_t draw_polygon(const std::vector<point_2d>& points, Pixel colour);

    // The mean colour, opaque (QImage-backed storage only).
    pixel_argb average_color() const;

private:
    // load without `direct`: the pixels from `contents` when given, else from the file; the tags
    // `only_tags` when given, else all.
    bool load_with_metadata(const QString& path, QByteArray* contents, bool unused, bool auto_orient,
                            const std::vector<std::string>* only_tags = nullptr);

    // is_jpeg and is_tiff from the file's suffix, in any letter case.
    void take_kind_from_suffix(const QString& path) {
        const QString suffix = QFileInfo(path).suffix().toLower();
        is_jpeg = suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg");
        is_tiff = suffix == QLatin1String("tif") || suffix == QLatin1String("tiff");
    }
};

template <>
image_unified<image_crossbreed> image_unified<image_freeimage>::to_qimage() const;
template <>
pixel_argb image_unified<image_crossbreed>::average_color() const;
template <>
void image_unified<image_freeimage>::blur_box(int radius);

}  // namespace qv
