#pragma once
// Plain pixel storage: N bytes a pixel (1 grey; 3 red, green, blue; 4 blue, green, red, alpha),
// rows top-down without gaps, in one 16-byte-aligned block from the C allocator.
#include <qv/image/metadata.h>
#include <qv/image/pixel.h>

#include <cstddef>
#include <cstdint>
#include <string>

class QByteArray;
class QString;

namespace qv {

template <int N, typename T = unsigned char>
class image_simple {
    static_assert(N == 1 || N == 3 || N == 4, "plain storages hold 1, 3 or 4 bytes a pixel");
    static_assert(sizeof(T) == 1, "plain storages hold bytes");

public:
    using Pixel = pixel<N, T>;

    image_simple() = default;
    // Pixels are left unset. A block that can't be allocated ends the process (terminate).
    image_simple(int width, int height) noexcept;
    // Reads the file through Qt; an unreadable file gives an empty storage. The bool and the
    // map are not used here (the unified image hands every storage the same arguments).
    image_simple(const QString& path, bool unused, const metadata_map& unused_metadata);
    image_simple(const image_simple& other);
    image_simple(image_simple&& other) noexcept;
    image_simple& operator=(const image_simple& other);
    image_simple& operator=(image_simple&& other) noexcept;
    ~image_simple();

    int width() const { return width_; }
    int height() const { return height_; }
    std::int64_t pixel_count() const { return count_; }
    static constexpr int bytes_per_pixel() { return N; }
    int bytes_per_line() const { return width_ * N; }
    bool empty() const { return count_ == 0; }

    T* data() { return data_; }
    const T* data() const { return data_; }
    T* data_row(int y) { return data_ + std::ptrdiff_t(y) * width_ * N; }
    const T* data_row(int y) const { return data_ + std::ptrdiff_t(y) * width_ * N; }
    Pixel& at(int x, int y) { return *reinterpret_cast<Pixel*>(data_row(y) + std::ptrdiff_t(x) * N); }
    const Pixel& at(int x, int y) const {
        return *reinterpret_cast<const Pixel*>(data_row(y) + std::ptrdiff_t(x) * N);
    }

    // Writes the pixels through a QImage: grey as 8-bit indexed with the grey ramp, RGB as 24-bit,
    // four bytes as ARGB; `format` names Qt's format (empty: from the suffix). The flag and the
    // two sizes are not used (the storage's own size is). Returns whether the file was written
    // (whole, whole_file.h): a storage without pixels writes nothing.
    bool save(const QString& path, std::string format, int quality, bool unused, int unused_width,
              int unused_height) const;
    // The file's bytes that save writes; empty when there is nothing to write.
    QByteArray encoded(const QString& path, const std::string& format, int quality) const;

    // The start of the block and its size, for tests of the layout guarantees.
    const void* block() const { return buffer_; }
    static constexpr std::size_t block_slack = 32;

private:
    void allocate_block();  // count_ × N + 32 bytes; throws std::bad_alloc
    void release_block() noexcept;

    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    void* buffer_ = nullptr;
    T* data_ = nullptr;
    std::int64_t count_ = 0;
};

extern template class image_simple<1, unsigned char>;
extern template class image_simple<3, unsigned char>;
extern template class image_simple<4, unsigned char>;

}  // namespace qv
