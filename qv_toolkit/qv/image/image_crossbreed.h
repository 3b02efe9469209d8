#pragma once
// The storage that is itself a QImage (32-bit ARGB, bytes blue, green, red, alpha; rows
// top-down), so an image of the library can be handed straight to Qt painting. Its plain part
// is never filled: the pixels live in the QImage.
#include <qv/image/image_simple.h>
#include <qv/image/metadata.h>
#include <qv/image/pixel.h>

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>
#include <vector>

namespace qv {

class image_crossbreed : public image_simple<4, unsigned char>, public QImage {
public:
    using Pixel = pixel_argb;

    image_crossbreed() = default;
    // A failed allocation shows the out-of-memory box and leaves a null image.
    image_crossbreed(int width, int height, pixel_argb fill);
    image_crossbreed(int width, int height);
    // Reads the file through Qt as ARGB32; an unreadable file gives a null image.
    image_crossbreed(const QString& path, bool unused, const metadata_map& unused_metadata);
    // Copies are deep, so drawing into one never shows in the other.
    image_crossbreed(const image_crossbreed& other);
    // Shares the pixels with the source, which keeps them.
    image_crossbreed(image_crossbreed&& other);
    // Shares the pixels (Qt's implicit sharing) until either side writes.
    image_crossbreed& operator=(const image_crossbreed& other);
    image_crossbreed& operator=(image_crossbreed&& other);
    ~image_crossbreed() override = default;

    // The pixel access of the QImage part (the plain part's own accessors are hidden).
    using QImage::height;
    using QImage::width;
    static constexpr int bytes_per_pixel() { return 4; }
    int bytes_per_line() const { return static_cast<int>(bytesPerLine()); }
    std::int64_t pixel_count() const { return std::int64_t(width()) * height(); }
    bool empty() const { return isNull(); }
    unsigned char* data() { return bits(); }
    const unsigned char* data() const { return constBits(); }
    unsigned char* data_row(int y) { return scanLine(y); }
    const unsigned char* data_row(int y) const { return constScanLine(y); }
    pixel_argb& at(int x, int y) { return reinterpret_cast<pixel_argb*>(scanLine(y))[x]; }
    const pixel_argb& at(int x, int y) const { return reinterpret_cast<const pixel_argb*>(constScanLine(y))[x]; }

    // The library's one message box, "Out Of Memory while creating an image.". It is modal and
    // belongs to the GUI thread: from another thread it is posted there and the caller goes on.
    // While nobody is there to answer it (qv/image/unattended.h) it is logged instead.
    static void show_out_of_memory(int width, int height);
};

// A shared QImage; reading through an empty handle first stores an empty QImage in it.
using shared_qimage = std::shared_ptr<QImage>;

shared_qimage load_shared_qimage(const QString& path);
shared_qimage converted_shared_qimage(shared_qimage& handle, QImage::Format format,
                                      Qt::ImageConversionFlags flags = Qt::AutoColor);
shared_qimage converted_shared_qimage(shared_qimage& handle, QImage::Format format,
                                      const std::vector<QRgb>& colour_table,
                                      Qt::ImageConversionFlags flags = Qt::AutoColor);
// All pixels 0; the out-of-memory box when the image can't be allocated.
shared_qimage new_shared_qimage(QSize size, QImage::Format format);
// Writes `value` into every 32-bit pixel of `rect` that lies inside the image.
void fill_shared_qimage(shared_qimage& handle, QRect rect, std::uint32_t value);

}  // namespace qv
