#pragma once
// Tiny image files and ICC profiles made in code for the image library's tests.
#include <qv/freeimage_handles.h>
#include <qv/lcms_handles.h>

#include <QString>
#include <QTemporaryDir>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fixtures {

using bytes = std::vector<unsigned char>;

// A folder for one test's files, removed with it.
class scratch {
public:
    scratch();
    QString path(const QString& name) const;
    std::string utf8(const QString& name) const { return path(name).toStdString(); }

private:
    QTemporaryDir dir_;
};

void write_file(const QString& path, const bytes& data);
void write_file(const QString& path, const std::string& text);
bytes read_file(const QString& path);

// Profiles.
bytes profile_bytes(cmsHPROFILE profile);
bytes srgb_profile_bytes();
bytes adobe_rgb_profile_bytes();  // the library's resource
// An RGB profile (sRGB primaries, gamma 1.8) whose header illuminant X is `illuminant_x`
// (the D50 value is 63190).
bytes rgb_profile_with_illuminant_x(std::int32_t illuminant_x);
// A linear grey profile (gamma 1.0).
bytes linear_grey_profile_bytes();
// A CMYK printer profile whose paper is yellowish: no ink gives a white with much less blue.
bytes tinted_cmyk_profile_bytes();

// FreeImage bitmaps and files. Rows are given top-down.
qv::freeimage_bitmap rgb24(int width, int height, const std::function<std::uint32_t(int, int)>& rgb);
void attach_profile(FIBITMAP* dib, const bytes& profile);
// Saves a top-down bitmap (it is flipped to FreeImage's order and back).
void save(FIBITMAP* dib, FREE_IMAGE_FORMAT fif, const QString& path, int flags = 0);

// A CMYK JPEG (ink values 0..255 per channel, Adobe-inverted as Photoshop writes them).
void write_cmyk_jpeg(const QString& path, int width, int height,
                     const std::function<std::array<std::uint8_t, 4>(int, int)>& ink, const bytes& icc);
// A 12-bit RGGB DNG whose sensor sees the linear colour `rgb` (0..1 per channel) at (x, y), as
// stored; `orientation` is its EXIF orientation tag (1 to 8), which says how to turn it upright.
void write_dng(const QString& path, int width, int height, const std::function<std::array<float, 3>(int, int)>& rgb,
               int orientation = 1);

}  // namespace fixtures
