/*
 * Plain pixel storage that owns one block from the C allocator, with the pixel start moved up
 * inside it to a 16-byte boundary. Loading goes through Qt: each image is turned into 32-bit ARGB
 * and every pixel is packed into N bytes by store_argb. Copies and moves hand over or duplicate
 * that block, and the copy assignment builds a whole copy before it replaces anything. Saving
 * works the other way: the bytes are spread back into an ARGB QImage, which is then converted to
 * 8-bit indexed grey or 24-bit RGB for N of 1 or 3 before it is encoded and written.
 */
#include <qv/image/image_simple.h>

#include <qv/image/freeimage_setup.h>
#include <qv/image/qimage_encoding.h>
#include <qv/image/regular_file.h>
#include <qv/image/whole_file_qt.h>

#include <QImage>
#include <QString>
#include <QVector>

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace qv {

namespace {

// One QImage pixel (an 0xAARRGGBB word) as N plain bytes.
template <int N>
void store_argb(unsigned char* out, QRgb argb);

template <>
void store_argb<1>(unsigned char* out, QRgb argb) {
    // Grey is the truncated mean of the three channels and alpha is dropped: (10, 20, 31) gives 61
    // / 3 = 20.
    out[0] = static_cast<unsigned char>((qBlue(argb) + qGreen(argb) + qRed(argb)) / 3);
}
template <>
void store_argb<3>(unsigned char* out, QRgb argb) {
    // Three-byte storage holds red first, the reverse of the order within the QRgb word.
    out[0] = static_cast<unsigned char>(qRed(argb));
    out[1] = static_cast<unsigned char>(qGreen(argb));
    out[2] = static_cast<unsigned char>(qBlue(argb));
}
template <>
void store_argb<4>(unsigned char* out, QRgb argb) {
    // The word's bytes are copied in host memory order, which on a little-endian machine is blue,
    // green, red, alpha.
    std::memcpy(out, &argb, 4);
}

}  // namespace

template <int N, typename T>
void image_simple<N, T>::allocate_block() {
    // The 32 spare bytes make room for moving the start to alignment. (p + 16) & ~15 always lands
    // 1 to 16 bytes past the block: 0x1008 → 0x1010 and 0x1000 → 0x1010. At least 16 bytes are
    // therefore left after the pixels.
    buffer_ = std::malloc(std::size_t(count_) * N + block_slack);
    if (!buffer_)
        throw std::bad_alloc();
    const auto aligned = (reinterpret_cast<std::uintptr_t>(buffer_) + 16) & ~std::uintptr_t(15);
    data_ = reinterpret_cast<T*>(aligned);
}

template <int N, typename T>
void image_simple<N, T>::release_block() noexcept {
    // The pointers are reset so that a later release, or the destructor, does not free the same
    // block again.
    std::free(buffer_);
    buffer_ = nullptr;
    data_ = nullptr;
}

template <int N, typename T>
image_simple<N, T>::image_simple(int width, int height) noexcept
    : width_(width), height_(height), count_(std::int64_t(width) * height) {
    // With no pixels no block is allocated and data_ stays null.
    if (count_ != 0)
        allocate_block();  // throwing out of a noexcept constructor ends the process
}

template <int N, typename T>
image_simple<N, T>::image_simple(const QString& path, bool, const metadata_map&) {
    init_image_resources();
    // Surrounding whitespace is trimmed from the path before it is read.
    QImage image = read_image_with_qt(path.trimmed());
    if (image.isNull())
        return;
    // ARGB32 gives exactly one QRgb per pixel in each scan line, which is how the loop reads the
    // rows.
    if (image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_ARGB32);
    // The conversion can itself produce a null image; the storage then stays empty.
    if (image.isNull())
        return;
    width_ = image.width();
    height_ = image.height();
    count_ = std::int64_t(width_) * height_;
    if (count_ == 0)
        return;
    allocate_block();
    for (int y = 0; y < height_; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        unsigned char* out = data_row(y);
        for (int x = 0; x < width_; ++x, out += N)
            store_argb<N>(out, in[x]);
    }
}

template <int N, typename T>
image_simple<N, T>::image_simple(const image_simple& other)
    : width_(other.width_), height_(other.height_), count_(other.count_) {
    // An empty source gives a copy that owns no block, unlike the copy assignment below.
    if (count_ == 0)
        return;
    allocate_block();
    std::memcpy(data_, other.data_, std::size_t(count_) * N);
}

template <int N, typename T>
image_simple<N, T>::image_simple(image_simple&& other) noexcept
    : width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)),
      buffer_(std::exchange(other.buffer_, nullptr)),
      data_(std::exchange(other.data_, nullptr)),
      count_(std::exchange(other.count_, 0)) {}

template <int N, typename T>
image_simple<N, T>& image_simple<N, T>::operator=(const image_simple& other) {
    if (this == &other)
        return *this;
    // Built aside first, so a failed allocation leaves this image as it was.
    image_simple copy;
    copy.width_ = other.width_;
    copy.height_ = other.height_;
    copy.count_ = other.count_;
    copy.allocate_block();  // also for no pixels: a copied-to image always owns a block
    if (copy.count_ != 0)
        std::memcpy(copy.data_, other.data_, std::size_t(copy.count_) * N);
    // The move assignment frees the old block and takes over the copy's, so the copy's destructor
    // has nothing left to free.
    return *this = std::move(copy);
}

template <int N, typename T>
image_simple<N, T>& image_simple<N, T>::operator=(image_simple&& other) noexcept {
    if (this == &other)
        return *this;
    release_block();
    width_ = std::exchange(other.width_, 0);
    height_ = std::exchange(other.height_, 0);
    buffer_ = std::exchange(other.buffer_, nullptr);
    data_ = std::exchange(other.data_, nullptr);
    count_ = std::exchange(other.count_, 0);
    return *this;
}

template <int N, typename T>
bool image_simple<N, T>::save(const QString& path, std::string format, int quality, bool, int, int) const {
    const QByteArray bytes = encoded(path, format, quality);
    // Success needs encoded bytes and an empty result from write_whole_file.
    return !bytes.isEmpty() && write_whole_file(path, bytes).isEmpty();
}

template <int N, typename T>
QByteArray image_simple<N, T>::encoded(const QString& path, const std::string& format, int quality) const {
    QImage argb(width_, height_, QImage::Format_ARGB32);
    // A zero width or height gives a null QImage.
    if (argb.isNull())
        return {};  // no pixels (or no memory for them): nothing to write
    for (int y = 0; y < height_; ++y) {
        const unsigned char* in = data_row(y);
        auto* out = reinterpret_cast<QRgb*>(argb.scanLine(y));
        for (int x = 0; x < width_; ++x, in += N) {
            // A grey value g becomes opaque (g, g, g): 0x80 gives 0xFF808080. Three-byte pixels
            // shift red to bits 16 and green to bits 8.
            if constexpr (N == 1)
                out[x] = 0xFF000000u + in[0] * 0x010101u;
            else if constexpr (N == 3)
                out[x] = 0xFF000000u + (QRgb(in[0]) << 16) + (QRgb(in[1]) << 8) + in[2];
            else
                std::memcpy(&out[x], in, 4);
        }
    }
    QImage written;
    if constexpr (N == 1) {
        // Palette index i holds grey i, so the Indexed8 conversion stores each pixel's grey value
        // as its index.
        QVector<QRgb> grey_ramp(256);
        for (int i = 0; i < 256; ++i)
            grey_ramp[i] = 0xFF000000u + QRgb(i) * 0x010101u;
        written = argb.convertToFormat(QImage::Format_Indexed8, grey_ramp);
    } else if constexpr (N == 3) {
        written = argb.convertToFormat(QImage::Format_RGB888);
    } else {
        written = argb;
    }
    return encoded_qimage(written, path, format, quality);
}

template <int N, typename T>
image_simple<N, T>::~image_simple() {
    release_block();
}

template class image_simple<1, unsigned char>;
template class image_simple<3, unsigned char>;
template class image_simple<4, unsigned char>;

}  // namespace qv
