#include <qv/image/tiff/tiff_own_decoding.h>

#include <qv/image/premultiplied_alpha.h>
#include <qv/image/tiff/tiff_memory_file.h>
#include <qv/image/tiff/tiff_plane_rows.h>
#include <qv/image/tiff/tiff_wide_samples.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qv {

namespace {

// How the stored samples become the picture's colour.
struct colour_rule {
    bool associated_alpha;  // the colour is premultiplied: divided by its alpha
    bool white_is_zero;     // turned round after that
};

// Where the samples of one row of a strip or tile lie: each of red, green and blue (for grey the
// grey's, all three) and alpha, and how far apart a channel's samples are.
template <typename Sample>
struct row_samples {
    std::array<const Sample*, 4> first;
    std::array<std::size_t, 4> step;
};

// One row of `count` pixels into four channels: bytes blue, green, red, alpha, or words red,
// green, blue, alpha; `Inks`: cyan, magenta, yellow and black (in the place of alpha) in that order.
template <typename Sample, bool Inks>
void put_row(row_samples<Sample> row, std::uint32_t count, colour_rule rule, Sample* out) {
    constexpr unsigned max = Sample(~Sample(0));
    constexpr bool bytes = sizeof(Sample) == 1 && !Inks;
    constexpr std::array<int, 4> channel = {bytes ? FI_RGBA_RED : 0, bytes ? FI_RGBA_GREEN : 1, bytes ? FI_RGBA_BLUE : 2,
                                            bytes ? FI_RGBA_ALPHA : 3};
    // Grey: one value for all three.
    const int colours = row.first[1] == row.first[0] && row.first[2] == row.first[0] ? 1 : 3;
    for (std::uint32_t i = 0; i < count; ++i, out += 4) {
        const unsigned a = *row.first[3];
        for (int c = 0; c < colours; ++c) {
            unsigned value = *row.first[std::size_t(c)];
            if (rule.associated_alpha)
                value = divided_by_alpha<Sample>(value, a);
            if (rule.white_is_zero)
                value = max - value;
            out[channel[std::size_t(c)]] = Sample(value);
        }
        if (colours == 1)
            out[channel[1]] = out[channel[2]] = out[channel[0]];
        out[channel[3]] = Sample(a);
        for (std::size_t c = 0; c < 4; ++c)
            row.first[c] += row.step[c];
    }
}

// The sample each channel takes: red, green and blue (for grey the grey's, all three) and alpha,
// or none (-1); or the four inks.
std::array<int, 4> samples_taken(const tiff_samples& s) {
    if (s.cmyk())
        return {0, 1, 2, 3};
    const bool grey = s.grey();
    return {0, grey ? 0 : 1, grey ? 0 : 2, s.alpha};
}

// What is read of each strip or tile: all its samples (plane 0), or the plane of each sample taken.
std::vector<int> planes_read(const tiff_samples& s) {
    std::vector<int> planes = {0};
    if (s.separate_planes)
        for (const int sample : samples_taken(s))
            if (sample >= 0 && std::find(planes.begin(), planes.end(), sample) == planes.end())
                planes.push_back(sample);
    return planes;
}

// The colour (grey, or red, green and blue) and alpha, or the four inks, into `bitmap`, a row of
// each strip or tile at a time straight into the bitmap's rows: only those samples are read, in one
// pass (packed ones widened on the way), from `tif` on `bytes`. A strip that does not decode whole
// is taken as FreeImage takes an RGBA one: the rows libtiff decoded, the rest as the strip before
// left them (zeros in the first), and counted in `in_part`; a tile that does not makes it refuse
// the file, as FreeImage does.
template <typename Sample, bool Inks>
bool decode_into(const tiff_on_bytes& tif, const unsigned char* bytes, std::size_t size, const tiff_samples& s,
                 FIBITMAP* bitmap, std::uint32_t width, std::uint32_t height, strips_in_part& in_part) {
    const strile_grid grid = grid_of(tif.get(), width, height);
    if (grid.size <= 0 || grid.width == 0 || grid.rows == 0)
        return false;
    const std::array<int, 4> sample_of = samples_taken(s);
    const std::vector<int> planes_taken = planes_read(s);
    const std::size_t per_pixel = s.separate_planes ? 1 : s.per_pixel;  // in what is read
    const bool whole_strips = std::uint64_t(grid.size) * planes_taken.size() <= whole_strips_bound;
    std::vector<plane_rows<Sample>> read;
    read.reserve(planes_taken.size());
    for (const int plane : planes_taken)
        read.emplace_back(tif, bytes, size, grid, plane, per_pixel, s.bits, whole_strips);
    const auto row_of = [&](int sample) -> const Sample* {
        if (!s.separate_planes)
            return read[0].row() + sample;
        return read[std::size_t(std::find(planes_taken.begin(), planes_taken.end(), sample) - planes_taken.begin())].row();
    };
    const Sample opaque = Sample(~Sample(0));
    const colour_rule rule{s.alpha >= 0 && s.associated_alpha, s.photometric == PHOTOMETRIC_MINISWHITE};
    BYTE* const bits = FreeImage_GetBits(bitmap);
    const std::size_t pitch = FreeImage_GetPitch(bitmap);
    // FreeImage's rows are bottom-up.
    const auto line = [&](std::uint32_t y) { return reinterpret_cast<Sample*>(bits + pitch * (height - 1 - y)); };
    // The row taken of each plane into the bitmap's row `row` of `area`.
    const auto put = [&](const strile_area& area, std::uint32_t row) {
        row_samples<Sample> samples{};
        for (std::size_t c = 0; c < 4; ++c) {
            const bool none = sample_of[c] < 0;
            samples.first[c] = none ? &opaque : row_of(sample_of[c]);
            samples.step[c] = none ? 0 : per_pixel;
        }
        put_row<Sample, Inks>(samples, area.width, rule, line(area.y + row) + 4 * std::size_t(area.x));
    };
    for (std::uint32_t y = 0; y < height; y += grid.rows)
        for (std::uint32_t x = 0; x < width; x += grid.width) {
            const strile_area area{x, y, std::min(grid.width, width - x), std::min(grid.rows, height - y)};
            ++in_part.all;
            bool whole = grid.tiled || whole_strips;
            for (std::size_t p = 0; p < read.size() && whole; ++p)
                whole = read[p].read_whole(area);
            if (whole) {
                for (std::uint32_t row = 0; row < area.rows; ++row) {
                    for (plane_rows<Sample>& plane : read)
                        plane.take_row(row);
                    put(area, row);
                }
                in_part.rows_decoded += area.rows;
                continue;
            }
            if (grid.tiled)
                return false;
            // A strip too large to hold, or one that did not decode whole: a row at a time.
            bool rows = true;
            for (std::uint32_t row = 0; row < area.rows; ++row) {
                // Past a row that failed, libtiff's decoder has lost its place in the strip.
                for (std::size_t p = 0; p < read.size() && rows; ++p)
                    rows = read[p].read_strip_row(y + row);
                if (rows) {
                    put(area, row);
                    ++in_part.rows_decoded;
                } else if (y > 0) {
                    std::copy_n(line(y + row - grid.rows), 4 * std::size_t(width), line(y + row));
                } else {
                    for (plane_rows<Sample>& plane : read)
                        plane.take_zeros();
                    put(area, row);
                }
            }
            in_part.damaged += rows ? 0 : 1;
        }
    in_part.why = tif.last_error();
    for (const plane_rows<Sample>& plane : read)
        in_part.why = in_part.why.empty() ? plane.last_error() : in_part.why;
    return true;
}

bool grey_with_extras(const tiff_samples& s) {
    return s.grey() && s.extras > 0;
}

bool unsigned_bytes_or_words(const tiff_samples& s) {
    return s.format == SAMPLEFORMAT_UINT && (s.bits == 8 || s.bits == 16);
}

// Unsigned samples of a depth FreeImage refuses, which libtiff packs: grey alone of 2, 3, 5, 6 or
// 7 bits (FreeImage reads 1 and 4), grey and RGB of 9 to 15 bits, with extra samples or not, and
// CMYK of those depths with extra samples none of which is alpha, or none (as at 8 and 16 bits,
// where FreeImage can't hold CMYK with alpha).
bool packed_depth(const tiff_samples& s) {
    if (s.format != SAMPLEFORMAT_UINT)
        return false;
    if (s.bits > 8 && s.bits < 16)
        return s.grey() || s.rgb() || (s.cmyk() && s.alpha < 0);
    return s.bits > 1 && s.bits < 8 && s.bits != 4 && s.grey() && s.per_pixel == 1;
}

// CMYK with extra samples of which none is alpha (which FreeImage refuses): opaque ink.
bool inks_with_extras(const tiff_samples& s) {
    return s.cmyk() && s.extras > 0 && s.alpha < 0 && unsigned_bytes_or_words(s);
}

// RGB with more than one extra sample: FreeImage refuses it, or, of six or eight samples of 16
// bits without SampleFormat, takes the first extra sample for alpha whatever its kind (and in
// tiles copies past its bitmap).
bool rgb_with_extras(const tiff_samples& s) {
    return s.rgb() && s.extras > 1 && unsigned_bytes_or_words(s);
}

std::pair<std::uint32_t, std::uint32_t> size_of(TIFF* tif) {
    std::uint32_t width = 0, height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    return {width, height};
}

template <typename Sample>
bool decode_colour_or_inks(const tiff_on_bytes& tif, const unsigned char* bytes, std::size_t size, const tiff_samples& s,
                           FIBITMAP* bitmap, std::uint32_t width, std::uint32_t height, strips_in_part& in_part) {
    return s.cmyk() ? decode_into<Sample, true>(tif, bytes, size, s, bitmap, width, height, in_part)
                    : decode_into<Sample, false>(tif, bytes, size, s, bitmap, width, height, in_part);
}

// Samples of bytes and words, and those packed between them, into four channels of their width.
freeimage_bitmap decode_bytes_or_words(const tiff_on_bytes& tif, const unsigned char* bytes, std::size_t size,
                                       const tiff_samples& s, std::uint32_t width, std::uint32_t height,
                                       strips_in_part& in_part) {
    const bool deep = s.bits > 8;
    freeimage_bitmap bitmap(deep ? FreeImage_AllocateT(FIT_RGBA16, int(width), int(height))
                                 : FreeImage_Allocate(int(width), int(height), 32));
    if (!bitmap)
        return nullptr;
    const bool decoded =
        deep ? decode_colour_or_inks<std::uint16_t>(tif, bytes, size, s, bitmap.get(), width, height, in_part)
             : decode_colour_or_inks<std::uint8_t>(tif, bytes, size, s, bitmap.get(), width, height, in_part);
    return decoded ? std::move(bitmap) : nullptr;
}

}  // namespace

bool tiff_decoded_by_libtiff(const tiff_samples& s) {
    const bool in_separate_tiles = s.tiled && s.separate_planes && (s.grey() || s.rgb());
    return packed_depth(s) || (unsigned_bytes_or_words(s) && (grey_with_extras(s) || in_separate_tiles)) ||
           inks_with_extras(s) || rgb_with_extras(s) || tiff_wide_samples_decoded(s);
}

own_decoding decode_tiff_by_libtiff(const unsigned char* bytes, std::size_t size) {
    own_decoding decoding;
    const tiff_on_bytes tif(bytes, size);
    if (!tif)
        return decoding;
    const tiff_samples s = samples_of(tif.get());
    if (!tiff_decoded_by_libtiff(s)) {
        // Grey with alpha of another depth or in floating point.
        if (grey_with_extras(s) && s.alpha >= 0)
            decoding.result = own_decoding::outcome::unsupported;
        return decoding;
    }
    const auto [width, height] = size_of(tif.get());
    decoding.result = own_decoding::outcome::failed;
    if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        return decoding;
    strips_in_part in_part;
    freeimage_bitmap bitmap = tiff_wide_samples_decoded(s)
                                  ? decode_tiff_wide_samples(tif.get(), s, width, height, in_part)
                                  : decode_bytes_or_words(tif, bytes, size, s, width, height, in_part);
    // A picture of which not one row decoded is not one read in part.
    if (!bitmap || in_part.rows_decoded == 0)
        return decoding;
    if (in_part.why.empty())
        in_part.why = tif.last_error();
    // As FreeImage's TIFF reader marks the ink it hands on.
    if (s.cmyk())
        FreeImage_GetICCProfile(bitmap.get())->flags |= FIICC_COLOR_IS_CMYK;
    decoding.result = own_decoding::outcome::decoded;
    decoding.bitmap = std::move(bitmap);
    if (in_part.damaged > 0)
        decoding.warnings = std::to_string(in_part.damaged) + " of its " + std::to_string(in_part.all) +
                            " strips did not decode whole (libtiff: " +
                            (in_part.why.empty() ? std::string("fewer rows than they hold") : in_part.why) + ")";
    return decoding;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> tiff_size_decoded_by_libtiff(const unsigned char* bytes,
                                                                                   std::size_t size) {
    const tiff_on_bytes tif(bytes, size);
    if (!tif || !tiff_decoded_by_libtiff(samples_of(tif.get())))
        return std::nullopt;
    return size_of(tif.get());
}

}  // namespace qv
