#include <qv/image/formats/unused_pictures.h>

#include <qv/image/formats/exr_structure.h>

#include <qv/image/formats/image_file_sections.h>
#include <qv/image/formats/targa_structure.h>
#include <qv/image/formats/tiff_bytes.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <zlib.h>

namespace qv {

namespace {

// Collects the patches, at the file's offsets.
class patcher {
public:
    void zero(std::size_t at, std::size_t count) { set(at, std::vector<unsigned char>(count, 0)); }
    void set(std::size_t at, std::vector<unsigned char> bytes) { list_.push_back({at, std::move(bytes)}); }
    byte_patches sorted() {
        std::sort(list_.begin(), list_.end(), [](const byte_patch& a, const byte_patch& b) { return a.at < b.at; });
        return std::move(list_);
    }

private:
    byte_patches list_;
};

// The link from an EXIF block's first directory to its second, the thumbnail's, where it leads
// anywhere; the block is the `size` bytes at `block` in the file. Read as FreeImage reads it
// (jpeg_read_exif_dir), which follows it to the thumbnail. FreeImage takes a block for EXIF by
// its byte order and TIFF version, reads the first directory's offset and, where that lies within
// the block, its count of entries and the link wherever the count puts it, also past the block's
// end (out of its memory): such a block is handed to it without its byte order, and it reads none
// of it (the program takes no tag from FreeImage). So is one whose first directory lies within its
// header, with the link over the header's last bytes.
void cut_exif_thumbnail(const unsigned char* data, std::size_t block, std::size_t size, patcher& patches) {
    const auto unread = [&] { patches.zero(block, 2); };
    const tiff_structure exif(data + block, size);
    if (!exif) {
        if (starts_with(data + block, size, "II\x2A\0", 4) || starts_with(data + block, size, "MM\0\x2A", 4))
            unread();  // too short for the first directory's offset
        return;
    }
    if (exif.big())
        return;  // not EXIF to FreeImage
    const std::uint64_t first = exif.first_directory();
    if (first > size)
        return;  // FreeImage reads no directory
    if (!exif.holds(first, 2)) {
        unread();
        return;
    }
    const std::uint64_t link = first + 2 + 12 * exif.number(std::size_t(first), 2);
    // A link within the header's 8 bytes: zeros laid over it would move the first directory itself.
    if (!exif.holds(link, 4) || link < 8)
        unread();
    else if (exif.number(std::size_t(link), 4) != 0)
        patches.zero(block + std::size_t(link), 4);
}

// An EXIF block as FreeImage reads it from a JPEG APP1 segment and a WebP EXIF chunk: after
// "Exif\0\0" (it reads no other).
void cut_exif_thumbnail_after_signature(const unsigned char* data, std::size_t block, std::size_t size,
                                        patcher& patches) {
    if (starts_with(data + block, size, "Exif\0\0", 6))
        cut_exif_thumbnail(data, block + 6, size - 6, patches);
}

bool is_progressive_frame(unsigned char marker) {
    return marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
}

// Whether libjpeg reads the whole file before FreeImage reads its segments: where the frame has
// several scans (progressive, or its first scan does not hold every component), as libjpeg tells
// has_multiple_scans.
bool read_through_before_segments(const unsigned char* data, std::size_t size) {
    std::size_t frame_components = 0;
    bool several_scans = false;
    walk_jpeg_segments(data, size, [&](const file_section& segment) {
        if (is_jpeg_frame_marker(segment.marker) && segment.size >= 6 && frame_components == 0) {
            frame_components = segment.data[5];
            several_scans = is_progressive_frame(segment.marker);
        } else if (segment.marker == 0xDA && segment.size >= 1) {
            several_scans = several_scans || segment.data[0] < frame_components;
        }
        return true;
    });
    return several_scans;
}

// A JPEG's APP1 EXIF segments and JFIF extension (APP0 "JFXX") segments, of those FreeImage reads.
void cut_jpeg_links(const unsigned char* data, std::size_t size, patcher& patches) {
    const auto cut = [&](const file_section& segment) {
        const std::size_t at = std::size_t(segment.data - data);
        if (segment.marker == 0xE1)
            cut_exif_thumbnail_after_signature(data, at, segment.size, patches);
        else if (segment.marker == 0xE0 && starts_with(segment.data, segment.size, "JFXX\0", 5))
            patches.zero(at, 4);  // an APP0 that FreeImage and libjpeg do not know, and skip
        return true;
    };
    if (read_through_before_segments(data, size))
        walk_jpeg_file(data, size, cut);
    else
        walk_jpeg_segments(data, size, cut);
}

// Photoshop's image resources in the `size` bytes at `at`, walked as FreeImage's PSD reader walks
// them: the thumbnail resources (1033, 1036) get an ID it skips, and the EXIF resources' (1058,
// 1059) thumbnails are cut.
void cut_photoshop_links(const unsigned char* data, std::size_t at, std::size_t size, patcher& patches) {
    constexpr std::uint16_t skipped_id = 1035;  // a URL: FreeImage reads it not
    const std::size_t end = at + size;
    while (end - at >= 4) {
        if (!starts_with(data + at, end - at, "8BIM", 4)) {
            at += 4;  // FreeImage reads the next four bytes as the next resource's type
            continue;
        }
        const std::size_t id_at = at + 4;
        if (end - id_at < 3)
            return;
        const std::uint16_t id = big_endian_16(data + id_at);
        const std::size_t name = data[id_at + 2];
        const std::size_t size_at = id_at + 3 + name + (name % 2 == 0 ? 1 : 0);
        if (size_at > end || end - size_at < 4)
            return;
        std::size_t length = big_endian_32(data + size_at);
        length += length % 2;
        const std::size_t contents = size_at + 4;
        if (id == 1033 || id == 1036)
            patches.set(id_at, {std::uint8_t(skipped_id >> 8), std::uint8_t(skipped_id & 0xFF)});
        else if ((id == 1058 || id == 1059) && contents <= end)
            cut_exif_thumbnail(data, contents, std::min(length, end - contents), patches);
        if (length > end - std::min(contents, end))
            return;
        at = contents + length;
    }
}

// A PSD's image resources: after its header and its colour mode data.
void cut_psd_links(const unsigned char* data, std::size_t size, patcher& patches) {
    constexpr std::size_t header = 26;
    if (size < header + 4)
        return;
    const std::uint64_t resources_length_at = header + 4 + std::uint64_t(big_endian_32(data + header));
    if (resources_length_at + 4 > size)
        return;
    const std::size_t resources = std::size_t(resources_length_at) + 4;
    const std::size_t length = std::min<std::size_t>(big_endian_32(data + resources - 4), size - resources);
    cut_photoshop_links(data, resources, length, patches);
}

// A WebP's EXIF chunks.
void cut_webp_links(const unsigned char* data, std::size_t size, patcher& patches) {
    for (std::size_t at = 12; size - at >= 8;) {
        const std::size_t length = little_endian_32(data + at + 4);
        const std::size_t contents = at + 8;
        if (length > size - contents)
            return;
        if (starts_with(data + at, 4, "EXIF", 4))
            cut_exif_thumbnail_after_signature(data, contents, length, patches);
        at = contents + length + length % 2;
        if (at > size)
            return;
    }
}

// A JNG's JPEG streams, its colour (JDAT chunks) and its alpha (JDAA), each gathered from its
// chunks as FreeImage gathers it and decoded as a JPEG: their links are cut as a JPEG's are, in
// the chunks, whose CRCs FreeImage checks and which are then given anew.
void cut_jng_links(const unsigned char* data, std::size_t size, patcher& patches) {
    struct chunk {
        std::size_t at, length;  // of its data
    };
    for (const char* type : {"JDAT", "JDAA"}) {
        std::vector<chunk> chunks;
        std::vector<unsigned char> stream;
        for (std::size_t at = 8; size - at >= 12;) {
            const std::size_t length = big_endian_32(data + at);
            if (length > size - at - 12)
                break;
            if (std::memcmp(data + at + 4, type, 4) == 0) {
                chunks.push_back({at + 8, length});
                stream.insert(stream.end(), data + at + 8, data + at + 8 + length);
            }
            at += 12 + length;
        }
        patcher in_stream;
        cut_jpeg_links(stream.data(), stream.size(), in_stream);
        const byte_patches cuts = in_stream.sorted();
        if (cuts.empty())
            continue;
        for (const byte_patch& cut : cuts)
            std::copy(cut.bytes.begin(), cut.bytes.end(), stream.begin() + std::ptrdiff_t(cut.at));
        std::size_t stream_at = 0;
        for (const chunk& c : chunks) {
            const auto from = stream.begin() + std::ptrdiff_t(stream_at);
            stream_at += c.length;
            if (std::equal(from, from + std::ptrdiff_t(c.length), data + c.at))
                continue;
            std::vector<unsigned char> contents(from, from + std::ptrdiff_t(c.length));
            const uLong crc = crc32(crc32(0, data + c.at - 4, 4), contents.data(), uInt(contents.size()));
            for (int shift : {24, 16, 8, 0})
                contents.push_back(static_cast<unsigned char>(crc >> shift));
            patches.set(c.at, std::move(contents));
        }
    }
}

// An OpenEXR file's preview attributes, which OpenEXR decodes with every header it reads (it
// allocates and fills the pixels the preview declares before it reads them) and FreeImage takes
// as the thumbnail: their type is renamed, so that OpenEXR keeps them as bytes it does not know.
// They are found where OpenEXR reads them (exr_structure.h).
void cut_exr_links(const unsigned char* data, std::size_t size, patcher& patches) {
    for (const std::size_t type : exr_preview_types(data, size))
        patches.set(type, {'P'});
}

}  // namespace

byte_patches links_to_unused_pictures_cut(const unsigned char* data, std::size_t size) {
    patcher patches;
    if (starts_with(data, size, "\xFF\xD8", 2))
        cut_jpeg_links(data, size, patches);
    else if (starts_with(data, size, "II", 2) || starts_with(data, size, "MM", 2))
        return {};  // a TIFF (read by libtiff, its first directory alone) or a camera file (LibRaw's)
    else if (starts_with(data, size, "8BPS", 4))
        cut_psd_links(data, size, patches);
    else if (size >= 12 && starts_with(data, size, "RIFF", 4) && std::memcmp(data + 8, "WEBP", 4) == 0)
        cut_webp_links(data, size, patches);
    else if (starts_with(data, size, "\x8BJNG\r\n\x1A\n", 8) || starts_with(data, size, "\x8AMNG\r\n\x1A\n", 8))
        cut_jng_links(data, size, patches);  // an MNG's first picture may be a JNG
    else if (starts_with(data, size, "\x76\x2F\x31\x01", 4))
        cut_exr_links(data, size, patches);
    else
        for (byte_patch& patch : targa_postage_stamp_cut(data, size))
            patches.set(patch.at, std::move(patch.bytes));
    return patches.sorted();
}

}  // namespace qv
