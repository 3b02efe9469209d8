#pragma once
// Small images made in code for the pixel-operation tests, for any of the five storages.
#include <qv/image/image_unified.h>
#include <qv/image/pixel_view.h>

#include <stk/global_storage.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace ops_test {

using grey = qv::image_unified<qv::image_simple<1, unsigned char>>;
using rgb = qv::image_unified<qv::image_simple<3, unsigned char>>;
using plain4 = qv::image_unified<qv::image_simple<4, unsigned char>>;
using freeimage = qv::image_unified<qv::image_freeimage>;
using crossbreed = qv::image_unified<qv::image_crossbreed>;

// A pixel as a number: its bytes in memory order, the first byte lowest.
using value_function = std::function<std::uint32_t(int x, int y)>;

template <typename Image>
Image make_image(int width, int height, const value_function& value) {
    Image image(width, height, false);
    const qv::pixel_view view = qv::writable_view_of(image.storage());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t v = value(x, y);
            for (int b = 0; b < view.bytes_per_pixel; ++b)
                view.at(x, y)[b] = static_cast<unsigned char>(v >> (8 * b));
        }
    return image;
}

// An 8-bit grey FreeImage image.
freeimage make_grey_freeimage(int width, int height, const value_function& value);

template <typename Image>
std::uint32_t value_at(const Image& image, int x, int y) {
    const qv::pixel_view view = qv::view_of(image.storage());
    std::uint32_t v = 0;
    for (int b = 0; b < view.bytes_per_pixel && b < 4; ++b)
        v |= std::uint32_t(view.at(x, y)[b]) << (8 * b);
    return v;
}

// Every pixel's bytes, rows without their padding.
template <typename Image>
std::vector<unsigned char> pixel_bytes(const Image& image) {
    const qv::pixel_view view = qv::view_of(image.storage());
    std::vector<unsigned char> bytes;
    for (int y = 0; y < view.height; ++y)
        bytes.insert(bytes.end(), view.row(y), view.row(y) + std::ptrdiff_t(view.width) * view.bytes_per_pixel);
    return bytes;
}

// One row or one column of a 1-byte image as numbers.
template <typename Image>
std::vector<int> row_values(const Image& image, int y) {
    std::vector<int> values;
    for (int x = 0; x < image.width(); ++x)
        values.push_back(int(value_at(image, x, y)));
    return values;
}

// Random bytes, the same for the same seed.
inline value_function random_values(unsigned seed) {
    auto engine = std::make_shared<std::mt19937>(seed);
    return [engine](int, int) { return static_cast<std::uint32_t>((*engine)()); };
}

// Sets "custom_core_count" for the life of the object.
class scoped_core_count {
public:
    explicit scoped_core_count(int count) { stk::global_int::set("custom_core_count", count); }
    ~scoped_core_count() { stk::global_int::erase("custom_core_count"); }
    scoped_core_count(const scoped_core_count&) = delete;
    scoped_core_count& operator=(const scoped_core_count&) = delete;
};

// Runs `make` on 1 and on 8 threads and expects the same bytes.
template <typename Image>
void expect_same_on_1_and_8_threads(const std::function<Image()>& make) {
    Image one;
    {
        scoped_core_count count(1);
        one = make();
    }
    scoped_core_count count(8);
    const Image eight = make();
    ASSERT_EQ(one.width(), eight.width());
    ASSERT_EQ(one.height(), eight.height());
    EXPECT_EQ(pixel_bytes(one), pixel_bytes(eight));
}

using all_storages = testing::Types<grey, rgb, plain4, freeimage, crossbreed>;
using scalable_storages = testing::Types<grey, plain4, freeimage, crossbreed>;

}  // namespace ops_test
