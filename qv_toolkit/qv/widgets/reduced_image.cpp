#include <qv/widgets/reduced_image.h>

#include <qv/image/image_threaded_process.h>

#include <QRect>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace qv {

namespace {

// Blocks of at most 16 x 16 pixels per pass: their channel sums fit the 16-bit lanes below.
constexpr int max_halvings_per_pass = 4;

// A pixel's four 8-bit channels spread into the four 16-bit lanes of a 64-bit word (blue,
// red, green, alpha), so that one addition sums all four.
inline std::uint64_t spread(QRgb p) {
    return std::uint64_t(p & 0x00ff00ffu) | (std::uint64_t(p & 0xff00ff00u) << 24);
}

inline int lane(std::uint64_t sums, int shift, std::uint32_t count) {
    return int(((sums >> shift) & 0xffffu) + count / 2) / int(count);
}

struct block_geometry {
    const uchar* source;
    qsizetype source_stride;
    int source_width;
    int source_height;
    int block;  // pixels along each side
    uchar* target;
    qsizetype target_stride;
    int width;
};

template <bool premultiply>
void reduce_rows(const block_geometry& g, int first_row, int end_row) {
    std::vector<std::uint64_t> sums(std::size_t(g.width));
    // A source narrower or lower than one block makes one block of what there is.
    const int columns = std::min(g.block, g.source_width);
    for (int y = first_row; y < end_row; ++y) {
        std::fill(sums.begin(), sums.end(), 0u);
        const int top = y * g.block;
        const int bottom = std::min(top + g.block, g.source_height);
        for (int row = top; row < bottom; ++row) {
            const auto* pixels = reinterpret_cast<const QRgb*>(g.source + g.source_stride * row);
            for (int x = 0; x < g.width; ++x) {
                const QRgb* block = pixels + std::size_t(x) * std::size_t(g.block);
                std::uint64_t sum = sums[std::size_t(x)];
                for (int i = 0; i < columns; ++i) {
                    const QRgb p = block[i];
                    sum += spread(premultiply && qAlpha(p) != 255 ? qPremultiply(p) : p);
                }
                sums[std::size_t(x)] = sum;
            }
        }
        const std::uint32_t count = std::uint32_t(bottom - top) * std::uint32_t(columns);
        auto* out = reinterpret_cast<QRgb*>(g.target + g.target_stride * y);
        for (int x = 0; x < g.width; ++x) {
            const std::uint64_t sum = sums[std::size_t(x)];
            out[x] = qRgba(lane(sum, 16, count), lane(sum, 32, count), lane(sum, 0, count), lane(sum, 48, count));
        }
    }
}

}  // namespace

QImage reduced_image(const QImage& given, int halvings) {
    if (given.isNull() || halvings <= 0)
        return given;
    halvings = std::min(halvings, 30);
    if (halvings > max_halvings_per_pass)
        return reduced_image(reduced_image(given, max_halvings_per_pass), halvings - max_halvings_per_pass);
    const QImage::Format format = given.format();
    const bool direct = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
                        format == QImage::Format_ARGB32_Premultiplied;
    const QImage source = direct ? given : given.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int block = 1 << halvings;
    const int width = std::max(1, source.width() >> halvings);
    const int height = std::max(1, source.height() >> halvings);

    image_unified<image_crossbreed> bands;  // carries the result through the library's threads
    static_cast<QImage&>(bands.storage()) = QImage(width, height,
                                                   source.format() == QImage::Format_RGB32
                                                       ? QImage::Format_RGB32
                                                       : QImage::Format_ARGB32_Premultiplied);
    QImage& result = bands.storage();
    if (result.isNull())
        return {};
    // The addresses are taken here, once: the workers only read and write through them.
    const block_geometry geometry{source.constBits(), source.bytesPerLine(), source.width(), source.height(),
                                  block,              result.bits(),         result.bytesPerLine(), width};
    const bool premultiply = source.format() == QImage::Format_ARGB32;
    image_threaded_process(bands, QRect(0, 0, width, height),
                           [&geometry, premultiply](image_unified<image_crossbreed>&, QRect band) {
                               (premultiply ? reduce_rows<true> : reduce_rows<false>)(geometry, band.top(),
                                                                                       band.bottom() + 1);
                           },
                           false);
    return result;
}

}  // namespace qv
