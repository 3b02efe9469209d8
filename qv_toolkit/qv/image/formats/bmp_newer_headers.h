#pragma once
// BMPs whose info header is newer than Windows 3's BITMAPINFOHEADER of 40 bytes: its V2 (52
// bytes), V3 (56), V4 (108) and V5 (124), as ImageMagick writes every BMP by default. FreeImage
// as Debian builds it refuses every size but 40, yet each of them begins with those 40 bytes and
// holds its colour masks right after them, where a 40-byte one's file holds them for its bit
// fields. The reader is handed the file as a 40-byte one: the header's size given as 40, what
// follows the masks left out, the pixels' offset moved back as much, and bit fields with alpha
// (compression 6, which it refuses, also after a 40-byte header) given as bit fields (it reads the
// same masks first). What it does not take of such a header is read here: an alpha mask empty or
// not given (the fourth byte of a 32-bit pixel then holds no alpha), a V5's embedded colour profile.
#include <qv/image/freeimage_parts_load.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv {

// What a Windows BMP's info header (40 bytes or newer) says.
struct bmp_info {
    std::uint32_t header_size = 0;
    std::int32_t width = 0, height = 0;  // rows stored top first where the height is negative
    std::uint16_t planes = 0, bits = 0;
    std::uint32_t compression = 0;
    std::uint32_t pixels_at = 0;                   // the file header's offset of the pixels
    std::uint32_t masks[4] = {0, 0, 0, 0};        // red, green, blue, alpha, as the file gives them
    bool alpha_mask_given = false;                 // by the header (V3 and newer) or compression 6
    std::uint32_t colour_space = 0;                // V4 and V5: "MBED" for an embedded profile
    std::uint32_t profile_at = 0, profile_size = 0;  // V5: from the header's start

    // Whether a V5 header embeds a colour profile, and where in the file it begins.
    bool embeds_profile() const { return header_size >= 124 && colour_space == 0x4D424544; }  // "MBED"
    std::uint64_t profile_offset() const { return 14 + std::uint64_t(profile_at); }
};

// The info header of the `size` bytes at `data`, where they are a BMP with one of 40 bytes or
// newer (52, 56, 108, 124) that the file holds whole.
std::optional<bmp_info> read_bmp_info(const unsigned char* data, std::size_t size);

bool is_newer_bmp_header(std::uint32_t header_size);

// The parts of a BMP with a newer header that make the file FreeImage reads as a 40-byte one, and
// the patches over them (also the compression of bit fields with alpha after a 40-byte header);
// the whole file and none for any other.
byte_ranges bmp_parts_as_info_header(const unsigned char* data, std::size_t size);
byte_patches bmp_patches_as_info_header(const unsigned char* data, std::size_t size);

// Whether the fourth byte of the 32-bit pixels holds no alpha, as bit fields without an alpha
// mask say (three masks after a 40-byte header, a 52-byte header) or with an empty one
// (FreeImage takes that byte for alpha, whatever the masks).
bool bmp_alpha_unused(const unsigned char* data, std::size_t size);

// A V5 header's embedded colour profile (colour space "MBED"), where the file holds it whole;
// empty for any other (a linked profile names a file elsewhere, which is not read).
std::vector<unsigned char> bmp_icc_profile(const unsigned char* data, std::size_t size);

// What a BMP is, where it is of a kind the reader does not decode, or decodes with wrong colours
// ("a BMP holding a JPEG"); empty for every kind it decodes faithfully.
std::string bmp_unsupported_kind(const unsigned char* data, std::size_t size);

}  // namespace qv
