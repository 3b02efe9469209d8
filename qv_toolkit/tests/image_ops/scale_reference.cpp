/*
 * Computes the expected result of bilinear scaling for 8-bit interleaved images using plain loops.
 * reference_scaled_bilinear enlarges if either target dimension is larger than the source: each
 * target pixel is blended from four source pixels found by position. Otherwise reduce shrinks the
 * image in two passes through reduce_line. The first pass shrinks each row of each channel to the
 * target width in an intermediate image, and the second shrinks each column of that image to the
 * target height. Equal sizes take the reduction path, which copies every line unchanged.
 */
#include "scale_reference.h"

#include <algorithm>
#include <cmath>

namespace ops_test {

namespace {

// The budget walk: n values of one channel to m.
std::vector<std::uint8_t> reduce_line(const std::vector<std::uint8_t>& source, int m) {
    // Each target owns n units and each source value is worth m, so budget is what the current
    // target may still take, and the sum times m/n is its average. For n = 3, m = 2 and values 30,
    // 60, 90: target 0 takes 30 and half of 60, giving round(60·2/3) = 40. Target 1 takes the
    // other half of 60 and 90, giving round(120·2/3) = 80.
    const int n = int(source.size());
    std::vector<std::uint8_t> target(std::size_t(m), 0);
    float accumulator = 0;
    int budget = n;
    int k = 0;
    for (int j = 0; j < m; ++j) {
        while (budget >= m) {
            accumulator += source[std::size_t(k)];
            ++k;
            budget -= m;
        }
        // A source value that straddles two targets gives this one the fraction budget/m. The
        // budget then goes negative, and -budget/m is the share of the same value that starts the
        // next target's sum.
        if (budget > 0) {
            accumulator += source[std::size_t(k)] * (float(budget) / float(m));
            budget -= m;
        }
        target[std::size_t(j)] = static_cast<std::uint8_t>(std::round(accumulator * (float(m) / float(n))));
        if (budget != 0) {
            accumulator = source[std::size_t(k)] * (float(-budget) / float(m));
            ++k;
        } else {
            accumulator = 0;
        }
        budget += n;
    }
    return target;
}

plain_image reduce(const plain_image& source, int width, int height) {
    // The horizontal pass keeps the source height; only the width shrinks here.
    plain_image between{width, source.height, source.channels, {}};
    between.bytes.resize(std::size_t(width * source.height * source.channels));
    for (int y = 0; y < source.height; ++y)
        for (int c = 0; c < source.channels; ++c) {
            std::vector<std::uint8_t> line;
            for (int x = 0; x < source.width; ++x)
                line.push_back(source.at(x, y, c));
            const std::vector<std::uint8_t> reduced = reduce_line(line, width);
            for (int x = 0; x < width; ++x)
                between.at(x, y, c) = reduced[std::size_t(x)];
        }
    // The vertical pass reads the columns of the intermediate image, so each output pixel is the
    // row reduction followed by the column reduction.
    plain_image result{width, height, source.channels, {}};
    result.bytes.resize(std::size_t(width * height * source.channels));
    for (int x = 0; x < width; ++x)
        for (int c = 0; c < source.channels; ++c) {
            std::vector<std::uint8_t> column;
            for (int y = 0; y < source.height; ++y)
                column.push_back(between.at(x, y, c));
            const std::vector<std::uint8_t> reduced = reduce_line(column, height);
            for (int y = 0; y < height; ++y)
                result.at(x, y, c) = reduced[std::size_t(y)];
        }
    return result;
}

// Source position in 1/1024 pixel, kept inside the source.
void position(int i, int source_size, int target_size, int& index, int& weight) {
    // The step is source pixels per target pixel, in 1/1024 pixel. For source 2 and target 4, step
    // is 512: i = 1 gives s = 512 + 2 − 480 = 34, which is index 0, weight 8. i = 0 gives −478,
    // which is clamped to 0.
    const float step = float((source_size * 1024.0) / target_size);
    long s = long(float(i) * step) + target_size / source_size - 480;
    if (s < 0)
        s = 0;
    // index is the whole pixel, clamped to the last one. weight keeps the top 8 of the 10 fraction
    // bits, so it stays within 0..255 for the 256-step blends in enlarge.
    index = std::min(int(s >> 10), source_size - 1);
    weight = int((s & 1023) >> 2);
}

plain_image enlarge(const plain_image& source, int width, int height) {
    plain_image result{width, height, source.channels, {}};
    result.bytes.resize(std::size_t(width * height * source.channels));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int ix, fx, iy, fy;
            position(x, source.width, width, ix, fx);
            position(y, source.height, height, iy, fy);
            // At the last column or row the neighbour is the pixel itself, so every read stays
            // inside the source.
            const int nx = ix < source.width - 1 ? ix + 1 : ix;
            const int ny = iy < source.height - 1 ? iy + 1 : iy;
            for (int c = 0; c < source.channels; ++c) {
                // Both columns are blended vertically first and then horizontally, truncating with
                // a shift after each step. Changing that order or the rounding can change the
                // resulting bytes.
                const int left = ((256 - fy) * source.at(ix, iy, c) + fy * source.at(ix, ny, c)) >> 8;
                const int right = ((256 - fy) * source.at(nx, iy, c) + fy * source.at(nx, ny, c)) >> 8;
                result.at(x, y, c) = static_cast<std::uint8_t>(((256 - fx) * left + fx * right) >> 8);
            }
        }
    return result;
}

}  // namespace

plain_image reference_scaled_bilinear(const plain_image& source, int width, int height) {
    // An enlargement in either direction sends both axes through enlarge, even when the other axis
    // shrinks. reduce only runs when neither dimension grows.
    if (source.width < width || source.height < height)
        return enlarge(source, width, height);
    return reduce(source, width, height);
}

}  // namespace ops_test
