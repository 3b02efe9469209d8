/*
 * Builds test files whose bytes hold a second picture (an EXIF or JFXX thumbnail, a resource
 * thumbnail, a further TIFF page or sub-directory, an EXR preview or a DNG preview), along with
 * damaged variants of the EXIF and JPEG layouts. Small writers append 16- and 32-bit integers in
 * either byte order, and every format is assembled from them. exif_with_thumbnail builds one
 * little-endian EXIF block, which the JPEG, JNG, WebP and PSD builders wrap in each format's own
 * container. The TIFF-based builders write through libtiff into scratch files, read the bytes
 * back, and put_exif_directory patches those bytes afterwards.
 */
#include "embedded_picture_fixtures.h"

#include "coded_format_fixtures.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include <tiffio.h>
#include <zlib.h>

namespace fixtures {

namespace {

// Only the low 16 bits are used: for 0x1234, big-endian gives 12 34 and little-endian gives 34 12.
void put_16(bytes& out, std::uint32_t value, bool big_endian) {
    const unsigned char b[2] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8)};
    out.insert(out.end(), {big_endian ? b[1] : b[0], big_endian ? b[0] : b[1]});
}

// Splits the value into halves written in the chosen order: 0x00010002 becomes 00 01 00 02
// big-endian and 02 00 01 00 little-endian.
void put_32(bytes& out, std::uint32_t value, bool big_endian) {
    if (big_endian) {
        put_16(out, value >> 16, true);
        put_16(out, value & 0xFFFF, true);
    } else {
        put_16(out, value & 0xFFFF, false);
        put_16(out, value >> 16, false);
    }
}

// No terminating zero is written; callers add one where the format needs it.
void put_text(bytes& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
}

// A marker segment: marker, length, contents.
bytes jpeg_segment(unsigned char marker, const bytes& contents) {
    // The length field counts its own two bytes but not the marker, so 10 bytes of contents give a
    // length of 12, and contents may not exceed 65533 bytes.
    if (contents.size() + 2 > 0xFFFF)
        throw std::runtime_error("a JPEG segment holds at most 65533 bytes");
    bytes segment{0xFF, marker};
    put_16(segment, std::uint32_t(contents.size() + 2), true);
    segment.insert(segment.end(), contents.begin(), contents.end());
    return segment;
}

// The segment goes right after FF D8, ahead of every segment already in the file, which makes it
// the first one a reader meets.
bytes after_start_of_image(const bytes& jpeg, const bytes& segment) {
    if (jpeg.size() < 2 || jpeg[0] != 0xFF || jpeg[1] != 0xD8)
        throw std::runtime_error("not a JPEG");
    bytes out(jpeg.begin(), jpeg.begin() + 2);
    out.insert(out.end(), segment.begin(), segment.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

// One strip of a white picture `width` wide coded as `coding`, as libtiff encodes it.
bytes white_strip(std::uint32_t width, const tiff_coding& coding) {
    // A whole TIFF is written and its first strip's raw bytes are read back, so the strip is coded
    // exactly as libtiff codes it; a short read throws.
    scratch files;
    write_file(files.path("one.tif"), tiff_of_one_strile_repeated(width, coding.strip_rows, coding));
    TIFF* one = TIFFOpen(files.utf8("one.tif").c_str(), "r");
    if (!one)
        throw std::runtime_error("libtiff could not read the strip it wrote");
    bytes raw(std::size_t(TIFFGetStrileByteCount(one, 0)));
    const tmsize_t read = TIFFReadRawStrip(one, 0, raw.data(), tmsize_t(raw.size()));
    TIFFClose(one);
    if (read != tmsize_t(raw.size()))
        throw std::runtime_error("libtiff could not read the strip it wrote");
    return raw;
}

// 8-bit, three-sample, interleaved RGB; both the first and the second directory use this.
void set_rgb_tags(TIFF* tif, std::uint32_t width, std::uint32_t height, std::uint16_t compression,
                  std::uint32_t strip_rows) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, strip_rows);
}

// An EXIF directory of one tag (ExposureTime 1/100) at the end of `tiff`, a little-endian TIFF
// written by libtiff, whose first directory's EXIF link (written as 0) then points at it. Made by
// hand: libtiff's own way, a custom directory written and the first read again, leaks.
void put_exif_directory(bytes& tiff) {
    // Reads a little-endian unsigned number of length bytes: 08 00 00 00 gives 8.
    const auto number = [&tiff](std::size_t at, int length) {
        std::uint32_t value = 0;
        for (int i = length - 1; i >= 0; --i)
            value = value << 8 | tiff[at + std::size_t(i)];
        return value;
    };
    if (tiff.size() < 8 || tiff[0] != 'I')
        throw std::runtime_error("not a little-endian TIFF");
    // Pads to an even size so the new directory starts at an even offset, as TIFF directory
    // offsets are word-aligned.
    tiff.resize(tiff.size() + (tiff.size() & 1));
    const std::uint32_t exif_at = std::uint32_t(tiff.size());
    // The header's bytes 4 to 7 give the first directory; each of its 12-byte entries holds the
    // tag at +0 and the value at +8, and the EXIF link's value is overwritten with the new offset.
    const std::uint32_t first = number(4, 4);
    bool linked = false;
    for (std::uint32_t i = 0; i < number(first, 2); ++i) {
        const std::size_t entry = first + 2 + 12 * i;
        if (number(entry, 2) == TIFFTAG_EXIFIFD) {
            for (int b = 0; b < 4; ++b)
                tiff[entry + 8 + std::size_t(b)] = static_cast<unsigned char>(exif_at >> (8 * b));
            linked = true;
        }
    }
    if (!linked)
        throw std::runtime_error("the TIFF has no EXIF link");
    // One entry, a rational with count 1 whose value follows the directory: with exif_at 1000, 2
    // count bytes, 12 entry bytes and the 4-byte zero next-link, the value lands at 1018 as
    // numerator 1, denominator 100.
    put_16(tiff, 1, false);
    put_16(tiff, 0x829A, false);  // ExposureTime, a rational
    put_16(tiff, 5, false);
    put_32(tiff, 1, false);
    put_32(tiff, exif_at + 2 + 12 + 4, false);
    put_32(tiff, 0, false);
    put_32(tiff, 1, false);
    put_32(tiff, 100, false);
}

// Photoshop's image resources: one of `id` holding `data`, without a name.
bytes photoshop_resource(std::uint16_t id, const bytes& data) {
    // Signature, id, an empty name, a big-endian size, then the data; the pad byte for odd data is
    // not counted in the size.
    bytes out;
    put_text(out, "8BIM");
    put_16(out, id, true);
    out.insert(out.end(), {0, 0});  // an empty name, padded to an even length
    put_32(out, std::uint32_t(data.size()), true);
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() % 2)
        out.push_back(0);
    return out;
}

// Photoshop's thumbnail resource (1036): its header, then the JPEG.
bytes photoshop_thumbnail(const bytes& jpeg) {
    // Header fields, then the JPEG itself, stored as resource 1036.
    bytes data;
    put_32(data, 1, true);  // JPEG
    for (int i = 0; i < 5; ++i)
        put_32(data, 0, true);  // width, height, bytes a row, sizes: not read for a JPEG
    put_16(data, 24, true);
    put_16(data, 1, true);
    data.insert(data.end(), jpeg.begin(), jpeg.end());
    return photoshop_resource(1036, data);
}

}  // namespace

// Offsets are counted from the TIFF header. The 8-byte header points to a first directory at 8
// with one entry (18 bytes), the artist text follows at 26, the second directory starts at the
// next even offset with three entries (42 bytes), and the thumbnail follows. Worked example: a
// 4-character artist gives artist_size 5, second 26+5+1 = 32, and thumbnail_at 74.
bytes exif_with_thumbnail(const bytes& thumbnail, const std::string& artist) {
    constexpr std::uint16_t ascii = 2, type_long = 4, type_short = 3;
    const std::uint32_t first = 8;
    const std::uint32_t first_size = 2 + 12 + 4;
    const std::uint32_t artist_at = first + first_size;
    const std::uint32_t artist_size = std::uint32_t(artist.size() + 1);
    const std::uint32_t second = artist_at + artist_size + (artist_size & 1);
    const std::uint32_t second_size = 2 + 3 * 12 + 4;
    const std::uint32_t thumbnail_at = second + second_size;

    bytes exif;
    put_text(exif, "II");
    put_16(exif, 42, false);
    put_32(exif, first, false);
    put_16(exif, 1, false);
    put_16(exif, 0x013B, false);  // Artist
    put_16(exif, ascii, false);
    put_32(exif, artist_size, false);
    put_32(exif, artist_at, false);
    // The first directory's next-link makes the thumbnail directory the second in the chain.
    put_32(exif, second, false);
    put_text(exif, artist);
    // Zero-filling up to the second directory adds both the artist's terminating zero, which
    // artist_size counts, and any pad byte.
    exif.resize(second, 0);
    put_16(exif, 3, false);
    // The second and third entries point at the thumbnail's offset and give its length, so readers
    // find it right after this directory.
    for (const auto& [tag, type, value] : {std::array<std::uint32_t, 3>{0x0103, type_short, 6},  // old-style JPEG
                                           std::array<std::uint32_t, 3>{0x0201, type_long, thumbnail_at},
                                           std::array<std::uint32_t, 3>{0x0202, type_long, std::uint32_t(thumbnail.size())}}) {
        put_16(exif, tag, false);
        put_16(exif, type, false);
        put_32(exif, 1, false);
        put_32(exif, value, false);
    }
    // A next-link of 0 ends the chain.
    put_32(exif, 0, false);
    exif.insert(exif.end(), thumbnail.begin(), thumbnail.end());
    return exif;
}

// Finds the first header laid out exactly as exif_with_thumbnail writes it, then overwrites the
// 16-bit entry count of the directory at offset 8 with count, little-endian.
bytes with_first_exif_directory_claiming(bytes file, std::uint16_t count) {
    const unsigned char header[8] = {'I', 'I', 42, 0, 8, 0, 0, 0};  // its first directory at 8
    const auto at = std::search(file.begin(), file.end(), header, header + 8);
    if (at == file.end())
        throw std::runtime_error("no EXIF block of exif_with_thumbnail");
    at[8] = static_cast<unsigned char>(count);
    at[9] = static_cast<unsigned char>(count >> 8);
    return file;
}

// Wraps the file's first segment inside a new segment: first is the whole segment's size (marker
// plus length), so a length field of 16 gives first 18 and a new length of 20, and the original
// segment becomes that segment's contents.
bytes with_unknown_marker_over_first_segment(const bytes& jpeg) {
    if (jpeg.size() < 6 || jpeg[0] != 0xFF || jpeg[1] != 0xD8 || jpeg[2] != 0xFF)
        throw std::runtime_error("not a JPEG whose first segment follows its start of image");
    const std::uint32_t first = 2u + ((std::uint32_t(jpeg[4]) << 8) | jpeg[5]);  // marker, length, contents
    bytes out(jpeg.begin(), jpeg.begin() + 2);
    out.insert(out.end(), {0xFF, 0x84});
    put_16(out, 2 + first, true);
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

// Overwrites the header with a big-endian one whose first-directory offset of 5 points inside the
// 8 header bytes.
bytes with_first_exif_directory_in_its_header(bytes file) {
    const unsigned char header[8] = {'I', 'I', 42, 0, 8, 0, 0, 0};
    const auto at = std::search(file.begin(), file.end(), header, header + 8);
    if (at == file.end())
        throw std::runtime_error("no EXIF block of exif_with_thumbnail");
    const unsigned char in_the_header[8] = {'M', 'M', 0, 42, 0, 0, 0, 5};
    std::copy(in_the_header, in_the_header + 8, at);
    return file;
}

namespace {

// APP1 contents are the "Exif" identifier with two zero bytes, then the EXIF block.
bytes exif_segment(const bytes& thumbnail, const std::string& artist) {
    bytes app1{'E', 'x', 'i', 'f', 0, 0};
    const bytes exif = exif_with_thumbnail(thumbnail, artist);
    app1.insert(app1.end(), exif.begin(), exif.end());
    return jpeg_segment(0xE1, app1);
}

}  // namespace

bytes jpeg_with_exif_thumbnail(const bytes& jpeg, const bytes& thumbnail, const std::string& artist) {
    return after_start_of_image(jpeg, exif_segment(thumbnail, artist));
}

bytes jpeg_with_exif_thumbnail_between_scans(const bytes& jpeg, const bytes& thumbnail, const std::string& artist) {
    // Entropy-coded data holds no 0xFF 0xDA (a 0xFF in it is followed by 0x00): the second is the
    // second scan's marker.
    const unsigned char scan[2] = {0xFF, 0xDA};
    const auto first = std::search(jpeg.begin(), jpeg.end(), scan, scan + 2);
    // With no first scan marker, the search stops at the end and the call throws.
    const auto second = first == jpeg.end() ? first : std::search(first + 2, jpeg.end(), scan, scan + 2);
    if (second == jpeg.end())
        throw std::runtime_error("not a JPEG of several scans");
    const bytes segment = exif_segment(thumbnail, artist);
    // The EXIF segment is inserted just before the second scan's marker.
    bytes out(jpeg.begin(), second);
    out.insert(out.end(), segment.begin(), segment.end());
    out.insert(out.end(), second, jpeg.end());
    return out;
}

bytes jng_with_exif_thumbnail(const bytes& jng, const bytes& thumbnail, const std::string& artist) {
    // Chunks: length, type, data, CRC of type and data.
    const auto chunk_at = [&jng](std::size_t at) {
        // Reads the 32-bit big-endian data length and the four-character type of the chunk at at.
        const std::size_t length = std::size_t(jng[at]) << 24 | std::size_t(jng[at + 1]) << 16 |
                                   std::size_t(jng[at + 2]) << 8 | jng[at + 3];
        return std::make_pair(std::string(jng.begin() + std::ptrdiff_t(at + 4), jng.begin() + std::ptrdiff_t(at + 8)),
                              length);
    };
    bytes stream, before, after;
    // Starts after the 8-byte signature and walks whole chunks (12 bytes plus data). The data of
    // every JDAT chunk is joined into a single JPEG stream; chunks seen before the first JDAT go
    // to before, and all later chunks go to after.
    for (std::size_t at = 8; at + 12 <= jng.size();) {
        const auto [type, length] = chunk_at(at);
        const auto from = jng.begin() + std::ptrdiff_t(at), to = from + std::ptrdiff_t(12 + length);
        if (type == "JDAT")
            stream.insert(stream.end(), from + 8, to - 4);
        else
            (stream.empty() ? before : after).insert((stream.empty() ? before : after).end(), from, to);
        at += 12 + length;
    }
    // The rebuilt stream is written back as a single JDAT whose CRC, taken over type and data with
    // zlib's crc32, matches the one PNG-style chunks use.
    const bytes jpeg = jpeg_with_exif_thumbnail(stream, thumbnail, artist);
    bytes out(jng.begin(), jng.begin() + 8);
    out.insert(out.end(), before.begin(), before.end());
    bytes typed{'J', 'D', 'A', 'T'};
    typed.insert(typed.end(), jpeg.begin(), jpeg.end());
    put_32(out, std::uint32_t(jpeg.size()), true);
    out.insert(out.end(), typed.begin(), typed.end());
    put_32(out, std::uint32_t(crc32(0, typed.data(), uInt(typed.size()))), true);
    out.insert(out.end(), after.begin(), after.end());
    return out;
}

bytes jpeg_with_jfxx_thumbnail(const bytes& jpeg, const bytes& thumbnail) {
    // The whole thumbnail JPEG becomes the segment's contents, placed first in the file.
    bytes app0{'J', 'F', 'X', 'X', 0, 0x10};  // a thumbnail coded as JPEG
    app0.insert(app0.end(), thumbnail.begin(), thumbnail.end());
    return after_start_of_image(jpeg, jpeg_segment(0xE0, app0));
}

// The first directory always holds the width by height RGB picture, uncompressed, in one strip.
// Link chooses what goes with it: a further page, a sub-directory, a patched EXIF link plus a
// page, or a resource thumbnail with no second directory.
bytes tiff_with_second_picture(int width, int height, const std::function<std::uint32_t(int, int)>& rgb,
                               second_picture_link link, std::uint32_t second_width, std::uint32_t second_height,
                               const tiff_coding& second_coding, const bytes& thumbnail) {
    scratch files;
    const std::string path = files.utf8("pages.tif");
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif)
        throw std::runtime_error("libtiff could not write a TIFF");
    set_rgb_tags(tif, std::uint32_t(width), std::uint32_t(height), COMPRESSION_NONE, std::uint32_t(height));
    if (link == second_picture_link::sub_directory) {
        std::uint64_t placeholder = 0;  // libtiff fills it in as it writes the sub-directory
        TIFFSetField(tif, TIFFTAG_SUBIFD, 1, &placeholder);
    }
    if (link == second_picture_link::exif_and_page) {
        std::uint64_t placeholder = 0;
        // Written as 0 here; put_exif_directory replaces it once the file's bytes are known.
        TIFFSetField(tif, TIFFTAG_EXIFIFD, placeholder);
    }
    if (link == second_picture_link::photoshop_thumbnail) {
        const bytes resources = photoshop_thumbnail(thumbnail);
        TIFFSetField(tif, TIFFTAG_PHOTOSHOP, std::uint32_t(resources.size()), resources.data());
    }
    bytes pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = rgb(x, y);
            pixels.insert(pixels.end(), {static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 8),
                                         static_cast<unsigned char>(c)});
        }
    // One strip holds the whole picture, since rows per strip equals the height.
    TIFFWriteEncodedStrip(tif, 0, pixels.data(), tmsize_t(pixels.size()));
    if (!TIFFWriteDirectory(tif))
        throw std::runtime_error("libtiff could not write the first directory");

    const bool second_page = link == second_picture_link::page || link == second_picture_link::exif_and_page ||
                             link == second_picture_link::sub_directory;
    if (second_page && second_height > 0) {
        const bytes strip = white_strip(second_width, second_coding);
        set_rgb_tags(tif, second_width, second_height, second_coding.compression, second_coding.strip_rows);
        // The strip count is rounded up (height 10 with 4 rows a strip gives 3), and each strip
        // gets the same full white strip, so the last one also carries full rows.
        for (std::uint32_t i = 0; i < (second_height + second_coding.strip_rows - 1) / second_coding.strip_rows; ++i)
            if (TIFFWriteRawStrip(tif, i, const_cast<unsigned char*>(strip.data()), tmsize_t(strip.size())) < 0)
                throw std::runtime_error("libtiff could not write a strip");
        if (!TIFFWriteDirectory(tif))
            throw std::runtime_error("libtiff could not write the second directory");
    }
    TIFFClose(tif);
    // The bytes are read only after TIFFClose has written everything, and the EXIF directory is
    // then added to those bytes.
    bytes tiff = read_file(files.path("pages.tif"));
    if (link == second_picture_link::exif_and_page)
        put_exif_directory(tiff);
    return tiff;
}

bytes psd_with_thumbnails(int width, int height, const std::function<std::uint32_t(int, int)>& rgb,
                          const bytes& thumbnail, const bytes& exif_thumbnail) {
    // Signature, version 1, six zero bytes, channel count, height before width, 8 bits, and colour
    // mode 3.
    bytes psd;
    put_text(psd, "8BPS");
    put_16(psd, 1, true);
    psd.insert(psd.end(), 6, 0);
    put_16(psd, 3, true);  // channels
    put_32(psd, std::uint32_t(height), true);
    put_32(psd, std::uint32_t(width), true);
    put_16(psd, 8, true);
    put_16(psd, 3, true);  // RGB
    put_32(psd, 0, true);  // no colour mode data

    // The thumbnail resource is always present; the EXIF resource 1058 is added only when an EXIF
    // thumbnail is given.
    bytes resources = photoshop_thumbnail(thumbnail);
    if (!exif_thumbnail.empty()) {
        const bytes exif = photoshop_resource(1058, exif_with_thumbnail(exif_thumbnail, "Studio North"));
        resources.insert(resources.end(), exif.begin(), exif.end());
    }
    put_32(psd, std::uint32_t(resources.size()), true);
    psd.insert(psd.end(), resources.begin(), resources.end());
    put_32(psd, 0, true);  // no layers

    // Compression 0 (raw), then whole planes in red, green, blue order, each row by row.
    put_16(psd, 0, true);  // raw planes: red, green, blue
    for (int shift : {16, 8, 0})
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                psd.push_back(static_cast<unsigned char>(rgb(x, y) >> shift));
    return psd;
}

bytes webp_with_exif_thumbnail(const bytes& webp, int width, int height, const bytes& thumbnail) {
    // The original file must begin with "RIFF", its size, then "WEBP"; everything after byte 12 is
    // reused as its chunks.
    if (webp.size() < 20 || std::string(webp.begin(), webp.begin() + 4) != "RIFF" ||
        std::string(webp.begin() + 8, webp.begin() + 12) != "WEBP")
        throw std::runtime_error("not a WebP file");
    bytes chunks;
    // A 10-byte extended header: flags, three zero bytes, then canvas width minus one and height
    // minus one as 24-bit little-endian values.
    put_text(chunks, "VP8X");
    put_32(chunks, 10, false);
    chunks.insert(chunks.end(), {0x08, 0, 0, 0});  // an EXIF chunk follows
    for (int side : {width - 1, height - 1})
        chunks.insert(chunks.end(), {static_cast<unsigned char>(side), static_cast<unsigned char>(side >> 8),
                                     static_cast<unsigned char>(side >> 16)});
    chunks.insert(chunks.end(), webp.begin() + 12, webp.end());  // the picture's own chunk
    bytes exif{'E', 'x', 'i', 'f', 0, 0};
    const bytes block = exif_with_thumbnail(thumbnail, "Studio North");
    exif.insert(exif.end(), block.begin(), block.end());
    put_text(chunks, "EXIF");
    put_32(chunks, std::uint32_t(exif.size()), false);
    chunks.insert(chunks.end(), exif.begin(), exif.end());
    // The pad byte for odd data is not counted in the chunk's size.
    if (exif.size() % 2)
        chunks.push_back(0);

    bytes out;
    put_text(out, "RIFF");
    // The RIFF size counts the "WEBP" tag plus every chunk, and the original file's size is
    // dropped.
    put_32(out, std::uint32_t(chunks.size() + 4), false);
    put_text(out, "WEBP");
    out.insert(out.end(), chunks.begin(), chunks.end());
    return out;
}

bytes exr_of(int width, int height, const std::function<std::uint32_t(int, int)>& rgb) {
    fixtures::scratch files;
    // Float RGB, with each channel scaled from 0..255 to 0..1.
    const qv::freeimage_bitmap dib(FreeImage_AllocateT(FIT_RGBF, width, height));
    for (int y = 0; y < height; ++y) {
        // FreeImage scanlines run bottom-up, so picture row y goes to scanline height-1-y.
        auto* line = reinterpret_cast<FIRGBF*>(FreeImage_GetScanLine(dib.get(), height - 1 - y));
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = rgb(x, y);
            line[x] = {float(c >> 16 & 255) / 255, float(c >> 8 & 255) / 255, float(c & 255) / 255};
        }
    }
    if (!FreeImage_Save(FIF_EXR, dib.get(), files.utf8("picture.exr").c_str(), EXR_NONE))
        throw std::runtime_error("FreeImage could not write an OpenEXR file");
    return fixtures::read_file(files.path("picture.exr"));
}

bytes exr_with_preview(const bytes& exr, std::uint32_t width, std::uint32_t height, bool pixels,
                       std::array<unsigned char, 4> pixel) {
    // The size covers the two 32-bit sides plus 4 bytes per pixel (2 by 3 gives 32); with pixels
    // false, the size still claims those bytes although none follow.
    const std::uint64_t declared = std::uint64_t(width) * height * 4 + 8;
    bytes attribute;
    put_text(attribute, "preview");
    attribute.push_back(0);
    put_text(attribute, "preview");
    attribute.push_back(0);
    put_32(attribute, std::uint32_t(declared), false);
    put_32(attribute, width, false);
    put_32(attribute, height, false);
    if (pixels)
        for (std::uint64_t i = 0; i < std::uint64_t(width) * height; ++i)
            attribute.insert(attribute.end(), pixel.begin(), pixel.end());
    return exr_with_attribute_added(exr, attribute);
}

void append_dng_preview(const QString& path, int width, int height, const bytes& data, std::uint16_t compression) {
    // Append mode adds a new directory after the existing ones; it is written when TIFFClose runs
    // as tif leaves scope.
    const std::unique_ptr<TIFF, void (*)(TIFF*)> tif(TIFFOpen(path.toUtf8().constData(), "a"), TIFFClose);
    if (!tif)
        throw std::runtime_error("can't add a preview to " + path.toStdString());
    TIFFSetField(tif.get(), TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE);
    TIFFSetField(tif.get(), TIFFTAG_IMAGEWIDTH, std::uint32_t(width));
    TIFFSetField(tif.get(), TIFFTAG_IMAGELENGTH, std::uint32_t(height));
    TIFFSetField(tif.get(), TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif.get(), TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif.get(), TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tif.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif.get(), TIFFTAG_ROWSPERSTRIP, std::uint32_t(height));
    // Stored as given, whatever the label says: libtiff codes nothing.
    std::vector<unsigned char> stored(data.begin(), data.end());
    if (TIFFWriteRawStrip(tif.get(), 0, stored.data(), tmsize_t(stored.size())) != tmsize_t(stored.size()))
        throw std::runtime_error("can't write the preview of " + path.toStdString());
}

}  // namespace fixtures
