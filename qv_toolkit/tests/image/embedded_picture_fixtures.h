#pragma once
// Files that carry pictures besides their main one, as cameras and editors write them (an EXIF
// thumbnail, a JFIF extension thumbnail, a TIFF's further page, SubIFD or Photoshop thumbnail, a
// PSD's thumbnail resource), made in code: the main picture is legal, and the other one is given,
// so a test can make it small and whole, damaged, or claiming far more than it holds.
#include "fixtures.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace fixtures {

// An EXIF block (a TIFF header and its directories, little-endian) whose first directory holds
// the tag Artist and links to a second one that points at `thumbnail`, a JPEG, as cameras store
// their thumbnail.
bytes exif_with_thumbnail(const bytes& thumbnail, const std::string& artist);

// `file` whose EXIF block, as exif_with_thumbnail writes it, claims `count` entries in its first
// directory.
bytes with_first_exif_directory_claiming(bytes file, std::uint16_t count);

// `file` whose EXIF block, as exif_with_thumbnail writes it, has a big-endian header that puts its
// first directory at byte 5, within the header itself: a directory of no entries, whose link to the
// next lies over the header's last byte and the first bytes after it.
bytes with_first_exif_directory_in_its_header(bytes file);

// `jpeg`, whose first segment follows its start of image, with a reserved marker (0x84) before
// that segment, whose two bytes after it read as a length reach just past the segment: libjpeg
// takes the marker as one it does not know, and FreeImage lets it go on at the next marker, the
// segment's.
bytes with_unknown_marker_over_first_segment(const bytes& jpeg);

// `jpeg` with an APP1 segment of exif_with_thumbnail(thumbnail, artist) after its start of image.
bytes jpeg_with_exif_thumbnail(const bytes& jpeg, const bytes& thumbnail, const std::string& artist);
// `jpeg`, progressive, with that APP1 segment before its second scan (libjpeg reads it while it
// reads the scans).
bytes jpeg_with_exif_thumbnail_between_scans(const bytes& jpeg, const bytes& thumbnail, const std::string& artist);
// `jpeg` with a JFIF extension segment (APP0 "JFXX") holding `thumbnail`, a JPEG, after its start
// of image.
bytes jpeg_with_jfxx_thumbnail(const bytes& jpeg, const bytes& thumbnail);

// `jng`, a JNG without alpha, whose JPEG stream (its JDAT chunks) is made one with
// jpeg_with_exif_thumbnail(stream, thumbnail, artist).
bytes jng_with_exif_thumbnail(const bytes& jng, const bytes& thumbnail, const std::string& artist);

// How a TIFF reaches its second picture.
enum class second_picture_link {
    none,                // one page
    page,                // the next directory in the chain, as a multi-page TIFF
    exif_and_page,       // an EXIF directory in the first, and the next directory in the chain
    sub_directory,       // a SubIFD of the first directory
    photoshop_thumbnail, // a Photoshop thumbnail resource (the picture is then a JPEG)
};

// A TIFF whose first page is `width` × `height` uncompressed RGB of `rgb` (0xRRGGBB at x, y), with
// an EXIF directory (ExposureTime) where `link` says so, and a second picture reached by `link`:
// a white one of `second_width` × `second_height` coded as `second_coding` (each strip one copy of
// the same bytes), or for the Photoshop thumbnail `thumbnail`.
bytes tiff_with_second_picture(int width, int height, const std::function<std::uint32_t(int, int)>& rgb,
                               second_picture_link link, std::uint32_t second_width = 0,
                               std::uint32_t second_height = 0, const tiff_coding& second_coding = {COMPRESSION_ZSTD},
                               const bytes& thumbnail = {});

// A PSD of `width` × `height` 8-bit RGB pixels of `rgb`, uncompressed, with `thumbnail` (a JPEG)
// as its thumbnail resource, and an EXIF resource of exif_with_thumbnail(exif_thumbnail) where
// that is given.
bytes psd_with_thumbnails(int width, int height, const std::function<std::uint32_t(int, int)>& rgb,
                          const bytes& thumbnail, const bytes& exif_thumbnail = {});

// `webp`, a simple WebP file (one VP8 or VP8L chunk) of `width` × `height`, in the extended form
// with an EXIF chunk of "Exif\0\0" and exif_with_thumbnail(thumbnail).
bytes webp_with_exif_thumbnail(const bytes& webp, int width, int height, const bytes& thumbnail);

// An OpenEXR file without compression whose linear values are those of `rgb` (0xRRGGBB at x, y)
// over 255 (FreeImage must be initialised).
bytes exr_of(int width, int height, const std::function<std::uint32_t(int, int)>& rgb);
// `exr`, an OpenEXR file of one part without compression, with a preview attribute of `width` ×
// `height` pixels, each (red, green, blue, alpha) = `pixel`; or, without `pixels`, with its
// declared size alone.
bytes exr_with_preview(const bytes& exr, std::uint32_t width, std::uint32_t height, bool pixels,
                       std::array<unsigned char, 4> pixel = {128, 128, 128, 255});

// Adds to the camera file at `path` (a DNG as write_dng writes it) a preview directory of `width` ×
// `height` pixels of 8-bit RGB, holding `data` as it is under the `compression` label: LibRaw
// takes it for the file's preview.
void append_dng_preview(const QString& path, int width, int height, const bytes& data, std::uint16_t compression);

}  // namespace fixtures
