// image_unified::scaled_bilinear: bilinear enlargement in 10-bit fixed point, and reduction by
// area averaging, first along the rows, then along the columns, each rounded to 8 bits.
//
// The reduction keeps the arithmetic of two whole passes (single-precision sums in a fixed
// order, each pass rounded) but walks memory in one: every band of result rows reduces the
// source rows it needs along their length as it reaches them, keeping the few that one result
// row takes, and sums each result row down those rows in one pass. No intermediate image is
// allocated, each source byte is read once, and every column sees the same additions in the same
// order as a walk down the column would give it.
#include <qv/image/image_scale_common.h>
#include <qv/image/image_threaded_process.h>
#include <qv/image/pixel_view.h>

#include <stk/scoped_timer.h>

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace qv {

namespace {

// ---- area averaging

// How target j of a line of n values reduced to m takes its values: the rest of a value it shares
// with target j − 1, whole values, and part of a value it shares with target j + 1.
struct area_target {
    int rest = -1;  // index, or -1
    float rest_weight = 0;
    int first = 0;
    int count = 0;
    int partial = -1;  // index, or -1
    float partial_weight = 0;
};

struct area_schedule {
    std::vector<area_target> targets;
    float norm = 0;     // m / n
    int uniform = 0;    // n / m when every target takes that many whole values and nothing else
};

// Every source value has m units to give and every target takes n: the budget b counts what the
// current target may still take.
area_schedule make_area_schedule(int n, int m) {
    area_schedule schedule;
    schedule.norm = float(m) / float(n);
    schedule.targets.resize(std::size_t(m));
    int b = n;
    int k = 0;
    int rest = -1;
    float rest_weight = 0;
    for (area_target& target : schedule.targets) {
        target.rest = rest;
        target.rest_weight = rest_weight;
        target.first = k;
        while (b >= m) {
            ++target.count;
            ++k;
            b -= m;
        }
        if (b > 0) {
            target.partial = k;
            target.partial_weight = float(b) / float(m);
            b -= m;
        }
        rest = -1;
        if (b != 0) {
            rest = k;
            rest_weight = float(-b) / float(m);
            ++k;
        }
        b += n;
    }
    if (n % m == 0)
        schedule.uniform = n / m;
    return schedule;
}

// roundf for values from 0 to 2^31, four at a time: truncate, then add one where the cut-off part
// is a half or more. (Adding 0.5 first would round 0.49999997 up.)
inline __m128i round_half_up(__m128 v) {
    const __m128i whole = _mm_cvttps_epi32(v);
    const __m128 fraction = _mm_sub_ps(v, _mm_cvtepi32_ps(whole));
    return _mm_sub_epi32(whole, _mm_castps_si128(_mm_cmpge_ps(fraction, _mm_set1_ps(0.5f))));
}

inline unsigned char round_to_byte(float v) {
    return static_cast<unsigned char>(std::min(std::round(v), 255.0f));
}

inline __m128 load_pixel(const unsigned char* p) {
    const __m128i zero = _mm_setzero_si128();
    std::int32_t word;
    std::memcpy(&word, p, 4);
    const __m128i bytes = _mm_cvtsi32_si128(word);
    return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero));
}

inline void store_pixel(unsigned char* p, __m128 v) {
    const __m128i words = _mm_packs_epi32(round_half_up(v), _mm_setzero_si128());
    const std::int32_t word = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
    std::memcpy(p, &word, 4);
}

// Sixteen bytes of a row as four vectors of floats.
struct sixteen_floats {
    __m128 v[4];
};

inline sixteen_floats widen(const unsigned char* bytes16) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes16));
    const __m128i low = _mm_unpacklo_epi8(bytes, zero);
    const __m128i high = _mm_unpackhi_epi8(bytes, zero);
    return {{_mm_cvtepi32_ps(_mm_unpacklo_epi16(low, zero)), _mm_cvtepi32_ps(_mm_unpackhi_epi16(low, zero)),
             _mm_cvtepi32_ps(_mm_unpacklo_epi16(high, zero)), _mm_cvtepi32_ps(_mm_unpackhi_epi16(high, zero))}};
}

// The sum of c whole pixels from p, added left to right; four at a time where it can.
inline __m128 sum_of_pixels(const unsigned char* p, int c) {
    __m128 sum;
    int i;
    if (c >= 4) {
        const sixteen_floats f = widen(p);
        sum = _mm_add_ps(_mm_add_ps(_mm_add_ps(f.v[0], f.v[1]), f.v[2]), f.v[3]);
        i = 4;
    } else {
        sum = load_pixel(p);
        i = 1;
    }
    for (; i + 4 <= c; i += 4) {
        const sixteen_floats f = widen(p + 4 * i);
        for (const __m128& v : f.v)
            sum = _mm_add_ps(sum, v);
    }
    for (; i < c; ++i)
        sum = _mm_add_ps(sum, load_pixel(p + 4 * i));
    return sum;
}

// A whole-number factor: every target is the mean of c neighbours. Halving, the commonest,
// takes two targets from one 16-byte load.
void reduce_row_4_uniform(const unsigned char* in, unsigned char* out, int targets, int c, float norm_value) {
    const __m128 norm = _mm_set1_ps(norm_value);
    int j = 0;
    if (c == 2) {
        for (; j + 2 <= targets; j += 2, in += 16, out += 8) {
            const sixteen_floats f = widen(in);
            const __m128i pair = _mm_packs_epi32(round_half_up(_mm_mul_ps(_mm_add_ps(f.v[0], f.v[1]), norm)),
                                                 round_half_up(_mm_mul_ps(_mm_add_ps(f.v[2], f.v[3]), norm)));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(pair, pair));
        }
    }
    for (; j < targets; ++j, in += 4 * c, out += 4)
        store_pixel(out, _mm_mul_ps(sum_of_pixels(in, c), norm));
}

// One source row of 4-byte pixels to its reduced row; the four channels ride in one register.
void reduce_row_4(const unsigned char* in, unsigned char* out, const area_schedule& schedule) {
    if (schedule.uniform > 0) {
        reduce_row_4_uniform(in, out, int(schedule.targets.size()), schedule.uniform, schedule.norm);
        return;
    }
    const __m128 norm = _mm_set1_ps(schedule.norm);
    unsigned char* target_pixel = out;
    for (const area_target& t : schedule.targets) {
        __m128 sum;
        if (t.rest >= 0) {
            sum = _mm_mul_ps(load_pixel(in + 4 * t.rest), _mm_set1_ps(t.rest_weight));
            for (int i = 0; i < t.count; ++i)
                sum = _mm_add_ps(sum, load_pixel(in + 4 * (t.first + i)));
        } else {
            sum = t.count > 0 ? sum_of_pixels(in + 4 * t.first, t.count) : _mm_setzero_ps();
        }
        if (t.partial >= 0)
            sum = _mm_add_ps(sum, _mm_mul_ps(load_pixel(in + 4 * t.partial), _mm_set1_ps(t.partial_weight)));
        store_pixel(target_pixel, _mm_mul_ps(sum, norm));
        target_pixel += 4;
    }
}

void reduce_row_1(const unsigned char* in, unsigned char* out, const area_schedule& schedule) {
    for (const area_target& t : schedule.targets) {
        float sum = t.rest >= 0 ? float(in[t.rest]) * t.rest_weight : 0.0f;
        for (int i = 0; i < t.count; ++i)
            sum += float(in[t.first + i]);
        if (t.partial >= 0)
            sum += float(in[t.partial]) * t.partial_weight;
        *out++ = round_to_byte(sum * schedule.norm);
    }
}

// The reduced source rows that one result row needs, by source row index: a window that slides
// down the band, so that the row two result rows share is reduced once.
class reduced_rows {
public:
    reduced_rows(std::size_t row_bytes, int capacity)
        : row_bytes_(row_bytes), capacity_(capacity), bytes_(row_bytes * std::size_t(capacity)) {}

    template <typename Reduce>
    void cover(int first, int last, const Reduce& reduce) {
        for (int k = std::max(first, next_); k <= last; ++k)
            reduce(k, row(k));
        next_ = std::max(next_, last + 1);
    }
    unsigned char* row(int k) { return bytes_.data() + row_bytes_ * std::size_t(k % capacity_); }

private:
    std::size_t row_bytes_;
    int capacity_;
    int next_ = 0;
    std::vector<unsigned char> bytes_;
};

// Result row from the reduced rows of its target, column by column in one pass: the sum of each
// byte position starts at the rest of the shared row (or the first whole row), adds the whole
// rows top to bottom, then the share of the partial row.
void reduce_down(reduced_rows& rows, const area_target& t, float norm, std::size_t row_bytes, unsigned char* out) {
    const bool has_rest = t.rest >= 0;
    const int whole_from = has_rest ? t.first : t.first + 1;
    const int whole_end = t.first + t.count;
    const bool has_partial = t.partial >= 0;
    const __m128 rest_weight = _mm_set1_ps(t.rest_weight);
    const __m128 partial_weight = _mm_set1_ps(t.partial_weight);
    const __m128 scale = _mm_set1_ps(norm);
    const unsigned char* start_row = rows.row(has_rest ? t.rest : t.first);
    const bool empty_start = !has_rest && t.count == 0;  // a target made of a partial row alone

    std::size_t i = 0;
    for (; i + 16 <= row_bytes; i += 16) {
        sixteen_floats sum = empty_start ? sixteen_floats{{_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(),
                                                          _mm_setzero_ps()}}
                                         : widen(start_row + i);
        if (has_rest)
            for (__m128& v : sum.v)
                v = _mm_mul_ps(v, rest_weight);
        for (int k = whole_from; k < whole_end; ++k) {
            const sixteen_floats add = widen(rows.row(k) + i);
            for (int q = 0; q < 4; ++q)
                sum.v[q] = _mm_add_ps(sum.v[q], add.v[q]);
        }
        if (has_partial) {
            const sixteen_floats add = widen(rows.row(t.partial) + i);
            for (int q = 0; q < 4; ++q)
                sum.v[q] = _mm_add_ps(sum.v[q], _mm_mul_ps(add.v[q], partial_weight));
        }
        const __m128i a = _mm_packs_epi32(round_half_up(_mm_mul_ps(sum.v[0], scale)),
                                          round_half_up(_mm_mul_ps(sum.v[1], scale)));
        const __m128i b = _mm_packs_epi32(round_half_up(_mm_mul_ps(sum.v[2], scale)),
                                          round_half_up(_mm_mul_ps(sum.v[3], scale)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(a, b));
    }
    for (; i < row_bytes; ++i) {
        float sum = empty_start ? 0.0f : float(start_row[i]);
        if (has_rest)
            sum *= t.rest_weight;
        for (int k = whole_from; k < whole_end; ++k)
            sum += float(rows.row(k)[i]);
        if (has_partial)
            sum += float(rows.row(t.partial)[i]) * t.partial_weight;
        out[i] = round_to_byte(sum * norm);
    }
}

struct reduction {
    pixel_view source;
    pixel_view result;
    area_schedule across;  // source width to result width
    area_schedule down;    // source height to result height
    int rows_per_target;   // the most source rows one result row takes
};

int most_rows_per_target(const area_schedule& schedule) {
    int most = 1;
    for (const area_target& t : schedule.targets)
        most = std::max(most, t.count + (t.rest >= 0) + (t.partial >= 0));
    return most;
}

// Result rows first … last: the source rows they take are reduced along their length as the
// window reaches them, then each result row is summed down from its rows.
void reduce_band(const reduction& r, int first, int last) {
    const std::size_t row_bytes = std::size_t(r.result.width) * std::size_t(r.result.bytes_per_pixel);
    reduced_rows rows(row_bytes, r.rows_per_target);
    const auto reduce_across = [&r](int k, unsigned char* out) {
        if (r.source.bytes_per_pixel == 4)
            reduce_row_4(r.source.row(k), out, r.across);
        else
            reduce_row_1(r.source.row(k), out, r.across);
    };
    for (int j = first; j <= last; ++j) {
        const area_target& t = r.down.targets[std::size_t(j)];
        const int top = t.rest >= 0 ? t.rest : t.first;
        const int bottom = t.partial >= 0 ? t.partial : t.first + t.count - 1;
        rows.cover(top, bottom, reduce_across);
        reduce_down(rows, t, r.down.norm, row_bytes, r.result.row(j));
    }
}

// ---- bilinear enlargement

// Where destination column (or row) i samples the source: whole source index and 8-bit weight.
struct sample_position {
    int index;
    int next;  // the neighbour, or the same index on the last column or row
    int weight;
};

// sx = trunc(x × step) + (w / W) − 480 in units of 1/1024 pixel; clamped into the source at both
// ends, so that no enlargement reads outside it.
std::vector<sample_position> sample_positions(int source_size, int target_size) {
    const float step = float((double(source_size) * 1024.0) / double(target_size));
    const std::int64_t shift = std::int64_t(target_size / source_size) - 480;
    std::vector<sample_position> positions(static_cast<std::size_t>(target_size));
    for (int i = 0; i < target_size; ++i) {
        const std::int64_t s = std::max<std::int64_t>(0, std::int64_t(float(i) * step) + shift);
        const int index = int(std::min<std::int64_t>(s >> 10, source_size - 1));
        positions[std::size_t(i)] = {index, index < source_size - 1 ? index + 1 : index, int((s & 1023) >> 2)};
    }
    return positions;
}

void enlarge_rows(const pixel_view& source, const pixel_view& result, int first_row, int end_row) {
    const std::vector<sample_position> columns = sample_positions(source.width, result.width);
    const std::vector<sample_position> rows = sample_positions(source.height, result.height);
    const int channels = source.bytes_per_pixel;
    for (int y = first_row; y < end_row; ++y) {
        const sample_position& row = rows[std::size_t(y)];
        const unsigned char* upper = source.row(row.index);
        const unsigned char* lower = source.row(row.next);
        const int fy = row.weight;
        unsigned char* out = result.row(y);
        for (const sample_position& column : columns) {
            const int fx = column.weight;
            const unsigned char* p = upper + column.index * channels;
            const unsigned char* q = upper + column.next * channels;
            const unsigned char* r = lower + column.index * channels;
            const unsigned char* s = lower + column.next * channels;
            for (int c = 0; c < channels; ++c) {
                const int left = ((256 - fy) * p[c] + fy * r[c]) >> 8;
                const int right = ((256 - fy) * q[c] + fy * s[c]) >> 8;
                *out++ = static_cast<unsigned char>(((256 - fx) * left + fx * right) >> 8);
            }
        }
    }
}

// ---- results of an empty source

template <typename Impl>
void blank_result(image_unified<Impl>& result) {
    const pixel_view view = writable_view_of(result.storage());
    for (int y = 0; y < view.height; ++y)
        std::fill_n(view.row(y), std::size_t(view.width) * std::size_t(view.bytes_per_pixel), 0);
}

void blank_result(image_unified<image_freeimage>&) {}  // FreeImage clears new bitmaps itself

void blank_result(image_unified<image_crossbreed>& result) {
    result.QImage::fill(argb_opaque_white);
}

}  // namespace

template <typename Impl>
image_unified<Impl> image_unified<Impl>::scaled_bilinear(int width, int height) const {
    image_unified converted;
    const image_unified& source = scalable_source(*this, converted);
    const int w = requested_size(width, 10);
    const int h = requested_size(height, 10);
    image_unified result = new_scaled_result(source, w, h);
    const int sw = source.width();
    const int sh = source.height();
    if (sw <= 0 || sh <= 0) {
        blank_result(result);
        return result;
    }

    const pixel_view from = view_of(source.storage());
    const pixel_view to = writable_view_of(result.storage());
    if (to.empty())
        return result;  // the result could not be allocated (the QImage-backed one said so)
    const std::uint64_t bytes_per_pixel = std::uint64_t(from.bytes_per_pixel);
    if (sw < w || sh < h) {
        scoped_timer timer("upscaling", true, std::uint64_t(w) * std::uint64_t(h) * bytes_per_pixel);
        image_threaded_process(result, [from, to](image_unified&, unified_pixel_iterator<Impl> begin,
                                                  unified_pixel_iterator<Impl> end, unsigned int) {
            if (begin.current == end.current)
                return;
            const int first_row = int((begin.current - to.data) / to.stride);
            const int end_row = int((end.current - to.data) / to.stride);
            enlarge_rows(from, to, first_row, end_row);
        });
    } else {
        scoped_timer timer("downscaling", true, std::uint64_t(sw) * std::uint64_t(sh) * bytes_per_pixel);
        const area_schedule down = make_area_schedule(sh, h);
        const reduction r{from, to, make_area_schedule(sw, w), down, most_rows_per_target(down)};
        image_threaded_process(result, QRect(0, 0, w, h),
                               [&r](image_unified&, QRect band) { reduce_band(r, band.top(), band.bottom()); },
                               false);
    }
    return result;
}

template image_unified<image_simple<1, unsigned char>> image_unified<image_simple<1, unsigned char>>::scaled_bilinear(
    int, int) const;
template image_unified<image_simple<4, unsigned char>> image_unified<image_simple<4, unsigned char>>::scaled_bilinear(
    int, int) const;
template image_unified<image_freeimage> image_unified<image_freeimage>::scaled_bilinear(int, int) const;
template image_unified<image_crossbreed> image_unified<image_crossbreed>::scaled_bilinear(int, int) const;

}  // namespace qv
