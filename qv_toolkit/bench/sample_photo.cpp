/*
 * Paints a synthetic scene row by row into a 24-bit FreeImage bitmap, adding grain to each
 * channel. It then attaches an ICC profile, saves the bitmap as a JPEG and has ExifTool write
 * camera tags into the saved file. Success needs the allocation, the save and the tag writing all
 * to succeed.
 */
#include "sample_photo.h"

#include <qv/image/exiftool.h>
#include <qv/image/freeimage_handles.h>
#include <qv/image/icc_profile.h>

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace bench {

namespace {

// Grain: an xorshift generator, one value a channel.
struct grain {
    std::uint32_t state;
    int next(int amplitude) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // The modulus picks one of 2·amplitude+1 values, shifted to centre on zero: amplitude 9
        // gives 19 values, from -9 to 9.
        return int(state % std::uint32_t(2 * amplitude + 1)) - amplitude;
    }
};

unsigned char clamp_byte(double v) {
    // Clamping before the cast keeps light plus grain from wrapping: 262.3 becomes 255 and -4
    // becomes 0.
    return static_cast<unsigned char>(std::max(0.0, std::min(255.0, v)));
}

// Row y (0 at the top) of the scene: backdrop light falls off towards the bottom; the object is
// an ellipse lit from the upper left, with a fine fabric pattern on its lower half.
void paint_row(unsigned char* bgr, int y, int width, int height, grain& noise) {
    const double cx = width * 0.5, cy = height * 0.55;
    const double rx = width * 0.28, ry = height * 0.38;
    // The backdrop is 225 on the top row and falls linearly to about 165 on the bottom one.
    const double backdrop = 225.0 - 60.0 * y / height;
    for (int x = 0; x < width; ++x, bgr += 3) {
        const double dx = (x - cx) / rx, dy = (y - cy) / ry;
        // A d below 1 lies inside the ellipse, and a d from 1 up to 1.02 lies in the thin rim
        // band.
        const double d = dx * dx + dy * dy;
        double r = backdrop, g = backdrop, b = backdrop + 4;
        if (d < 1.0) {
            // Light is 1 at the offset (-0.35, -0.4) in ellipse units and falls to 0.55 at a
            // distance of 1 or more from it.
            const double light = 0.55 + 0.45 * std::max(0.0, 1.0 - std::hypot(dx + 0.35, dy + 0.4));
            r = 180 * light;
            g = 95 * light;
            b = 60 * light;
            // On the lower half, 3×3-pixel cells alternate in a checkerboard, with every other
            // cell darkened by 8%.
            if (dy > 0 && ((x / 3 + y / 3) & 1))
                r *= 0.92, g *= 0.92, b *= 0.92;
        } else if (d < 1.02) {
            r = g = b = 40;  // the rim
        }
        bgr[FI_RGBA_BLUE] = clamp_byte(b + noise.next(9));
        bgr[FI_RGBA_GREEN] = clamp_byte(g + noise.next(9));
        bgr[FI_RGBA_RED] = clamp_byte(r + noise.next(9));
    }
}

}  // namespace

bool write_sample_photo(const QString& path, int width, int height) {
    qv::freeimage_bitmap dib(FreeImage_Allocate(width, height, 24));
    if (!dib)
        return false;
    // The fixed seed makes the grain, and so the pixels, the same on every call.
    grain noise{0x9E3779B9u};
    for (int y = 0; y < height; ++y)
        paint_row(FreeImage_GetScanLine(dib.get(), height - 1 - y), y, width, height, noise);  // bottom-up rows

    QByteArray profile = qv::adobe_rgb_profile_bytes();
    FreeImage_CreateICCProfile(dib.get(), profile.data(), profile.size());
    const QByteArray file = path.toLocal8Bit();
    if (!FreeImage_Save(FIF_JPEG, dib.get(), file.constData(), 92 | JPEG_SUBSAMPLING_420))
        return false;

    // The tags are written into the already saved file, so a failure here returns false although
    // the JPEG exists.
    return qv::exiftool::instance()->write_exif_data(path, {{"Make", "Quorvane"},
                                                            {"Model", "Turntable One"},
                                                            {"DateTimeOriginal", "2026:12:13 08:00:00"},
                                                            {"ExposureTime", "1/125"},
                                                            {"FNumber", "8"},
                                                            {"ISO", "200"},
                                                            {"FocalLength", "50"},
                                                            {"Orientation", "Horizontal (normal)"},
                                                            {"Artist", "Rotavue benchmark"}});
}

}  // namespace bench
