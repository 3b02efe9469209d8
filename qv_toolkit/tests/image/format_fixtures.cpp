/*
 * Builds small image files byte by byte for the tests: BMP with classic or newer headers, PPM,
 * PSD, lossless WebP and lossless JPEG, plus a DNG whose tags are rewritten with libtiff. `put_le`
 * and `put_be` append integers in either byte order, and two bit writers feed the entropy-coded
 * streams: `bits_lsb_first` for VP8L and `jpeg_bits`, which fills bytes from the top and stuffs a
 * 0 after each 0xFF, for the JPEG scan. Several builders write headers that declare more pixels
 * than the data after them holds.
 */
#include "format_fixtures.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

namespace fixtures {

namespace {

// Appends the low `size` bytes of `value`, least significant first: 0x1234 with size 2 gives 34
// 12. Higher bytes are dropped.
void put_le(bytes& out, std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// The same, most significant first, so put_be(file, 0, 6) appends six zero bytes.
void put_be(bytes& out, std::uint64_t value, int size) {
    for (int i = size - 1; i >= 0; --i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

void put_text(bytes& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
}

// Bits written from the least significant of each byte on, as a VP8L stream reads them.
class bits_lsb_first {
public:
    // Bit i of `value` goes to the next free bit counted from the bottom of the current byte; a
    // new byte is started whenever `used_` reaches a multiple of 8. So put(0x2F, 8) from an empty
    // stream yields the byte 0x2F.
    void put(std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i) {
            if (used_ % 8 == 0)
                out_.push_back(0);
            if ((value >> i) & 1)
                out_.back() |= static_cast<unsigned char>(1 << (used_ % 8));
            ++used_;
        }
    }
    const bytes& written() const { return out_; }

private:
    bytes out_;
    int used_ = 0;
};

// Bits written from the most significant of each byte on, as a JPEG's entropy-coded data reads
// them, a byte 0xFF followed by a stuffed 0; the last byte filled up with 1 bits.
class jpeg_bits {
public:
    // Shifts the bits of `value` in from its highest counted bit, so put(0b110, 3) appends 1, 1,
    // 0; every eighth bit completes a byte.
    void put(std::uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            byte_ = static_cast<unsigned char>(byte_ << 1 | ((value >> i) & 1));
            if (++used_ == 8)
                flush_byte();
        }
    }
    // Pads the partial byte with 1 bits: with 3 bits used, five 1s follow. If that makes 0xFF,
    // flush_byte stuffs a 0 after it as well.
    bytes finished() {
        if (used_ > 0)
            put(0xFF, 8 - used_);
        return out_;
    }

private:
    void flush_byte() {
        out_.push_back(byte_);
        // A 0 after 0xFF keeps a decoder from reading the data byte as the start of a marker.
        if (byte_ == 0xFF)
            out_.push_back(0);
        byte_ = 0;
        used_ = 0;
    }
    bytes out_;
    unsigned char byte_ = 0;
    int used_ = 0;
};

}  // namespace

bytes bmp(std::int32_t width, std::int32_t height, std::uint16_t bits, std::uint32_t compression, const bytes& data) {
    // Bit depths up to 8 get a full palette: 8 bits gives 256 entries and a pixel offset of 14 +
    // 40 + 1024 = 1078.
    const std::uint32_t palette_entries = bits <= 8 ? 1u << bits : 0;
    const std::uint32_t offset = 14 + 40 + 4 * palette_entries;
    bytes file;
    put_text(file, "BM");
    // The file size counts headers, palette and `data`; the data is whatever the caller passes,
    // whether or not it covers width × height.
    put_le(file, offset + data.size(), 4);
    put_le(file, 0, 4);
    put_le(file, offset, 4);
    put_le(file, 40, 4);
    put_le(file, std::uint32_t(width), 4);
    put_le(file, std::uint32_t(height), 4);
    put_le(file, 1, 2);  // planes
    put_le(file, bits, 2);
    put_le(file, compression, 4);
    put_le(file, data.size(), 4);
    put_le(file, 2835, 4);  // 72 dpi
    put_le(file, 2835, 4);
    put_le(file, 0, 4);  // every palette entry used
    put_le(file, 0, 4);
    for (std::uint32_t i = 0; i < palette_entries; ++i) {
        // Greys spread evenly from black to white: at 1 bit the entries are 0 and 255, at 8 bits
        // entry 128 is 127.
        const auto grey = static_cast<unsigned char>(i * 255 / (palette_entries - 1));
        file.insert(file.end(), {grey, grey, grey, 0});
    }
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

bytes bmp_with_newer_header(const newer_bmp& layout, const std::function<std::uint32_t(int, int)>& colour) {
    const int width = layout.width, height = layout.height < 0 ? -layout.height : layout.height;
    const auto colour_of_row = [&](int row, int x) {  // rows as stored: bottom first unless top-down
        return colour(x, layout.height < 0 ? row : height - 1 - row);
    };
    // For 8 bits, the palette holds the distinct colours in the order first seen scanning
    // top-down; a pixel's byte is its colour's index there.
    std::vector<std::uint32_t> palette;
    if (layout.bits == 8)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (std::find(palette.begin(), palette.end(), colour(x, y)) == palette.end())
                    palette.push_back(colour(x, y));
    bytes pixels;
    for (int row = 0; row < height; ++row) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = colour_of_row(row, x);
            // Colours are packed as 0xAARRGGBB; at 16 bits each channel is truncated to 5-6-5, so
            // red 0xFF becomes 31.
            const std::uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF, a = c >> 24;
            if (layout.bits == 8)
                pixels.push_back(static_cast<unsigned char>(std::find(palette.begin(), palette.end(), c) - palette.begin()));
            else if (layout.bits == 16)
                put_le(pixels, (r >> 3) << 11 | (g >> 2) << 5 | b >> 3, 2);
            else if (layout.bits == 24)
                pixels.insert(pixels.end(), {static_cast<unsigned char>(b), static_cast<unsigned char>(g), static_cast<unsigned char>(r)});
            else
                put_le(pixels, r << 16 | g << 8 | b | (layout.alpha_mask != 0 ? a << 24 : 0), 4);
        }
        // Each row is padded to a multiple of 4 bytes: 3 pixels at 24 bits take 9 bytes plus 3
        // zeros.
        while (pixels.size() % 4 != 0)
            pixels.push_back(0);
    }
    const std::uint32_t bit_fields = 3;
    const std::uint32_t offset = 14 + layout.header_size + 4 * std::uint32_t(palette.size());
    bytes file;
    put_text(file, "BM");
    put_le(file, offset + pixels.size() + layout.profile.size(), 4);
    put_le(file, 0, 4);
    put_le(file, offset, 4);
    bytes header;
    put_le(header, layout.header_size, 4);
    put_le(header, std::uint32_t(layout.width), 4);
    put_le(header, std::uint32_t(layout.height), 4);
    put_le(header, 1, 2);
    put_le(header, layout.bits, 2);
    // 3 is BI_BITFIELDS, so the masks written below give the channel layout at 16 and 32 bits;
    // other depths are uncompressed.
    put_le(header, layout.bits == 16 || layout.bits == 32 ? bit_fields : 0, 4);
    put_le(header, pixels.size(), 4);
    put_le(header, 2835, 4);
    put_le(header, 2835, 4);
    put_le(header, palette.size(), 4);
    put_le(header, 0, 4);
    // The masks, then the colour space: sRGB, or the profile embedded ("MBED") after the pixels.
    if (layout.bits == 16) {
        for (std::uint32_t mask : {0xF800u, 0x07E0u, 0x001Fu, 0u})
            put_le(header, mask, 4);
    } else {
        for (std::uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, layout.bits == 32 ? layout.alpha_mask : 0u})
            put_le(header, mask, 4);
    }
    // Only a 124-byte header can point at a profile; with a smaller header the profile bytes still
    // follow the pixels, but the header names sRGB instead.
    const bool embedded = layout.header_size == 124 && !layout.profile.empty();
    put_le(header, embedded ? 0x4D424544 : 0x73524742, 4);
    // Zero-fills the endpoints and gammas up to byte 108 when the header is that large; a 56-byte
    // header is instead cut at 442 just after the four masks, losing the colour-space field.
    header.resize(std::max<std::size_t>(header.size(), std::min<std::size_t>(layout.header_size, 108)), 0);
    if (layout.header_size == 124) {
        put_le(header, 4, 4);  // intent: perceptual
        // The profile offset counts from the start of this info header, not of the file: the
        // header, the palette, then the pixels.
        put_le(header, embedded ? layout.header_size + 4 * palette.size() + pixels.size() : 0, 4);
        put_le(header, embedded ? layout.profile.size() : 0, 4);
        put_le(header, 0, 4);
    }
    header.resize(layout.header_size, 0);
    file.insert(file.end(), header.begin(), header.end());
    // Palette entries go out as blue, green, red, 0, with any alpha byte dropped.
    for (std::uint32_t c : palette)
        put_le(file, c & 0xFFFFFF, 4);
    file.insert(file.end(), pixels.begin(), pixels.end());
    file.insert(file.end(), layout.profile.begin(), layout.profile.end());
    return file;
}

bytes bmp_claiming_pixels(std::int32_t width, std::int32_t height) {
    // Headers only: a 24-bit uncompressed BMP with no pixel bytes at all.
    return bmp(width, height, 24, 0, {});
}

bytes blank_rle8_bmp(std::int32_t width, std::int32_t height) {
    // RLE8 data 00 01 is the end-of-bitmap escape, so the picture ends before any pixel is coded.
    return bmp(width, height, 8, 1, {0x00, 0x01});
}

bytes ppm_claiming_pixels(std::uint32_t width, std::uint32_t height) {
    bytes file;
    put_text(file, "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n");
    // Only one row of mid-grey samples follows, whatever height the header gives.
    file.resize(file.size() + 3 * std::size_t(width), 0x80);
    return file;
}

bytes psd_claiming_pixels(std::uint32_t width, std::uint32_t height, std::uint16_t compression, std::uint16_t row_bytes) {
    constexpr int channels = 3;
    bytes file;
    put_text(file, "8BPS");
    put_be(file, 1, 2);  // version: PSD, not PSB
    put_be(file, 0, 6);
    put_be(file, channels, 2);
    put_be(file, height, 4);
    put_be(file, width, 4);
    put_be(file, 8, 2);  // bits a channel
    put_be(file, 3, 2);  // RGB
    put_be(file, 0, 4);  // colour mode data
    put_be(file, 0, 4);  // image resources
    put_be(file, 0, 4);  // layers and masks
    put_be(file, compression, 2);
    // With compression 1 (PackBits), a table of byte counts, one per row of each channel and all
    // equal to `row_bytes`, follows with no row data after it; the row count is taken in 64 bits
    // so that 3 × height cannot wrap.
    if (compression == 1)
        for (std::uint64_t row = 0; row < std::uint64_t(channels) * height; ++row)
            put_be(file, row_bytes, 2);
    return file;
}

bytes psd_of_depth(std::uint32_t width, std::uint32_t height, std::uint16_t depth) {
    bytes file = psd_claiming_pixels(width, height, 0);
    // Offset 22 is the bits-per-channel field: 4 + 2 + 6 + 2 + 4 + 4 bytes into the header.
    file[22] = static_cast<unsigned char>(depth >> 8);
    file[23] = static_cast<unsigned char>(depth);
    // 1-bit rows pack eight pixels a byte, rounded up, so width 10 takes 2 bytes; at 16 bits width
    // 10 takes 20.
    const std::uint64_t row_bytes = depth == 1 ? (width + 7) / 8 : std::uint64_t(width) * depth / 8;
    file.resize(file.size() + 3 * height * row_bytes, 0x80);
    return file;
}

bytes psd_with_packbits_rows(std::uint32_t width, std::uint32_t height, const bytes& row) {
    bytes file = psd_claiming_pixels(width, height, 1, std::uint16_t(row.size()));
    // The same packed row for every row of each of the three channels, matching the counts in the
    // table.
    for (std::uint64_t n = 0; n < 3 * std::uint64_t(height); ++n)
        file.insert(file.end(), row.begin(), row.end());
    return file;
}

bytes white_lossless_webp(std::uint32_t width, std::uint32_t height) {
    bits_lsb_first stream;
    stream.put(0x2F, 8);  // the signature of a VP8L stream
    // VP8L stores width and height minus one in 14 bits each, so 1 to 16384 can be given.
    stream.put(width - 1, 14);
    stream.put(height - 1, 14);
    stream.put(0, 1);  // no alpha
    stream.put(0, 3);  // version
    stream.put(0, 1);  // no transform
    stream.put(0, 1);  // no colour cache
    stream.put(0, 1);  // one group of codes for the whole picture
    // Green, red, blue and alpha: a simple code of one 8-bit symbol, 255; distances: one 1-bit symbol.
    for (int code = 0; code < 4; ++code) {
        // Each code: simple (1), one symbol (0), an 8-bit symbol (1), then 255, so every pixel
        // decodes as 255 in all four channels.
        stream.put(1, 1);
        stream.put(0, 1);
        stream.put(1, 1);
        stream.put(255, 8);
    }
    // The distance code: simple, one symbol, a 1-bit symbol, namely 0.
    stream.put(1, 1);
    stream.put(0, 1);
    stream.put(0, 1);
    stream.put(0, 1);
    bytes chunk = stream.written();
    // RIFF chunks are padded to an even length.
    if (chunk.size() % 2)
        chunk.push_back(0);
    bytes file;
    put_text(file, "RIFF");
    // The RIFF size counts "WEBP", the chunk's 8-byte header and its data.
    put_le(file, 4 + 8 + chunk.size(), 4);
    put_text(file, "WEBPVP8L");
    put_le(file, chunk.size(), 4);
    file.insert(file.end(), chunk.begin(), chunk.end());
    return file;
}

bytes lossless_jpeg(int width, int height, const std::function<std::uint32_t(int, int)>& colour) {
    // The JPEG standard's luminance DC table (its Table K.3): the codes of the differences'
    // categories 0 to 11, canonical from their lengths.
    const unsigned char code_counts[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
    std::uint32_t codes[12] = {};
    int lengths[12] = {};
    // Canonical codes: consecutive within one length, then shifted left for the next. Category 0
    // is 00, categories 1 to 5 are 010 to 110, category 6 is 1110.
    for (int length = 1, category = 0, code = 0; length <= 16; ++length, code <<= 1)
        for (int n = 0; n < code_counts[length - 1]; ++n, ++code, ++category) {
            codes[category] = std::uint32_t(code);
            lengths[category] = length;
        }
    // Component 0 is red (bits 16 to 23), 1 green, 2 blue.
    const auto sample = [&colour](int x, int y, int c) { return int(colour(x, y) >> (16 - 8 * c) & 0xFF); };
    jpeg_bits scan;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                // Predictor 1 takes the left sample; the first column uses the one above, and the
                // first pixel predicts 128, half the 8-bit range.
                const int predicted = x > 0 ? sample(x - 1, y, c) : y > 0 ? sample(x, y - 1, c) : 128;
                const int difference = sample(x, y, c) - predicted;
                // The category is the bit count of |difference|: −5 has category 3 and is written
                // as −5 + 7 = 2, bits 010.
                int category = 0;
                while ((std::abs(difference) >> category) != 0)
                    ++category;
                scan.put(codes[category], lengths[category]);
                // A negative difference as its complement's low bits.
                scan.put(std::uint32_t(difference >= 0 ? difference : difference + (1 << category) - 1), category);
            }
    const auto segment = [](bytes& out, unsigned char marker, const bytes& body) {
        out.insert(out.end(), {0xFF, marker});
        put_be(out, body.size() + 2, 2);
        out.insert(out.end(), body.begin(), body.end());
    };
    // Precision 8, height, width, then three components numbered 1 to 3, each sampled 1 × 1 and
    // using table 0.
    bytes frame = {8};
    put_be(frame, std::uint64_t(height), 2);
    put_be(frame, std::uint64_t(width), 2);
    frame.insert(frame.end(), {3, 1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0});
    bytes table = {0x00};  // a DC table, number 0
    table.insert(table.end(), std::begin(code_counts), std::end(code_counts));
    // The symbols, categories 0 to 11, in the order of the codes counted above.
    for (unsigned char category = 0; category < 12; ++category)
        table.push_back(category);
    // Three components of table 0; the predictor (1: the sample to the left), no point transform.
    const bytes scan_header = {3, 1, 0x00, 2, 0x00, 3, 0x00, 1, 0, 0};
    bytes jpeg = {0xFF, 0xD8};
    // SOF3 marks a lossless frame; C4 defines the Huffman table, DA starts the scan.
    segment(jpeg, 0xC3, frame);
    segment(jpeg, 0xC4, table);
    segment(jpeg, 0xDA, scan_header);
    const bytes coded = scan.finished();
    jpeg.insert(jpeg.end(), coded.begin(), coded.end());
    jpeg.insert(jpeg.end(), {0xFF, 0xD9});
    return jpeg;
}

bytes dng_claiming_pixels(std::uint32_t width, std::uint32_t height) {
    scratch files;
    const QString path = files.path("claiming.dng");
    // A DNG of 8 × 8 whose 128 bytes of sensor data are then said to be lossless JPEG for all of
    // `width` × `height`.
    write_dng(path, 8, 8, [](int, int) { return std::array<float, 3>{0.5f, 0.5f, 0.5f}; });
    // Opened for update: only the directory's tags change, and TIFFRewriteDirectory writes the new
    // directory while the 8 × 8 sensor data stays as it was.
    TIFF* tif = TIFFOpen(path.toUtf8().constData(), "r+");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
    TIFFRewriteDirectory(tif);
    TIFFClose(tif);
    // The file is read before `files`, and the folder with it, go away on return.
    return read_file(path);
}

}  // namespace fixtures
