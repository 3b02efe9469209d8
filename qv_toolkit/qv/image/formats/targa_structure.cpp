#include <qv/image/formats/targa_structure.h>

#include <qv/image/formats/file_structure.h>
#include <qv/image/formats/image_file_sections.h>
#include <qv/image/formats/kind_not_supported.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace qv {

namespace {

constexpr std::size_t header_size = 18;
constexpr std::size_t footer_size = 26;  // the extension area's offset, the developer area's, the signature
constexpr char footer_signature[] = "TRUEVISION-XFILE.";  // with its terminating zero, 18 bytes
enum image_type : unsigned char { colour_mapped_rle = 9, true_colour_rle = 10, grey_rle = 11 };
// An RLE packet: a byte, then one pixel repeated up to 128 times.
constexpr std::uint64_t pixels_per_packet = 128;

enum class packets_read { whole, short_of_data, run_beyond };

// Reads RLE packets as the reader does, a byte and one pixel to repeat or as many pixels as the
// byte counts, until `pixels` are filled.
packets_read read_packets(const unsigned char* data, std::size_t size, std::uint64_t pixels, std::uint64_t pixel_bytes) {
    std::uint64_t at = 0, filled = 0;
    while (filled < pixels) {
        if (at >= size)
            return packets_read::short_of_data;
        const unsigned char packet = data[at++];
        const std::uint64_t count = (packet & 0x7F) + 1;
        const std::uint64_t bytes = packet & 0x80 ? pixel_bytes : count * pixel_bytes;
        if (bytes > size - at)
            return packets_read::short_of_data;
        at += bytes;
        filled += count;
    }
    return filled > pixels ? packets_read::run_beyond : packets_read::whole;
}

}  // namespace

std::string targa_damage(const unsigned char* data, std::size_t size) {
    // The reader reads its header whole without asking whether the file held it (a Targa told by
    // its name alone may be shorter).
    if (size < header_size)
        return header_cut_short(size, header_size);
    const std::uint64_t id_length = data[0];
    const bool colour_map = data[1] != 0;
    const unsigned char type = data[2];
    const std::uint64_t map_entries = little_endian_16(data + 5), map_entry_bits = data[7];
    const std::uint64_t width = little_endian_16(data + 12), height = little_endian_16(data + 14);
    const unsigned depth = data[16];
    std::uint64_t pixel_bytes = 0, map_bytes = 0;
    switch (depth) {
    case 8:
        pixel_bytes = 1;
        map_bytes = colour_map ? map_entries * map_entry_bits / 8 : 0;
        break;
    case 15:
    case 16:
        pixel_bytes = 2;
        map_bytes = colour_map ? (map_entry_bits + 7) / 8 * map_entries : 0;
        break;
    case 24: pixel_bytes = 3; break;  // read right after the ID, a colour map or not
    case 32: pixel_bytes = 4; break;
    default: return {};  // the reader allocates nothing
    }
    const std::uint64_t pixels_at = header_size + id_length + map_bytes;
    const std::uint64_t data_bytes = size - std::min<std::uint64_t>(pixels_at, size);
    const std::uint64_t pixels = width * height;
    const bool run_length = type == colour_mapped_rle || type == true_colour_rle || type == grey_rle;
    // Any other type the reader refuses after it has allocated the pixels: they are measured as
    // uncompressed ones.
    if (run_length ? pixels * (1 + pixel_bytes) > data_bytes * pixels_per_packet : pixels * pixel_bytes > data_bytes)
        return pixels_beyond_data(data_bytes, width, height);
    if (!run_length)
        return {};
    // The reader reads packets through a buffer of the data's bytes a row, and takes a pixel's
    // bytes from it as if it held them: it reads past a buffer smaller than a pixel. TGA 2.0 gives
    // every row packets of its own, a byte and a pixel at the least.
    if (height > 0 && data_bytes / height < pixel_bytes)
        return "its run-length data (" + std::to_string(data_bytes) + " bytes) can't hold a packet for each of its " +
               std::to_string(height) + " rows";
    // Its guard against a packet that goes on past the last pixel misses the rows' padding, and
    // it writes past the picture; where the data ends first, it goes on with what its buffer held.
    switch (read_packets(data + size - data_bytes, std::size_t(data_bytes), pixels, pixel_bytes)) {
    case packets_read::short_of_data: return pixels_beyond_data(data_bytes, width, height);
    case packets_read::run_beyond: return "its last run-length packet goes on past its pixels";
    case packets_read::whole: break;
    }
    return {};
}

std::string targa_kind_not_supported(const unsigned char* data, std::size_t size) {
    constexpr unsigned char grey = 3;
    // The reader refuses grey of 16 bits, which is grey with alpha.
    if (size < header_size || (data[2] != grey && data[2] != grey_rle) || data[16] != 16)
        return {};
    return not_supported_clause("a Targa of grey with alpha");
}

byte_patches targa_postage_stamp_cut(const unsigned char* data, std::size_t size) {
    if (size < header_size + footer_size ||
        std::memcmp(data + size - sizeof footer_signature, footer_signature, sizeof footer_signature) != 0)
        return {};
    const std::size_t extension_offset_at = size - footer_size;
    if (little_endian_32(data + extension_offset_at) == 0)
        return {};
    return {{extension_offset_at, {0, 0, 0, 0}}};
}

}  // namespace qv
