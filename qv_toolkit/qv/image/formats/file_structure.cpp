#include <qv/image/formats/file_structure.h>

#include <qv/image/formats/decode_cost.h>
#include <qv/image/formats/format_structure.h>
#include <qv/image/formats/image_file_sections.h>
#include <qv/image/inflated_by_exiftool.h>
#include <qv/image/tiff/tiff_decode_cost.h>
#include <qv/image/tiff/tiff_memory_file.h>
#include <qv/image/tiff/tiff_plan.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace qv {

namespace {

// Deflate codes a run of 258 bytes in two bits at the least.
constexpr std::uint64_t deflate_greatest_ratio = 1032;

std::string claims_beyond_end(const section_walk& walk, const char* what) {
    return "its " + walk.type + " " + what + " claims " + std::to_string(walk.claimed) + " bytes, more than the " +
           std::to_string(walk.left) + " left of the file";
}

std::string png_damage(const unsigned char* data, std::size_t size) {
    std::uint64_t width = 0, height = 0, bits_per_pixel = 0, image_data = 0;
    const section_walk walk = walk_png_chunks(data, size, [&](const file_section& chunk) {
        if (chunk.type == "IHDR" && chunk.size >= 10) {
            static const std::uint64_t channels_of_type[7] = {1, 0, 3, 1, 2, 0, 4};
            width = big_endian_32(chunk.data);
            height = big_endian_32(chunk.data + 4);
            const unsigned colour_type = chunk.data[9];
            bits_per_pixel = chunk.data[8] * (colour_type < 7 ? channels_of_type[colour_type] : 0);
        } else if (chunk.type == "IDAT") {
            image_data += chunk.size;
        }
        return true;
    });
    if (walk.overrun)
        return claims_beyond_end(walk, "chunk");
    // The rows without their filter bytes: less than any PNG of these pixels inflates to.
    const std::uint64_t row_bytes = (width * bits_per_pixel + 7) / 8;
    if (row_bytes > 0 && height > image_data * deflate_greatest_ratio / row_bytes)
        return pixels_beyond_data(image_data, width, height);
    return {};
}

struct jpeg_frame {
    bool declared = false;
    bool huffman_dct = false;  // baseline, extended or progressive, Huffman-coded
    std::uint64_t width = 0, height = 0, precision = 0;
    std::vector<std::pair<unsigned, unsigned>> sampling;  // each component's horizontal, vertical factor

    // The 8 × 8 blocks of all components.
    std::uint64_t blocks() const {
        unsigned most_h = 1, most_v = 1;
        for (const auto& [h, v] : sampling) {
            most_h = std::max(most_h, h);
            most_v = std::max(most_v, v);
        }
        std::uint64_t count = 0;
        for (const auto& [h, v] : sampling) {
            const std::uint64_t columns = (width * h + most_h - 1) / most_h;
            const std::uint64_t rows = (height * v + most_v - 1) / most_v;
            count += ((columns + 7) / 8) * ((rows + 7) / 8);
        }
        return count;
    }

    // The bytes of its pixels, at its own depth.
    std::uint64_t pixel_bytes() const { return (width * height * sampling.size() * precision + 7) / 8; }
};

std::string jpeg_damage(const unsigned char* data, std::size_t size) {
    jpeg_frame frame;
    std::size_t scan_start = 0;
    const section_walk walk = walk_jpeg_segments(data, size, [&](const file_section& segment) {
        // libjpeg takes the first frame (it refuses a second).
        if (is_jpeg_frame_marker(segment.marker) && segment.size >= 6 && !frame.declared) {
            frame.declared = true;
            frame.huffman_dct = segment.marker <= 0xC2;
            frame.precision = segment.data[0];
            frame.height = big_endian_16(segment.data + 1);
            frame.width = big_endian_16(segment.data + 3);
            const std::size_t components = std::min<std::size_t>(segment.data[5], (segment.size - 6) / 3);
            for (std::size_t c = 0; c < components; ++c) {
                const unsigned char factors = segment.data[6 + 3 * c + 1];
                frame.sampling.emplace_back(std::max(1u, unsigned(factors >> 4)), std::max(1u, unsigned(factors & 15)));
            }
        }
        if (segment.marker == 0xDA)
            scan_start = segment.end;
        return true;
    });
    if (walk.overrun)
        return claims_beyond_end(walk, "marker segment");
    if (!frame.declared || scan_start == 0)
        return {};
    const std::uint64_t scan_bytes = size - scan_start;
    if (frame.huffman_dct && frame.blocks() > scan_bytes * 8)
        return pixels_beyond_data(scan_bytes, frame.width, frame.height);
    // Arithmetic coding (and the lossless and hierarchical codings) have no such least: libjpeg
    // decodes into the reader's bitmap at the frame's own depth, which is laid out at 32 bits, or
    // first at 64 where it is deeper than 8.
    if (!frame.huffman_dct) {
        const std::uint64_t pixels = frame.width * frame.height;
        const std::uint64_t laid_out = frame.precision > 8 ? 8 + 4 : 4;
        return cost_beyond_photographs({pixels, frame.pixel_bytes() + pixels * laid_out, 8 + 8 + 4}, frame.width,
                                       frame.height, scan_bytes);
    }
    return {};
}

// The most bytes one byte of a TIFF compression's data decodes to, where that is known: an LZW
// code of nine bits at the least stands for a string of at most 4096 bytes; a PackBits run of two
// bytes repeats one 128 times. 0: not known.
std::uint64_t greatest_ratio(std::uint16_t compression) {
    switch (compression) {
    case COMPRESSION_NONE: return 1;
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: return deflate_greatest_ratio;
    case COMPRESSION_LZW: return 4096 * 8 / 9;
    case COMPRESSION_PACKBITS: return 64;
    default: return 0;
    }
}

// The union of ranges [start, end), each byte counted once, the ranges added in the order they
// start.
class union_in_order {
public:
    void add(std::uint64_t start, std::uint64_t end) {
        const std::uint64_t from = std::max(start, covered_up_to_);
        if (end > from) {
            covered_ += end - from;
            covered_up_to_ = end;
        }
    }
    std::uint64_t covered() const { return covered_; }

private:
    std::uint64_t covered_ = 0, covered_up_to_ = 0;
};

// The bytes of the file that the `count` ranges `range(i)` cover, each byte once: strips and tiles
// may share their data, or overlap. Writers mostly list them in the order they lie in the file, so
// they are taken as they come while each starts at or after the one before, and gathered and
// sorted only when one does not.
template <typename Range>
std::uint64_t bytes_covered(std::uint32_t count, Range range) {
    union_in_order as_listed;
    std::uint64_t last_start = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto [start, end] = range(i);
        if (end == start)
            continue;
        if (start < last_start) {
            std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
            ranges.reserve(count);
            for (std::uint32_t j = 0; j < count; ++j)
                ranges.push_back(range(j));
            std::sort(ranges.begin(), ranges.end());
            union_in_order sorted;
            for (const auto& [from, to] : ranges)
                sorted.add(from, to);
            return sorted.covered();
        }
        last_start = start;
        as_listed.add(start, end);
    }
    return as_listed.covered();
}

// The first directory's strips or tiles, each within the file, and what they can hold.
std::string tiff_damage(const unsigned char* data, std::size_t size) {
    const tiff_on_bytes tif(data, size);
    if (!tif)
        return {};
    const bool tiled = TIFFIsTiled(tif.get());
    const char* kind = tiled ? "tile" : "strip";
    const std::uint32_t striles = tiled ? TIFFNumberOfTiles(tif.get()) : TIFFNumberOfStrips(tif.get());
    // Every strip or tile has an offset and a byte count in the file, of two bytes each at the least.
    if (striles > size / 4)
        return "it declares " + std::to_string(striles) + " " + kind + "s, more than the file could list";
    const auto range_of = [&tif](std::uint32_t i) {
        const std::uint64_t offset = TIFFGetStrileOffset(tif.get(), i);
        return std::make_pair(offset, offset + TIFFGetStrileByteCount(tif.get(), i));
    };
    for (std::uint32_t i = 0; i < striles; ++i) {
        const auto [offset, end] = range_of(i);
        const std::uint64_t count = end - offset;  // as given, also where the end wrapped
        if (count > size || offset > size - count)
            return "its " + std::string(kind) + " " + std::to_string(i + 1) + " of " + std::to_string(striles) +
                   " claims " + std::to_string(count) + " bytes at " + std::to_string(offset) +
                   ", beyond the end of the file (" + std::to_string(size) + " bytes)";
    }
    const std::uint64_t data_bytes = bytes_covered(striles, range_of);
    std::uint16_t compression = COMPRESSION_NONE;
    std::uint32_t width = 0, height = 0;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_COMPRESSION, &compression);
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
    const tiff_samples s = samples_of(tif.get());
    // What the decoder fills, at the file's own depth: whole tiles (which may reach beyond the
    // picture), or the rows.
    const std::uint64_t strile_bytes = tiled ? std::uint64_t(TIFFTileSize64(tif.get()))
                                            : std::uint64_t(TIFFScanlineSize64(tif.get())) * (s.separate_planes ? s.per_pixel : 1);
    const std::uint64_t strile_count = tiled ? striles : height;
    const std::uint64_t ratio = greatest_ratio(compression);
    if (ratio != 0 && strile_bytes > 0 && strile_count > data_bytes * ratio / strile_bytes)
        return pixels_beyond_data(data_bytes, width, height);
    // What its decode holds, in any coding: a picture larger than cameras make only where its data
    // is not far below that (decode_cost.h). A kind that is not supported is named, not decoded.
    const tiff_plan plan = plan_of(tif.get());
    if (plan.road == tiff_road::named)
        return {};
    if (std::string beyond = tiff_beyond_bitmaps(plan, width, height); !beyond.empty())
        return beyond;
    return cost_beyond_photographs(tiff_decode_cost(tif.get(), plan, width, height), width, height, data_bytes);
}

}  // namespace

std::string pixels_beyond_data(std::uint64_t data_bytes, std::uint64_t width, std::uint64_t height) {
    return "its image data (" + std::to_string(data_bytes) + " bytes) can't hold the " + std::to_string(width) +
           " × " + std::to_string(height) + " pixels it declares";
}

std::string header_cut_short(std::uint64_t present, std::uint64_t header_bytes) {
    return "its header ends after " + std::to_string(present) + " of its " + std::to_string(header_bytes) + " bytes";
}

std::string structure_clause(const unsigned char* data, std::size_t size) {
    std::string damage;
    if (starts_with(data, size, "\x89PNG\r\n\x1A\n", 8))
        damage = png_damage(data, size);
    else if (starts_with(data, size, "\xFF\xD8", 2))
        damage = jpeg_damage(data, size);
    else if (starts_with(data, size, "II", 2) || starts_with(data, size, "MM", 2))
        damage = tiff_damage(data, size);
    if (damage.empty())
        damage = inflation_damage(data, size);
    return damage;
}

std::string structure_damage(const unsigned char* data, std::size_t size) {
    return refusal(structure_clause(data, size));
}

checked_structure::checked_structure(const unsigned char* data, std::size_t size)
    : data_(data), size_(size), damage_(structure_damage(data, size)) {}

checked_structure::checked_structure(const unsigned char* data, std::size_t size, FREE_IMAGE_FORMAT fif)
    : data_(data), size_(size), format_(fif), damage_(format_damage(fif, data, size)) {}

}  // namespace qv
