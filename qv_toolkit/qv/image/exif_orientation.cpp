/*
 * Finds the EXIF orientation, 1 to 8, in a JPEG, PNG or TIFF file held in memory, and gives 0 when
 * there is none or the data runs out of bounds. exif_orientation_in_file picks the container by
 * its first bytes, and any file that is neither JPEG nor PNG is read as TIFF. The JPEG and PNG
 * readers walk their segments or chunks to the first Exif block and hand its TIFF structure to
 * orientation_in_tiff, which reads only IFD0.
 */
#include <qv/image/exif_orientation.h>

#include <qv/image/formats/image_file_sections.h>

#include <cstdint>
#include <cstring>

namespace qv {

namespace {

constexpr std::uint16_t orientation_tag = 0x0112;
constexpr std::uint16_t type_short = 3;

// A TIFF structure: byte order, 42, the offset of IFD0, then its 12-byte entries.
int orientation_in_tiff(const unsigned char* tiff, std::size_t size) {
    // Eight bytes: byte order, 42 and the offset of IFD0.
    if (size < 8)
        return 0;
    const bool little = tiff[0] == 'I' && tiff[1] == 'I';
    if (!little && !(tiff[0] == 'M' && tiff[1] == 'M'))
        return 0;
    const auto u16 = [&](std::size_t at) {
        return little ? std::uint16_t(tiff[at] | tiff[at + 1] << 8) : big_endian_16(tiff + at);
    };
    const auto u32 = [&](std::size_t at) {
        return little ? std::uint32_t(u16(at)) | std::uint32_t(u16(at + 2)) << 16 : big_endian_32(tiff + at);
    };
    if (u16(2) != 42)
        return 0;
    const std::size_t ifd = u32(4);
    // size is at least 8 here, so size - 2 can't wrap; the two-byte entry count at ifd must fit.
    if (ifd > size - 2)
        return 0;
    const std::size_t entries = u16(ifd);
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t entry = ifd + 2 + 12 * i;
        // Written as a subtraction so entry + 12 can't overflow; e.g. size 20 with IFD0 at 8 puts
        // the first entry at 10, and 10 > 8 rejects it, as it would end at 22.
        if (size < 12 || entry > size - 12)
            return 0;
        if (u16(entry) != orientation_tag)
            continue;
        // An orientation entry that is not at least one SHORT ends the search with 0.
        if (u16(entry + 2) != type_short || u32(entry + 4) < 1)
            return 0;
        const int value = u16(entry + 8);  // a single short sits in the entry itself
        return value >= 1 && value <= 8 ? value : 0;
    }
    return 0;
}

// JPEG markers up to the image data; the first APP1 segment that starts with "Exif\0\0".
int orientation_in_jpeg(const unsigned char* data, std::size_t size) {
    int value = 0;
    // The callback's true carries the walk on; false after the first Exif APP1 stops it, whatever
    // that segment yields.
    walk_jpeg_segments(data, size, [&value](const file_section& segment) {
        if (segment.marker != 0xE1 || segment.size < 6 || std::memcmp(segment.data, "Exif\0\0", 6) != 0)
            return true;
        value = orientation_in_tiff(segment.data + 6, segment.size - 6);
        return false;
    });
    return value;
}

// PNG chunks: the eXIf chunk holds a TIFF structure.
int orientation_in_png(const unsigned char* data, std::size_t size) {
    int value = 0;
    walk_png_chunks(data, size, [&value](const file_section& chunk) {
        if (chunk.type != "eXIf")
            return true;
        value = orientation_in_tiff(chunk.data, chunk.size);
        return false;
    });
    return value;
}

}  // namespace

int exif_orientation_in_file(const unsigned char* data, std::size_t size) {
    static const unsigned char png_signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Under 8 bytes no signature can be compared and no TIFF header fits.
    if (!data || size < 8)
        return 0;
    if (data[0] == 0xFF && data[1] == 0xD8)
        return orientation_in_jpeg(data, size);
    if (std::memcmp(data, png_signature, sizeof png_signature) == 0)
        return orientation_in_png(data, size);
    // orientation_in_tiff gives 0 unless the data starts with II or MM followed by 42.
    return orientation_in_tiff(data, size);
}

}  // namespace qv
