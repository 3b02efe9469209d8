#include <qv/image/tiff/tiff_samples_road.h>

#include <qv/image/tiff/tiff_lab.h>
#include <qv/image/tiff/tiff_plane_rows.h>
#include <qv/image/tiff/tiff_sample_widening.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

namespace qv {

namespace {

template <typename Value>
constexpr Value opaque() {
    if constexpr (std::is_floating_point_v<Value>)
        return Value(1);
    else
        return Value(~Value(0));
}

// A colour stored multiplied by `alpha`, divided by it; where the alpha is 0 the colour is kept (an
// alpha 0 everywhere is a channel the writer left unused, the picture shown opaque).
template <typename Value>
Value unpremultiplied(Value value, Value alpha) {
    if (alpha == Value(0))
        return value;
    if constexpr (std::is_floating_point_v<Value>) {
        return value / alpha;
    } else {
        constexpr std::uint64_t max = opaque<Value>();
        return Value(std::min<std::uint64_t>(max, (std::uint64_t(value) * max + alpha / 2) / alpha));
    }
}

// Where the samples of the row being put lie, in the planes read: sample `i` of pixel 0 at
// `of(i)`, each pixel `step` samples after the one before.
template <typename Value>
struct sample_rows {
    const std::vector<int>& planes;  // the planes read, in the order of `rows`
    const std::vector<const Value*>& rows;
    bool separate;
    std::size_t step;

    const Value* of(int sample) const {
        if (!separate)
            return rows[0] + sample;
        return rows[std::size_t(std::find(planes.begin(), planes.end(), sample) - planes.begin())];
    }
};

// The samples of each channel: red, green and blue (for grey the grey's, all three), and alpha
// (null: opaque); or the four inks.
struct channel_samples {
    std::array<int, 3> colour;
    int alpha;
};

channel_samples channels_of(const tiff_plan& plan) {
    const tiff_samples& s = plan.samples;
    switch (plan.colours) {
    case tiff_colours::rgb:
    case tiff_colours::lab: return {{0, 1, 2}, s.alpha};
    case tiff_colours::inks: return {{0, 1, 2}, 3};
    default: return {{0, 0, 0}, s.alpha};
    }
}

// How a row's samples become the four channels: `Colours` 1 for grey (one value for all three) or
// 3; `Inks`: cyan, magenta, yellow and black in that order; with alpha or opaque, the colour
// divided by an associated alpha or not, unsigned grey turned round where white is 0. Each a
// loop of its own, without a choice made for each pixel.
template <int Colours, bool Inks, bool Alpha, bool Associated, bool WhiteIsZero>
struct four_channel_rule {};

// One row of `count` pixels into four channels: bytes blue, green, red, alpha (the order of a
// 32-bit FreeImage bitmap), words or floats red, green, blue, alpha; inks in their order. `Step`:
// the samples between one pixel's and the next one's, where it is known when compiling (0: not).
template <std::size_t Step, typename Value, int Colours, bool Inks, bool Alpha, bool Associated, bool WhiteIsZero>
void put_four_row(four_channel_rule<Colours, Inks, Alpha, Associated, WhiteIsZero>, const sample_rows<Value>& rows,
                  const channel_samples& channels, std::uint32_t count, Value* out) {
    // Inks of four samples a pixel in one plane are the bitmap's pixels as they are.
    if constexpr (Inks && Step == 4)
        if (!rows.separate) {
            std::memcpy(out, rows.rows[0], std::size_t(count) * 4 * sizeof(Value));
            return;
        }
    // Colour of floats without alpha goes into three channels (FIT_RGBF), as FreeImage keeps it.
    constexpr int channels_a_pixel = std::is_floating_point_v<Value> && !Alpha ? 3 : 4;
    constexpr bool bgra = sizeof(Value) == 1 && !Inks;
    constexpr std::array<int, 4> place = {bgra ? FI_RGBA_RED : 0, bgra ? FI_RGBA_GREEN : 1, bgra ? FI_RGBA_BLUE : 2,
                                          bgra ? FI_RGBA_ALPHA : 3};
    // The samples and the bitmap's row never share memory.
    const Value* __restrict__ colour[3] = {};
    for (int c = 0; c < Colours; ++c)
        colour[c] = rows.of(channels.colour[std::size_t(c)]);
    const Value* __restrict__ alpha = Alpha ? rows.of(channels.alpha) : nullptr;
    Value* __restrict__ pixel = out;
    const std::size_t step = Step != 0 ? Step : rows.step;
    for (std::uint32_t i = 0; i < count; ++i, pixel += channels_a_pixel) {
        const std::size_t at = std::size_t(i) * step;
        const Value a = Alpha ? alpha[at] : opaque<Value>();
        const auto take = [&](int c) {
            Value value = colour[c][at];
            if constexpr (Associated)
                value = unpremultiplied(value, a);
            if constexpr (WhiteIsZero)
                value = Value(opaque<Value>() - value);
            return value;
        };
        // Each channel by a place known when compiling: a loop over them stayed a loop, its places
        // read from memory for every sample (RGBA of bytes took twice FreeImage's time).
        if constexpr (Colours == 1) {
            pixel[place[0]] = pixel[place[1]] = pixel[place[2]] = take(0);
        } else {
            pixel[place[0]] = take(0);
            pixel[place[1]] = take(1);
            pixel[place[2]] = take(2);
        }
        if constexpr (channels_a_pixel == 4)
            pixel[place[3]] = a;
    }
}

template <typename Value, typename Rule>
void put_four(Rule rule, const sample_rows<Value>& rows, const channel_samples& channels, std::uint32_t count, Value* out) {
    switch (rows.step) {
    case 1: put_four_row<1>(rule, rows, channels, count, out); break;
    case 2: put_four_row<2>(rule, rows, channels, count, out); break;
    case 3: put_four_row<3>(rule, rows, channels, count, out); break;
    case 4: put_four_row<4>(rule, rows, channels, count, out); break;
    default: put_four_row<0>(rule, rows, channels, count, out); break;
    }
}

// An indexed picture's colours (of 16-bit entries, each as the colours of the bitmap: 8 or 16 bits)
// and its alpha's values, of every index and alpha sample.
template <typename Channel>
struct colour_map {
    std::vector<std::array<Channel, 3>> colours;
    std::vector<Channel> alphas;
};

// The map of `tif`: as libtiff's RGBA reading takes it, entries all below 256 are of 8 bits (as old
// writers wrote them), else of 16.
template <typename Channel>
colour_map<Channel> map_of(TIFF* tif, int bits) {
    std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue);
    const std::size_t entries = std::size_t(1) << bits;
    bool eight_bits = true;
    for (std::size_t i = 0; i < entries && eight_bits; ++i)
        eight_bits = red[i] < 256 && green[i] < 256 && blue[i] < 256;
    constexpr unsigned channel_max = opaque<Channel>();
    const unsigned entry_max = eight_bits ? 255 : 65535;
    const auto scaled = [&](unsigned entry) { return Channel((entry * channel_max + entry_max / 2) / entry_max); };
    colour_map<Channel> map;
    map.colours.resize(entries);
    map.alphas.resize(entries);
    const unsigned alpha_max = unsigned(entries - 1);
    for (std::size_t i = 0; i < entries; ++i) {
        map.colours[i] = {scaled(red[i]), scaled(green[i]), scaled(blue[i])};
        map.alphas[i] = Channel((i * channel_max + alpha_max / 2) / std::max(alpha_max, 1u));
    }
    return map;
}

// One row of indices (and alpha samples, of the same depth) into four channels as put_four puts them.
template <typename Channel>
void put_indexed(const sample_rows<Channel>& rows, const channel_samples& channels, const colour_map<Channel>& map,
                 std::uint32_t count, Channel* out) {
    constexpr bool bgra = sizeof(Channel) == 1;
    constexpr std::array<int, 4> place = {bgra ? FI_RGBA_RED : 0, bgra ? FI_RGBA_GREEN : 1, bgra ? FI_RGBA_BLUE : 2,
                                          bgra ? FI_RGBA_ALPHA : 3};
    const Channel* index = rows.of(0);
    const Channel* alpha = channels.alpha >= 0 ? rows.of(channels.alpha) : nullptr;
    for (std::uint32_t i = 0; i < count; ++i, out += 4) {
        const auto& colour = map.colours[index[std::size_t(i) * rows.step]];
        out[place[0]] = colour[0];
        out[place[1]] = colour[1];
        out[place[2]] = colour[2];
        out[place[3]] = alpha ? map.alphas[alpha[std::size_t(i) * rows.step]] : opaque<Channel>();
    }
}

// One row of grey as its samples are (unsigned 32-bit grey stored white as 0 turned round).
template <typename Value>
void put_grey(const sample_rows<Value>& rows, std::uint32_t count, bool white_is_zero, Value* out) {
    const Value* grey = rows.of(0);
    for (std::uint32_t i = 0; i < count; ++i) {
        Value value = grey[std::size_t(i) * rows.step];
        if constexpr (std::is_unsigned_v<Value>)
            if (white_is_zero)
                value = Value(~value);
        out[i] = value;
    }
}

// The samples taken of each pixel, and so the planes read where each has a plane of its own.
std::vector<int> planes_read(const tiff_plan& plan) {
    if (!plan.samples.separate_planes)
        return {0};
    const channel_samples channels = channels_of(plan);
    std::vector<int> planes;
    for (const int sample : {channels.colour[0], channels.colour[1], channels.colour[2], channels.alpha})
        if (sample >= 0 && std::find(planes.begin(), planes.end(), sample) == planes.end())
            planes.push_back(sample);
    return planes;
}

// Every row of every strip or tile of `tif` read as `Value`s into `bitmap` by `put(rows, area, row,
// line)`, `line` the bitmap's row of the area's row at its first column. See decode_by_samples.
template <typename Value, typename Put>
bool walk(const tiff_on_bytes& tif, const unsigned char* bytes, std::size_t size, const tiff_plan& plan,
          FIBITMAP* bitmap, std::uint32_t width, std::uint32_t height, strips_in_part& in_part, Put put) {
    const tiff_samples& s = plan.samples;
    const strile_grid grid = grid_of(tif.get(), width, height);
    if (grid.size <= 0 || grid.width == 0 || grid.rows == 0)
        return false;
    const sample_widening<Value> widening(s.bits, plan.rule);
    const std::vector<int> planes = planes_read(plan);
    const std::size_t per_pixel = s.separate_planes ? 1 : s.per_pixel;  // in what is read
    const bool whole_strips = std::uint64_t(grid.size) * planes.size() <= whole_strips_bound;
    std::vector<plane_rows<Value>> read;
    read.reserve(planes.size());
    for (const int plane : planes)
        read.emplace_back(tif, bytes, size, plan, grid, plane, per_pixel, widening, whole_strips);
    std::vector<const Value*> rows(planes.size());
    const sample_rows<Value> samples{planes, rows, s.separate_planes, per_pixel};
    BYTE* const bits = FreeImage_GetBits(bitmap);
    const std::size_t pitch = FreeImage_GetPitch(bitmap);
    const std::size_t pixel_bytes = FreeImage_GetBPP(bitmap) / 8;
    const std::size_t line_bytes = pixel_bytes * width;
    // FreeImage's rows are bottom-up.
    const auto line = [&](std::uint32_t y) { return bits + pitch * (height - 1 - y); };
    const auto put_row = [&](const strile_area& area, std::uint32_t row) {
        for (std::size_t p = 0; p < read.size(); ++p)
            rows[p] = read[p].row();
        put(samples, area, line(area.y + row) + pixel_bytes * area.x);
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
                    for (plane_rows<Value>& plane : read)
                        plane.take_row(row);
                    put_row(area, row);
                }
                in_part.rows_decoded += area.rows;
                continue;
            }
            if (grid.tiled)
                return false;
            // A strip too large to hold, or one that did not decode whole: a row at a time.
            bool decoding = true;
            for (std::uint32_t row = 0; row < area.rows; ++row) {
                // Past a row that failed, libtiff's decoder has lost its place in the strip.
                for (std::size_t p = 0; p < read.size() && decoding; ++p)
                    decoding = read[p].read_strip_row(y + row);
                if (decoding) {
                    put_row(area, row);
                    ++in_part.rows_decoded;
                } else if (y > 0) {
                    std::copy_n(line(y + row - grid.rows), line_bytes, line(y + row));
                } else {
                    for (plane_rows<Value>& plane : read)
                        plane.take_zeros();
                    put_row(area, row);
                }
            }
            in_part.damaged += decoding ? 0 : 1;
        }
    in_part.why = tif.last_error();
    for (const plane_rows<Value>& plane : read)
        in_part.why = in_part.why.empty() ? plane.last_error() : in_part.why;
    return true;
}

// `put(rule)` with the rule of four_channel_rule that `alpha`, `associated` and `white_is_zero`
// choose, each made at compile time.
template <int Colours, bool Inks, typename Put>
bool with_rule(bool alpha, bool associated, bool white_is_zero, Put put) {
    if constexpr (Inks) {
        return put(four_channel_rule<Colours, true, true, false, false>{});  // black in the place of alpha
    } else {
        if (!alpha)
            return white_is_zero ? put(four_channel_rule<Colours, false, false, false, true>{})
                                 : put(four_channel_rule<Colours, false, false, false, false>{});
        if (associated)
            return white_is_zero ? put(four_channel_rule<Colours, false, true, true, true>{})
                                 : put(four_channel_rule<Colours, false, true, true, false>{});
        return white_is_zero ? put(four_channel_rule<Colours, false, true, false, true>{})
                             : put(four_channel_rule<Colours, false, true, false, false>{});
    }
}

template <typename Value>
bool four_channels(const tiff_on_bytes& tif, const unsigned char* bytes, std::size_t size, const tiff_plan& plan,
                   FIBITMAP* bitmap, std::uint32_t width, std::uint32_t height, strips_in_part& in_part) {
    const channel_samples channels = channels_of(plan);
    const bool alpha = channels.alpha >= 0 && plan.colours != tiff_colours::inks;
    const bool associated = alpha && plan.samples.associated_alpha;
    // Floating point grey is shown as stored.
    const bool white_is_zero = plan.white_is_zero && !std::is_floating_point_v<Value>;
    const auto walk_with = [&](auto rule) {
        return walk<Value>(tif, bytes, size, plan, bitmap, width, height, in_part,
                           [&](const sample_rows<Value>& rows, const strile_area& area, BYTE* line) {
                               put_four(rule, rows, channels, area.width, reinterpret_cast<Value*>(line));
                           });
    };
    switch (plan.colours) {
    case tiff_colours::inks:
        if constexpr (!std::is_floating_point_v<Value>)
            return with_rule<3, true>(false, false, false, walk_with);
        return false;
    case tiff_colours::rgb: return with_rule<3, false>(alpha, associated, false, walk_with);
    default: return with_rule<1, false>(alpha, associated, white_is_zero, walk_with);
    }
}

template <typename Channel>
bool indexed(const tiff_on_bytes& tif, const unsigned char* bytes, std::size_t size, const tiff_plan& plan,
             FIBITMAP* bitmap, std::uint32_t width, std::uint32_t height, strips_in_part& in_part) {
    const channel_samples channels = channels_of(plan);
    const colour_map<Channel> map = map_of<Channel>(tif.get(), plan.samples.bits);
    return walk<Channel>(tif, bytes, size, plan, bitmap, width, height, in_part,
                         [&](const sample_rows<Channel>& rows, const strile_area& area, BYTE* line) {
                             put_indexed(rows, channels, map, area.width, reinterpret_cast<Channel*>(line));
                         });
}

// L*a*b* into sRGB (tiff_lab.h), an unassociated alpha as it is.
template <typename Channel>
bool lab(const tiff_on_bytes& tif, const unsigned char* bytes, std::size_t size, const tiff_plan& plan,
         FIBITMAP* bitmap, std::uint32_t width, std::uint32_t height, strips_in_part& in_part) {
    lab_to_srgb convert(tif.get());
    if (!convert)
        return false;
    const channel_samples channels = channels_of(plan);
    constexpr std::size_t alpha_at = sizeof(Channel) == 1 ? FI_RGBA_ALPHA : 3;
    return walk<Channel>(tif, bytes, size, plan, bitmap, width, height, in_part,
                         [&](const sample_rows<Channel>& rows, const strile_area& area, BYTE* line) {
                             auto* out = reinterpret_cast<Channel*>(line);
                             convert.convert({rows.of(0), rows.of(1), rows.of(2)}, rows.step, area.width, out);
                             const Channel* alpha = channels.alpha >= 0 ? rows.of(channels.alpha) : nullptr;
                             for (std::uint32_t i = 0; i < area.width; ++i)
                                 out[4 * std::size_t(i) + alpha_at] =
                                     alpha ? alpha[std::size_t(i) * rows.step] : opaque<Channel>();
                         });
}

template <typename Value>
bool grey(const tiff_on_bytes& tif, const unsigned char* bytes, std::size_t size, const tiff_plan& plan,
          FIBITMAP* bitmap, std::uint32_t width, std::uint32_t height, strips_in_part& in_part) {
    return walk<Value>(tif, bytes, size, plan, bitmap, width, height, in_part,
                       [&](const sample_rows<Value>& rows, const strile_area& area, BYTE* line) {
                           put_grey(rows, area.width, plan.white_is_zero, reinterpret_cast<Value*>(line));
                       });
}

bool decode_into(const tiff_on_bytes& tif, const unsigned char* bytes, std::size_t size, const tiff_plan& plan,
                 FIBITMAP* bitmap, std::uint32_t width, std::uint32_t height, strips_in_part& in_part) {
    const auto by = [&](auto decode) { return decode(tif, bytes, size, plan, bitmap, width, height, in_part); };
    switch (plan.type) {
    case FIT_BITMAP:
        if (plan.bpp == 8)
            return by(grey<std::uint8_t>);
        return plan.colours == tiff_colours::indexed ? by(indexed<std::uint8_t>)
               : plan.colours == tiff_colours::lab   ? by(lab<std::uint8_t>)
                                                     : by(four_channels<std::uint8_t>);
    case FIT_RGBA16:
        return plan.colours == tiff_colours::indexed ? by(indexed<std::uint16_t>)
               : plan.colours == tiff_colours::lab   ? by(lab<std::uint16_t>)
                                                     : by(four_channels<std::uint16_t>);
    case FIT_RGBF:
    case FIT_RGBAF: return by(four_channels<float>);
    case FIT_UINT32: return by(grey<std::uint32_t>);
    case FIT_INT16: return by(grey<std::int16_t>);
    case FIT_INT32: return by(grey<std::int32_t>);
    case FIT_FLOAT: return by(grey<float>);
    case FIT_DOUBLE: return by(grey<double>);
    default: return false;
    }
}

}  // namespace

bool decode_by_samples(const tiff_on_bytes& tif, const unsigned char* bytes, std::size_t size, const tiff_plan& plan,
                       FIBITMAP* bitmap, strips_in_part& in_part) {
    prepare_for_samples(tif.get(), plan);
    return decode_into(tif, bytes, size, plan, bitmap, FreeImage_GetWidth(bitmap), FreeImage_GetHeight(bitmap), in_part);
}

}  // namespace qv
