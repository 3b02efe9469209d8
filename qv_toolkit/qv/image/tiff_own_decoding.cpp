#include <qv/image/tiff_own_decoding.h>

#include <qv/image/premultiplied_alpha.h>
#include <qv/image/tiff_memory_file.h>
#include <qv/image/tiff_striles.h>
#include <qv/image/tiff_wide_samples.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qv {

namespace {

// Samples of a depth between bytes and words, packed from the most significant bit on, widened to
// `Sample` and scaled from their own greatest value to its greatest (a 12-bit 4095 to 65535).
template <typename Sample>
class packed_samples {
public:
    explicit packed_samples(int bits) : bits_(bits), scaled_(std::size_t(1) << bits) {
        const double scale = double(Sample(~Sample(0))) / double(scaled_.size() - 1);
        for (std::size_t value = 0; value < scaled_.size(); ++value)
            scaled_[value] = Sample(double(value) * scale + 0.5);
    }

    // `rows` rows of `count` samples each from `packed` (each row begun at a byte) into `out`.
    void unpack(const std::uint8_t* packed, std::uint32_t rows, std::size_t count, Sample* out) const {
        const std::size_t stride = std::size_t(row_bytes(count, bits_));
        const std::uint32_t mask = (1u << bits_) - 1;
        for (std::uint32_t row = 0; row < rows; ++row) {
            const std::uint8_t* in = packed + std::size_t(row) * stride;
            std::uint32_t held = 0;  // bits read, not yet taken: the low `have` of them
            int have = 0;
            for (std::size_t i = 0; i < count; ++i, ++out) {
                for (; have < bits_; have += 8)
                    held = (held << 8 | *in++) & 0xFFFFFF;
                have -= bits_;
                *out = scaled_[(held >> have) & mask];
            }
        }
    }

private:
    int bits_;
    std::vector<Sample> scaled_;  // of each stored value
};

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

// The colour (grey, or red, green and blue) and alpha, or the four inks, into `bitmap`, each strip
// or tile's rows straight into the bitmap's rows: only those samples are read, in one pass (packed
// ones widened on the way). A strip that does not decode whole is taken as FreeImage takes an RGBA
// one: its rows as libtiff left them in the buffer (those it decoded, the rest as the buffer held
// them), and counted in `in_part`; a tile that does not makes it refuse the file, as FreeImage does.
template <typename Sample, bool Inks>
bool decode_into(TIFF* tif, const tiff_samples& s, FIBITMAP* bitmap, std::uint32_t width, std::uint32_t height,
                 strips_in_part& in_part) {
    const strile_grid grid = grid_of(tif, width, height);
    if (grid.size <= 0 || grid.width == 0 || grid.rows == 0)
        return false;
    // The sample each channel takes (red, green and blue the grey's for grey; alpha, or none; the
    // four inks).
    const bool grey = s.grey();
    const std::array<int, 4> sample_of = Inks ? std::array<int, 4>{0, 1, 2, 3}
                                              : std::array<int, 4>{0, grey ? 0 : 1, grey ? 0 : 2, s.alpha};
    // What is read of each strip or tile: all its samples, or the plane of each sample taken.
    std::vector<int> planes_read = {0};
    if (s.separate_planes)
        for (const int sample : sample_of)
            if (sample >= 0 && std::find(planes_read.begin(), planes_read.end(), sample) == planes_read.end())
                planes_read.push_back(sample);
    const std::size_t per_pixel = s.separate_planes ? 1 : s.per_pixel;  // in what is read
    // Samples narrower than `Sample` are read into `packed_bytes` first, then widened.
    std::optional<packed_samples<Sample>> packed;
    if (s.bits != 8 * sizeof(Sample))
        packed.emplace(s.bits);
    std::vector<std::uint8_t> packed_bytes(packed ? std::size_t(grid.size) : 0);
    const std::size_t a_row = std::size_t(grid.width) * per_pixel;  // samples read of a row
    const std::size_t strile_samples = packed ? std::size_t(grid.rows) * a_row : std::size_t(grid.size) / sizeof(Sample) + 1;
    std::vector<std::vector<Sample>> read(planes_read.size(), std::vector<Sample>(strile_samples));
    const auto buffer_of = [&](int sample) -> const Sample* {
        if (!s.separate_planes)
            return read[0].data() + sample;
        return read[std::size_t(std::find(planes_read.begin(), planes_read.end(), sample) - planes_read.begin())].data();
    };
    const Sample opaque = Sample(~Sample(0));
    const colour_rule rule{s.alpha >= 0 && s.associated_alpha, s.photometric == PHOTOMETRIC_MINISWHITE};
    BYTE* const bits = FreeImage_GetBits(bitmap);
    const std::size_t pitch = FreeImage_GetPitch(bitmap);
    for (std::uint32_t y = 0; y < height; y += grid.rows)
        for (std::uint32_t x = 0; x < width; x += grid.width) {
            const strile_area area{x, y, std::min(grid.width, width - x), std::min(grid.rows, height - y)};
            bool whole = true;
            for (std::size_t p = 0; p < planes_read.size(); ++p) {
                void* const into = packed ? static_cast<void*>(packed_bytes.data()) : read[p].data();
                whole = read_strile(tif, grid, area, planes_read[p], per_pixel, s.bits, into) && whole;
                if (packed)
                    packed->unpack(packed_bytes.data(), area.rows, a_row, read[p].data());
            }
            if (!whole) {
                if (grid.tiled)
                    return false;
                ++in_part.damaged;
            }
            ++in_part.all;
            for (std::uint32_t row = 0; row < area.rows; ++row) {
                const std::size_t first = std::size_t(row) * a_row;  // of the row in what is read
                row_samples<Sample> samples{};
                for (std::size_t c = 0; c < 4; ++c) {
                    const bool none = sample_of[c] < 0;
                    samples.first[c] = none ? &opaque : buffer_of(sample_of[c]) + first;
                    samples.step[c] = none ? 0 : per_pixel;
                }
                // FreeImage's rows are bottom-up.
                BYTE* const line = bits + pitch * (height - 1 - (area.y + row));
                put_row<Sample, Inks>(samples, area.width, rule, reinterpret_cast<Sample*>(line) + 4 * std::size_t(area.x));
            }
        }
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
bool decode_colour_or_inks(TIFF* tif, const tiff_samples& s, FIBITMAP* bitmap, std::uint32_t width, std::uint32_t height,
                           strips_in_part& in_part) {
    return s.cmyk() ? decode_into<Sample, true>(tif, s, bitmap, width, height, in_part)
                    : decode_into<Sample, false>(tif, s, bitmap, width, height, in_part);
}

// Samples of bytes and words, and those packed between them, into four channels of their width.
freeimage_bitmap decode_bytes_or_words(TIFF* tif, const tiff_samples& s, std::uint32_t width, std::uint32_t height,
                                       strips_in_part& in_part) {
    const bool deep = s.bits > 8;
    freeimage_bitmap bitmap(deep ? FreeImage_AllocateT(FIT_RGBA16, int(width), int(height))
                                 : FreeImage_Allocate(int(width), int(height), 32));
    if (!bitmap)
        return nullptr;
    const bool decoded = deep ? decode_colour_or_inks<std::uint16_t>(tif, s, bitmap.get(), width, height, in_part)
                              : decode_colour_or_inks<std::uint8_t>(tif, s, bitmap.get(), width, height, in_part);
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
    freeimage_bitmap bitmap = tiff_wide_samples_decoded(s) ? decode_tiff_wide_samples(tif.get(), s, width, height, in_part)
                                                           : decode_bytes_or_words(tif.get(), s, width, height, in_part);
    if (!bitmap)
        return decoding;
    // As FreeImage's TIFF reader marks the ink it hands on.
    if (s.cmyk())
        FreeImage_GetICCProfile(bitmap.get())->flags |= FIICC_COLOR_IS_CMYK;
    decoding.result = own_decoding::outcome::decoded;
    decoding.bitmap = std::move(bitmap);
    if (in_part.damaged > 0)
        decoding.warnings = std::to_string(in_part.damaged) + " of its " + std::to_string(in_part.all) +
                            " strips did not decode whole (libtiff: " +
                            (tif.last_error().empty() ? std::string("fewer rows than they hold") : tif.last_error()) + ")";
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
