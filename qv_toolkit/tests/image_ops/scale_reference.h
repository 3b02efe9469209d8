#pragma once
// scaled_bilinear written out the plain way, straight from its description, to check the
// library's fast version byte for byte: the enlargement pixel by pixel, the reduction as two
// whole passes, the second one walking down each column.
#include <cstdint>
#include <vector>

namespace ops_test {

struct plain_image {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<std::uint8_t> bytes;  // rows without gaps

    std::uint8_t& at(int x, int y, int c) { return bytes[std::size_t((y * width + x) * channels + c)]; }
    std::uint8_t at(int x, int y, int c) const { return bytes[std::size_t((y * width + x) * channels + c)]; }
};

plain_image reference_scaled_bilinear(const plain_image& source, int width, int height);

}  // namespace ops_test
