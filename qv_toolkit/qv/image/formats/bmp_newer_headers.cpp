/*
 * Parses a BMP's info header, of 40 bytes or a newer size, and describes how the file is handed to
 * the 40-byte reader. read_bmp_info reads the header, and each other function starts from its
 * result. bmp_parts_as_info_header keeps the file header, the first 40 bytes and the masks the
 * reader reads, then skips the rest of the header. bmp_patches_as_info_header rewrites the
 * header's size, the pixels' offset and compression 6 to match, so both must be taken from the
 * same bytes. The rest reports what that reader ignores or cannot decode.
 */
#include <qv/image/formats/bmp_newer_headers.h>

#include <qv/image/formats/image_file_sections.h>

#include <cstdio>

namespace qv {

namespace {

constexpr std::size_t file_header_size = 14;
constexpr std::uint32_t info_header_size = 40;
// 54: the masks begin here, whether inside a newer header or after a 40-byte one.
constexpr std::size_t masks_at = file_header_size + info_header_size;
constexpr std::uint32_t bit_fields = 3, alpha_bit_fields = 6;

bool bit_fields_coded(const bmp_info& bmp) {
    return bmp.compression == bit_fields || bmp.compression == alpha_bit_fields;
}

// How many bytes of masks the reader reads after the 40 bytes: three of bit fields (it reads
// those of compression 6 as of 3).
std::size_t masks_read(const bmp_info& bmp) {
    return bit_fields_coded(bmp) && (bmp.bits == 16 || bmp.bits == 32) ? 12 : 0;
}

void put_little_endian_32(std::vector<unsigned char>& out, std::uint32_t value) {
    for (int shift : {0, 8, 16, 24})
        out.push_back(static_cast<unsigned char>(value >> shift));
}

}  // namespace

bool is_newer_bmp_header(std::uint32_t header_size) {
    return header_size == 52 || header_size == 56 || header_size == 108 || header_size == 124;
}

std::optional<bmp_info> read_bmp_info(const unsigned char* data, std::size_t size) {
    // Fewer than 54 bytes can't hold even a 40-byte header, the least accepted.
    if (size < masks_at || data[0] != 'B' || data[1] != 'M')
        return std::nullopt;
    const unsigned char* h = data + file_header_size;
    bmp_info bmp;
    bmp.header_size = little_endian_32(h);
    // Can't wrap: size is at least 54 here. A header the file cuts short is refused.
    if ((bmp.header_size != info_header_size && !is_newer_bmp_header(bmp.header_size)) ||
        size - file_header_size < bmp.header_size)
        return std::nullopt;
    bmp.pixels_at = little_endian_32(data + 10);
    bmp.width = std::int32_t(little_endian_32(h + 4));
    bmp.height = std::int32_t(little_endian_32(h + 8));
    bmp.planes = little_endian_16(h + 12);
    bmp.bits = little_endian_16(h + 14);
    bmp.compression = little_endian_32(h + 16);
    // The masks follow the 40 bytes: in the header where it is newer, or as three (four with
    // alpha) more words where the compression is bit fields.
    const std::size_t masks_in_file = bmp.header_size > info_header_size ? (bmp.header_size - info_header_size) / 4
                                      : bmp.compression == alpha_bit_fields ? 4
                                      : bmp.compression == bit_fields   ? 3
                                                                        : 0;
    // At most four masks are kept: a 108-byte header gives (108 − 40) / 4 = 17 words and only the
    // first four are read. Masks past the end of the file stay 0.
    for (std::size_t i = 0; i < 4 && i < masks_in_file && masks_at + 4 * i + 4 <= size; ++i)
        bmp.masks[i] = little_endian_32(data + masks_at + 4 * i);
    // A 52-byte header gives (52 − 40) / 4 = 3 masks, so it has no alpha mask; 56 bytes and more
    // give four.
    bmp.alpha_mask_given = masks_in_file >= 4;
    if (bmp.header_size >= 108)
        bmp.colour_space = little_endian_32(h + 56);
    if (bmp.header_size >= 124) {
        bmp.profile_at = little_endian_32(h + 112);
        bmp.profile_size = little_endian_32(h + 116);
    }
    return bmp;
}

byte_ranges bmp_parts_as_info_header(const unsigned char* data, std::size_t size) {
    const std::optional<bmp_info> bmp = read_bmp_info(data, size);
    // A 40-byte header, or bytes that aren't a readable BMP, pass through whole.
    if (!bmp || !is_newer_bmp_header(bmp->header_size))
        return {{0, size}};
    // For a V5 header with 32-bit bit fields this is 0 to 66 (file header, 40 bytes, three masks),
    // then 138 onward: 72 bytes are left out.
    return {{0, masks_at + masks_read(*bmp)}, {file_header_size + bmp->header_size, size}};
}

byte_patches bmp_patches_as_info_header(const unsigned char* data, std::size_t size) {
    const std::optional<bmp_info> bmp = read_bmp_info(data, size);
    if (!bmp)
        return {};
    byte_patches patches;
    const auto as_bit_fields = [&] {
        // Offset 30 (14 + 16) holds the compression; 6 becomes 3, read with the same first three
        // masks.
        if (bmp->compression == alpha_bit_fields) {
            patches.push_back({file_header_size + 16, {}});
            put_little_endian_32(patches.back().bytes, bit_fields);
        }
    };
    // A 40-byte header keeps all its bytes, so only compression 6 needs a patch.
    if (!is_newer_bmp_header(bmp->header_size)) {
        as_bit_fields();  // its four masks follow the header: the reader reads the first three
        return patches;
    }
    // Can't wrap: a newer header has at least 52 bytes and at most 12 of masks are read. In the V5
    // example, 124 − 40 − 12 = 72.
    const std::uint32_t left_out = bmp->header_size - info_header_size - std::uint32_t(masks_read(*bmp));
    // Pixels within the header (a hostile offset) stay where they are said to be, in what is read.
    const std::uint32_t pixels_at = bmp->pixels_at >= file_header_size + bmp->header_size ? bmp->pixels_at - left_out
                                                                                         : bmp->pixels_at;
    // Pixels at 138 then move to 138 − 72 = 66, just after the kept masks. Offsets 10, 14 and 30
    // lie in the first part, which starts at 0, so they are the same in the file and in the joined
    // parts.
    patches.push_back({10, {}});
    put_little_endian_32(patches.back().bytes, pixels_at);
    patches.push_back({file_header_size, {}});
    put_little_endian_32(patches.back().bytes, info_header_size);
    as_bit_fields();
    return patches;
}

bool bmp_alpha_unused(const unsigned char* data, std::size_t size) {
    const std::optional<bmp_info> bmp = read_bmp_info(data, size);
    // No alpha mask comes with a 52-byte header or a 40-byte one with compression 3.
    return bmp && bmp->bits == 32 && bit_fields_coded(*bmp) && (!bmp->alpha_mask_given || bmp->masks[3] == 0);
}

std::vector<unsigned char> bmp_icc_profile(const unsigned char* data, std::size_t size) {
    const std::optional<bmp_info> bmp = read_bmp_info(data, size);
    if (!bmp || !bmp->embeds_profile() || bmp->profile_size == 0)
        return {};
    const std::uint64_t at = bmp->profile_offset();
    // `at` is checked against the end first so that size − at can't wrap; the profile must lie
    // wholly inside the file.
    if (at > size || bmp->profile_size > size - at)
        return {};
    return std::vector<unsigned char>(data + at, data + at + bmp->profile_size);
}

std::string bmp_unsupported_kind(const unsigned char* data, std::size_t size) {
    if (size < file_header_size + 4 || data[0] != 'B' || data[1] != 'M')
        return {};
    const std::uint32_t header_size = little_endian_32(data + file_header_size);
    // Sizes that read_bmp_info refuses, so they are answered before it is called.
    if (header_size == 12 || header_size == 64)
        return {};  // OS/2's, read as they are
    const std::optional<bmp_info> bmp = read_bmp_info(data, size);
    if (!bmp)
        return header_size == info_header_size || is_newer_bmp_header(header_size)
                   ? std::string()  // cut inside its header: measured as damaged, or refused
                   : "a BMP whose header of " + std::to_string(header_size) + " bytes is of no known version";
    switch (bmp->compression) {
    case 4: return "a BMP holding a JPEG";
    case 5: return "a BMP holding a PNG";
    case 11:
    case 12:
    case 13: return "a CMYK BMP";
    default: break;
    }
    // Compressions 0 to 3 and 6 go on to the checks below; any other number not named above is
    // reported.
    if (bmp->compression > 3 && bmp->compression != alpha_bit_fields)
        return "a BMP in a compression of number " + std::to_string(bmp->compression) + ", which is of no known kind";
    const bool run_length = bmp->compression == 1 || bmp->compression == 2;
    // RLE8 needs 8 bits a pixel and RLE4 needs 4; compression 1 at 4 bits, for example, reads
    // "RLE8 at 4 bits a pixel".
    if (run_length && bmp->bits != (bmp->compression == 1 ? 8 : 4))
        return "a BMP in " + std::string(bmp->compression == 1 ? "RLE8" : "RLE4") + " at " + std::to_string(bmp->bits) +
               " bits a pixel";
    if (run_length && bmp->height < 0)
        return "a run-length coded BMP whose rows are stored top first";
    // Only bit fields at 16 or 32 bits are checked against their masks; everything else that
    // reaches here is decoded.
    if (!bit_fields_coded(*bmp) || (bmp->bits != 16 && bmp->bits != 32))
        return {};
    // The reader reads 16-bit pixels in fields of 5, 6 and 5 bits, or 5 each, and 32-bit ones as
    // bytes of blue, green, red and alpha, whatever masks the file gives.
    const std::uint32_t red = bmp->masks[0], green = bmp->masks[1], blue = bmp->masks[2], alpha = bmp->masks[3];
    // 16 bits: 5-6-5 or 5-5-5 red, green and blue, with no alpha mask. 32 bits: red, green and
    // blue from the third byte down to the lowest, with the alpha mask empty or the top byte.
    const bool fields_read = bmp->bits == 16 ? ((red == 0xF800 && green == 0x07E0 && blue == 0x001F) ||
                                                (red == 0x7C00 && green == 0x03E0 && blue == 0x001F)) &&
                                                   alpha == 0
                                             : red == 0x00FF0000 && green == 0x0000FF00 && blue == 0x000000FF &&
                                                   (alpha == 0 || alpha == 0xFF000000u);
    if (fields_read)
        return {};
    // Four 8-digit masks with their separators make 41 characters, within the 64.
    char masks[64];
    std::snprintf(masks, sizeof masks, "%08X, %08X, %08X and %08X", red, green, blue, alpha);
    return "a BMP of " + std::to_string(bmp->bits) + "-bit pixels in bit fields of red, green, blue and alpha masks " +
           masks;
}

}  // namespace qv
