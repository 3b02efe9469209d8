#pragma once
// The box blur's two passes, written once for its two vector bodies. Only image_blur_sse2.cpp and
// image_blur_avx2.cpp include this, each after defining QV_BLUR_TARGET (empty, or the AVX2 target
// attribute) and its own `lanes` type. Everything here sits in an unnamed namespace, so each body
// gets its own copy compiled for its own instruction set, and no AVX2 code can stand in for the
// SSE2 code at link time.
#ifndef QV_BLUR_TARGET
#error "define QV_BLUR_TARGET before including image_blur_body.h"
#endif

#include <qv/image/image_threaded_process.h>
#include <qv/image/pixel_view.h>

#include <stk/scoped_timer.h>

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace qv {
namespace {

struct blur_plan {
    pixel_view image;  // read by the row pass, written by the column pass
    pixel_view temp;   // the row means
    int radius;
    int window;        // 2 radius + 1
    float reciprocal;  // 1 / window, single precision
};

inline int clamp_index(int i, int last) {
    return i < 0 ? 0 : (i > last ? last : i);
}

// The mean of a window sum of one pixel's four channels: the float product with 1 / window,
// rounded to nearest (ties to even), limited to 0 … 255 by the packs.
QV_BLUR_TARGET inline std::uint32_t mean_pixel(__m128i sum, __m128 reciprocal) {
    const __m128i rounded = _mm_cvtps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(sum), reciprocal));
    const __m128i words = _mm_packs_epi32(rounded, rounded);
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
}

// One step of the row pass: add the pixel entering the window, write the mean, take away the
// pixel leaving it.
template <typename Lanes>
QV_BLUR_TARGET inline void row_step(__m128i& sum, const std::uint32_t* in, int* out, int x, int entering,
                                    int leaving, __m128 reciprocal) {
    sum = _mm_add_epi32(sum, Lanes::widen_pixel(in[entering]));
    _mm_stream_si32(out + x, static_cast<int>(mean_pixel(sum, reciprocal)));
    sum = _mm_sub_epi32(sum, Lanes::widen_pixel(in[leaving]));
}

// Rows top … bottom of the image into the temporary image: running sums along each row, one
// pixel added and one taken away per step, in three stretches so that only the ends clamp.
template <typename Lanes>
QV_BLUR_TARGET void blur_rows(const blur_plan& plan, int top, int bottom) {
    const int w = plan.image.width;
    const int r = plan.radius;
    const int last = w - 1;
    const int left_end = std::min(r, w);                // the pixel leaving is clamped to 0
    const int right_start = std::max(left_end, w - r);  // from here the pixel entering is clamped
    const __m128 reciprocal = _mm_set1_ps(plan.reciprocal);
    for (int y = top; y <= bottom; ++y) {
        const auto* in = reinterpret_cast<const std::uint32_t*>(plan.image.row(y));
        auto* out = reinterpret_cast<int*>(plan.temp.row(y));
        __m128i sum = _mm_setzero_si128();
        for (int x = -r; x < r; ++x)
            sum = _mm_add_epi32(sum, Lanes::widen_pixel(in[clamp_index(x, last)]));
        int x = 0;
        for (; x < left_end; ++x)
            row_step<Lanes>(sum, in, out, x, std::min(x + r, last), 0, reciprocal);
        for (; x < right_start; ++x)
            row_step<Lanes>(sum, in, out, x, x + r, x - r, reciprocal);
        for (; x < w; ++x)
            row_step<Lanes>(sum, in, out, x, last, x - r, reciprocal);
    }
    _mm_sfence();  // the streamed row means are in memory before the column pass reads them
}

// Rows top … bottom of the image from the temporary image: running sums down groups of
// Lanes::group adjacent columns, then the tail columns one pixel at a time, rounded down.
template <typename Lanes>
QV_BLUR_TARGET void blur_columns(const blur_plan& plan, int top, int bottom) {
    const int w = plan.image.width;
    const int r = plan.radius;
    const int last = plan.image.height - 1;
    const int grouped = w - w % Lanes::group;
    const __m128 reciprocal = _mm_set1_ps(plan.reciprocal);
    const auto at = [&plan, last](int y, int x) { return plan.temp.row(clamp_index(y, last)) + 4 * x; };

    for (int x = 0; x < grouped; x += Lanes::group) {
        typename Lanes::sums sum = Lanes::zero();
        for (int y = top - r; y < top + r; ++y)
            Lanes::add(sum, at(y, x));
        for (int y = top; y <= bottom; ++y) {
            Lanes::add(sum, at(y + r, x));
            Lanes::store_mean(plan.image.row(y) + 4 * x, sum, reciprocal);
            Lanes::subtract(sum, at(y - r, x));
        }
    }

    for (int x = grouped; x < w; ++x) {
        int sum[4] = {0, 0, 0, 0};
        const auto add = [&sum](const unsigned char* p, int sign) {
            for (int c = 0; c < 4; ++c)
                sum[c] += sign * p[c];
        };
        for (int y = top - r; y < top + r; ++y)
            add(at(y, x), 1);
        for (int y = top; y <= bottom; ++y) {
            add(at(y + r, x), 1);
            unsigned char* out = plan.image.row(y) + 4 * x;
            for (int c = 0; c < 4; ++c)
                out[c] = static_cast<unsigned char>(std::min(255, sum[c] / plan.window));
            add(at(y - r, x), -1);
        }
    }
}

// The whole blur: rows into a temporary image, columns back, each pass over all threads.
template <typename Lanes>
void run_box_blur(image_unified<image_freeimage>& image, int radius) {
    const int w = image.width();
    const int h = image.height();
    image_unified<image_freeimage> temp(w, h, false);
    const blur_plan plan{view_of(image.storage()), view_of(temp.storage()), radius, 2 * radius + 1,
                         1.0f / float(2 * radius + 1)};
    if (plan.image.empty() || plan.temp.empty())
        return;
    const std::uint64_t bytes = std::uint64_t(w) * std::uint64_t(h) * 8;
    const QRect whole(0, 0, w, h);
    {
        scoped_timer timer("rows", true, bytes);
        image_threaded_process(
            image, whole, [&plan](image_unified<image_freeimage>&, QRect band) {
                blur_rows<Lanes>(plan, band.top(), band.bottom());
            },
            false);
    }
    {
        scoped_timer timer("columns", true, bytes);
        image_threaded_process(
            image, whole, [&plan](image_unified<image_freeimage>&, QRect band) {
                blur_columns<Lanes>(plan, band.top(), band.bottom());
            },
            false);
    }
}

}  // namespace
}  // namespace qv
