/*
 * Builds the bytes of small files in older raster formats in memory, for the image tests; nothing
 * here touches the disk. Each builder fills a file_writer field by field, choosing little or big
 * for each integer to match its format's byte order, and returns the finished vector. Helpers in
 * the unnamed namespace hold the pieces that two or more builders share, such as IFF chunks,
 * one-byte runs, DDS headers and ended GIF frames. Some builders write only a header that claims
 * pixels no data follows. The quarter pictures split at width / 2 and height / 2, so a reader's
 * output can be checked colour by colour.
 */
#include "older_format_fixtures.h"

#include <algorithm>
#include <utility>

namespace fixtures {

namespace {

// A file written field by field, each in the byte order its format keeps.
class file_writer {
public:
    // Writes the low `size` bytes of value, least significant first: little(0x1234, 2) appends 34
    // 12; higher bytes are cut off.
    file_writer& little(std::uint64_t value, int size) {
        for (int i = 0; i < size; ++i)
            out_.push_back(static_cast<unsigned char>(value >> (8 * i)));
        return *this;
    }
    // The same bytes in the other order: big(0x1234, 2) appends 12 34.
    file_writer& big(std::uint64_t value, int size) {
        for (int i = size - 1; i >= 0; --i)
            out_.push_back(static_cast<unsigned char>(value >> (8 * i)));
        return *this;
    }
    // Appends the characters without a terminating zero; callers add zeros(1) where a format needs
    // one.
    file_writer& text(const std::string& text) {
        out_.insert(out_.end(), text.begin(), text.end());
        return *this;
    }
    file_writer& raw(const bytes& data) {
        out_.insert(out_.end(), data.begin(), data.end());
        return *this;
    }
    file_writer& zeros(std::size_t count) {
        out_.resize(out_.size() + count, 0);
        return *this;
    }
    std::size_t size() const { return out_.size(); }
    // Returns a reference to the buffer, so a caller can copy it out or resize it in place, as
    // koala_quarters does.
    bytes& written() { return out_; }

private:
    bytes out_;
};

// An IFF file: FORM, its type, then each chunk with its length, padded to an even size.
bytes iff_form(const std::string& type, const std::vector<std::pair<std::string, bytes>>& chunks) {
    file_writer body;
    body.text(type);
    for (const auto& [id, data] : chunks) {
        // Each chunk is its four-character id, its length as a 32-bit big-endian count of the data
        // alone, and then the data.
        body.text(id).big(data.size(), 4).raw(data);
        // An odd chunk gets one zero byte that its length leaves out, so the next chunk starts at
        // an even offset: a 3-byte chunk takes 8 + 3 + 1 = 12 bytes.
        if (data.size() % 2)
            body.zeros(1);
    }
    file_writer file;
    // FORM's length covers the type and every padded chunk, but not "FORM" and the length field
    // themselves.
    file.text("FORM").big(body.size(), 4).raw(body.written());
    return file.written();
}

bytes iff_bitmap_header(std::uint16_t width, std::uint16_t height, std::uint8_t planes, std::uint8_t compression) {
    file_writer header;
    header.big(width, 2).big(height, 2).big(0, 2).big(0, 2);
    // Planes, a zero byte, compression, a zero byte.
    header.big(planes, 1).big(0, 1).big(compression, 1).big(0, 1);  // no mask
    // A zero 16-bit field, two bytes of 1, then width and height again: 8 + 4 + 8 = 20 bytes in
    // all.
    header.big(0, 2).big(1, 1).big(1, 1).big(width, 2).big(height, 2);
    return header.written();
}

// Runs of one byte as PackBits and Dr. Halo code them: a count with its high bit, then the byte;
// at most 127 a run.
bytes runs_of(std::size_t count, unsigned char value) {
    bytes runs;
    // Each pass emits one run of at most 127 and takes it off the count: runs_of(300, v) gives
    // 0xFF v, 0xFF v, 0xAE v (127 + 127 + 46). A count of 0 gives no bytes.
    for (; count > 0; count -= std::min<std::size_t>(count, 127))
        runs.insert(runs.end(), {static_cast<unsigned char>(0x80 | std::min<std::size_t>(count, 127)), value});
    return runs;
}

// A WBMP's multi-byte integer: 7 bits a byte, the most significant first, each but the last
// with its high bit set.
void put_multi_byte(file_writer& file, std::uint32_t value) {
    bytes groups;
    do {
        // Each group goes in front as it is made, so the least significant group ends last and is
        // the only one without the high bit: 200 gives 0x81 0x48.
        groups.insert(groups.begin(), static_cast<unsigned char>((value & 0x7F) | (groups.empty() ? 0 : 0x80)));
        value >>= 7;
    } while (value);
    file.raw(groups);
}

file_writer dds_header(std::uint32_t width, std::uint32_t height, std::uint32_t pitch_or_size, bool pitch,
                       std::uint32_t format_flags, const std::string& four_cc, std::uint32_t bits) {
    constexpr std::uint32_t caps = 0x1, height_given = 0x2, width_given = 0x4, pitch_given = 0x8, format_given = 0x1000;
    file_writer file;
    // Counted from the size field, the header is 124 bytes: seven 4-byte fields and 44 zeros (72),
    // the 32-byte pixel format, then the caps and 16 zeros (20).
    file.text("DDS ").little(124, 4);
    file.little(caps | height_given | width_given | format_given | (pitch ? pitch_given : 0), 4);
    // pitch_or_size fills one field either way; only the pitch flag set above tells a reader that
    // it is a pitch.
    file.little(height, 4).little(width, 4).little(pitch_or_size, 4).little(0, 4).little(0, 4).zeros(44);
    // The pixel format block starts with its own size of 32: 4 + 4 + 4 + 4 + 16 bytes of masks.
    file.little(32, 4).little(format_flags, 4);
    // An empty four_cc gives four zero bytes; any other is written as given, so it must be exactly
    // four characters to keep the layout.
    four_cc.empty() ? file.zeros(4) : file.text(four_cc);
    file.little(bits, 4).little(0x00FF0000, 4).little(0x0000FF00, 4).little(0x000000FF, 4).little(0xFF000000, 4);
    file.little(0x1000, 4).zeros(16);  // a texture
    return file;
}

// A GIF frame of `width` × `height` at (0, 0) without a colour table of its own, whose data is
// one LZW code that ends it.
void put_ended_gif_frame(file_writer& file, std::uint16_t width, std::uint16_t height) {
    // Image descriptor: separator, left and top 0, width, height, then a zero flags byte, so there
    // is no local colour table and no interlace.
    file.little(0x2C, 1).little(0, 2).little(0, 2).little(width, 2).little(height, 2).little(0, 1);
    // Codes of three bits: clear (4), then end (5).
    file.little(2, 1).little(1, 1).little(4 | 5 << 3, 1).little(0, 1);
}

}  // namespace

bytes gif_claiming_pixels(std::uint16_t width, std::uint16_t height) {
    file_writer file;
    // One 16-bit zero writes both the background index and the aspect byte.
    file.text("GIF89a").little(width, 2).little(height, 2).little(0x80, 1).little(0, 2);  // a table of two colours
    file.raw({0, 0, 0, 255, 255, 255});
    put_ended_gif_frame(file, width, height);
    file.little(0x3B, 1);
    return file.written();
}

bytes gif_with_frame_after(const bytes& gif, std::uint16_t width, std::uint16_t height) {
    file_writer file;
    // gif must not be empty; the new frame goes where the old trailer stood, and a new trailer
    // follows it.
    file.raw(bytes(gif.begin(), gif.end() - 1));  // without its trailer
    put_ended_gif_frame(file, width, height);
    file.little(0x3B, 1);
    return file.written();
}

bytes targa(std::uint16_t width, std::uint16_t height, std::uint8_t depth, std::uint8_t image_type, const bytes& data) {
    file_writer file;
    // The image type is byte 2, and the five zeros are the colour map's fields.
    file.little(0, 1).little(0, 1).little(image_type, 1).zeros(5);  // no ID, no colour map
    // Descriptor 0x20 sets the origin bit; the pixel data follows right after the 18-byte header.
    file.little(0, 2).little(0, 2).little(width, 2).little(height, 2).little(depth, 1).little(0x20, 1);  // top-down
    return file.raw(data).written();
}

bytes targa_with_postage_stamp(const bytes& targa, std::uint8_t stamp_width, std::uint8_t stamp_height, const bytes& stamp) {
    file_writer file;
    file.raw(targa);
    // The stamp's offset is the size of the targa given, because the stamp is written right after
    // it.
    const std::size_t stamp_at = file.size();
    file.little(stamp_width, 1).little(stamp_height, 1).raw(stamp);
    const std::size_t extension_at = file.size();
    // Extension area: its 495 size field, zeros up to offset 486, the stamp's 4-byte offset, then
    // 5 zeros: 2 + 484 + 4 + 5 = 495.
    file.little(495, 2).zeros(484).little(stamp_at, 4).zeros(5);  // the postage stamp's offset at 486
    // Footer: the extension area's offset, a developer directory offset of 0, then the signature
    // text and its terminating zero.
    file.little(extension_at, 4).little(0, 4).text("TRUEVISION-XFILE.").zeros(1);
    return file.written();
}

bytes pcx_claiming_pixels(std::uint16_t width, std::uint16_t height) {
    file_writer file;
    file.little(0x0A, 1).little(5, 1).little(1, 1).little(8, 1);  // version 5, RLE, 8 bits a plane
    // The window is given as inclusive corners, so width - 1 and height - 1; then two resolutions
    // of 72.
    file.little(0, 2).little(0, 2).little(width - 1, 2).little(height - 1, 2).little(72, 2).little(72, 2);
    // After 48 palette zeros come a reserved zero, 3 planes, bytes per plane row rounded up to
    // even ((5 + 1) & ~1 = 6), palette info 1 and 58 zeros, which end the 128-byte header. No rows
    // follow.
    file.zeros(48).little(0, 1).little(3, 1).little((width + 1) & ~1, 2).little(1, 2).zeros(58);
    return file.written();
}

namespace {

// `row` RLE-coded in runs of up to 63 bytes, or stored.
void write_pcx_row(file_writer& file, const bytes& row, bool rle) {
    for (std::size_t x = 0; x < row.size();) {
        std::size_t run = 1;
        // A run grows while the next byte matches, up to 63, the most the count byte's six low
        // bits hold.
        while (rle && x + run < row.size() && run < 63 && row[x + run] == row[x])
            ++run;
        // A byte of 0xC0 or above would read as a count, so in RLE mode even a lone one gets the
        // count 0xC1. Stored rows have runs of 1 and write each byte as it is.
        if (rle && (run > 1 || row[x] >= 0xC0))
            file.little(0xC0 | run, 1);
        file.little(row[x], 1);
        x += run;
    }
}

}  // namespace

bytes pcx_quarters(std::uint16_t width, std::uint16_t height, bool palette, bool rle) {
    const unsigned char colours[4][3] = {{224, 80, 32}, {40, 170, 90}, {40, 80, 200}, {250, 230, 120}};
    const unsigned planes = palette ? 1 : 3;
    // Each plane row is padded to even: width 5 gives 6. The pad byte falls in the right quarter
    // because x runs over the whole padded row.
    const std::uint16_t plane_row = (width + 1) & ~1;
    file_writer file;
    file.little(0x0A, 1).little(5, 1).little(rle ? 1 : 0, 1).little(8, 1);
    file.little(0, 2).little(0, 2).little(width - 1, 2).little(height - 1, 2).little(72, 2).little(72, 2);
    file.zeros(48).little(0, 1).little(planes, 1).little(plane_row, 2).little(1, 2).zeros(58);
    for (int y = 0; y < height; ++y)
        for (unsigned plane = 0; plane < planes; ++plane) {
            bytes row(plane_row);
            for (std::size_t x = 0; x < row.size(); ++x) {
                // Quarter 0 is top left, 1 top right, 2 bottom left and 3 bottom right; with
                // height 5, rows 0 and 1 are the top because height / 2 is 2.
                const unsigned quarter = (y < height / 2 ? 0 : 2) + (x < width / 2u ? 0 : 1);
                // A palette picture stores the quarter's index; a true colour picture stores that
                // quarter's colour component for this plane.
                row[x] = static_cast<unsigned char>(palette ? quarter : colours[quarter][plane]);
            }
            write_pcx_row(file, row, rle);
        }
    // The 0x0C marker, the four colours, then zeros to fill 256 entries of three bytes.
    if (palette) {
        file.little(0x0C, 1);
        for (const auto& colour : colours)
            file.little(colour[0], 1).little(colour[1], 1).little(colour[2], 1);
        file.zeros(3 * (256 - 4));
    }
    return file.written();
}

bytes pcx_sixteen_colour_quarters(std::uint16_t width, std::uint16_t height, bool rle) {
    const unsigned char colours[5][3] = {{0, 0, 0}, {224, 80, 32}, {40, 170, 90}, {40, 80, 200}, {250, 230, 120}};
    // One bit a pixel, rounded to whole bytes and then to even: width 17 gives (3 + 1) & ~1 = 4
    // bytes.
    const std::uint16_t plane_row = ((width + 7) / 8 + 1) & ~1;
    file_writer file;
    file.little(0x0A, 1).little(5, 1).little(rle ? 1 : 0, 1).little(1, 1);
    file.little(0, 2).little(0, 2).little(width - 1, 2).little(height - 1, 2).little(72, 2).little(72, 2);
    for (const auto& colour : colours)
        file.little(colour[0], 1).little(colour[1], 1).little(colour[2], 1);
    // The five palette entries fill 15 of the header palette's 48 bytes; the rest stay zero.
    file.zeros(48 - sizeof colours).little(0, 1).little(4, 1).little(plane_row, 2).little(1, 2).zeros(58);
    for (int y = 0; y < height; ++y)
        for (unsigned plane = 0; plane < 4; ++plane) {
            bytes row(plane_row);
            for (unsigned x = 0; x < width; ++x) {
                // The entry runs from 1 to 4 by quarter. Plane p holds bit p of the entry, so
                // entry 3 sets bits in planes 0 and 1 only.
                const unsigned entry = 1 + (y < height / 2 ? 0 : 2) + (x < width / 2u ? 0 : 1);
                if (entry >> plane & 1)
                    row[x / 8] |= static_cast<unsigned char>(0x80 >> x % 8);
            }
            write_pcx_row(file, row, rle);
        }
    return file.written();
}

bytes ico(std::int32_t width, std::int32_t height, std::uint16_t bits, const bytes& data) {
    file_writer file;
    // Directory header: reserved 0, type 1, one image.
    file.little(0, 2).little(1, 2).little(1, 2);
    // The entry's width and height are cut to their low 8 bits, so 256 is written as 0. Then one
    // 16-bit zero for colour count and reserved, planes 1 and the bit count.
    file.little(std::uint8_t(width), 1).little(std::uint8_t(height), 1).little(0, 2).little(1, 2).little(bits, 2);
    // The image size is the 40-byte info header plus the data. The offset of 22 is the 6-byte
    // directory header plus the 16-byte entry.
    file.little(40 + data.size(), 4).little(22, 4);
    // The BMP's height counts its AND mask's rows too.
    file.little(40, 4).little(std::uint32_t(width), 4).little(std::uint32_t(height) * 2, 4).little(1, 2).little(bits, 2);
    // 16 bytes are written up to the bit count; 24 zeros for compression, size, resolutions and
    // colour counts complete the 40.
    file.zeros(24);
    return file.raw(data).written();
}

bytes sgi_claiming_pixels(std::uint16_t width, std::uint16_t height, std::uint16_t channels) {
    file_writer file;
    // Storage byte 0, 1 byte a channel, dimension 3, then the three sizes.
    file.big(474, 2).big(0, 1).big(1, 1).big(3, 2).big(width, 2).big(height, 2).big(channels, 2);
    // Minimum 0 and maximum 255, then zeros that run to a 512-byte header: 12 + 8 + 84 + 4 + 404 =
    // 512. No pixel data follows.
    file.big(0, 4).big(255, 4).zeros(4 + 80).big(0, 4).zeros(404);
    return file.written();
}

bytes sgi_rows_sharing_one_run(std::uint16_t width, std::uint16_t height) {
    file_writer file;
    // Storage byte 1 for run-length coding, dimension 2, one channel.
    file.big(474, 2).big(1, 1).big(1, 1).big(2, 2).big(width, 2).big(height, 2).big(1, 2);
    file.big(0, 4).big(255, 4).zeros(4 + 80).big(0, 4).zeros(404);
    bytes runs;
    // One row's runs: a count of at most 127 without the high bit, then the byte it repeats. 0x80
    // is the grey level here.
    for (std::size_t left = width; left > 0; left -= std::min<std::size_t>(left, 127))
        runs.insert(runs.end(), {static_cast<unsigned char>(std::min<std::size_t>(left, 127)), 0x80});
    // A zero count ends the row.
    runs.push_back(0);
    // The start table and the length table each hold height 32-bit entries, so the runs begin 8 ×
    // height bytes past the 512-byte header.
    const std::size_t runs_at = file.size() + 8 * std::size_t(height);
    // Every row's start points at the same run block, so the file stays a few hundred bytes past
    // its tables however tall it is.
    for (int row = 0; row < height; ++row)
        file.big(runs_at, 4);
    for (int row = 0; row < height; ++row)
        file.big(runs.size(), 4);
    return file.raw(runs).written();
}

bytes sun_raster(std::uint32_t width, std::uint32_t height, std::uint32_t depth, std::uint32_t map_type, const bytes& map) {
    file_writer file;
    // The length field is left 0 here, and it stays 0 whatever map follows.
    file.big(0x59A66A95, 4).big(width, 4).big(height, 4).big(depth, 4).big(0, 4).big(1, 4);  // standard
    // Map type and map length in bytes. The map follows, with no pixels after it.
    file.big(map_type, 4).big(map.size(), 4);
    return file.raw(map).written();
}

bytes sun_raster_32(std::uint32_t width, std::uint32_t height, std::uint32_t type,
                    const std::function<std::uint32_t(int, int)>& pixel) {
    constexpr std::uint32_t rgb_order = 3, byte_encoded = 2;
    bytes pixels;
    for (int y = 0; y < int(height); ++y)
        for (int x = 0; x < int(width); ++x) {
            const std::uint32_t p = pixel(x, y);
            // Shifts for the three colour samples: blue first unless type is 3, which puts red
            // first.
            const int blue_first[3] = {0, 8, 16}, red_first[3] = {16, 8, 0};
            pixels.push_back(static_cast<unsigned char>(p >> 24));
            for (int shift : type == rgb_order ? red_first : blue_first)
                pixels.push_back(static_cast<unsigned char>(p >> shift));
        }
    if (type == byte_encoded) {
        // A run of three or more bytes, or of the mark itself, as the mark, its count less one and
        // the byte (a lone mark as the mark and 0); any other byte as itself.
        constexpr unsigned char mark = 0x80;
        bytes coded;
        for (std::size_t i = 0; i < pixels.size();) {
            const unsigned char b = pixels[i];
            std::size_t n = 1;
            // A run stops at 256 because its count byte holds n - 1.
            while (i + n < pixels.size() && pixels[i + n] == b && n < 256)
                ++n;
            // Example: 7 7 7 7 becomes 0x80 3 7, and two marks become 0x80 1 0x80. Two other equal
            // bytes go out as themselves, which costs less than three.
            if (n >= 3 || (b == mark && n == 2))
                coded.insert(coded.end(), {mark, static_cast<unsigned char>(n - 1), b});
            else if (b == mark)
                coded.insert(coded.end(), {mark, 0});
            else
                coded.insert(coded.end(), n, b);
            i += n;
        }
        pixels = std::move(coded);
    }
    file_writer file;
    // The length field holds the coded size; map type and map length are both 0.
    file.big(0x59A66A95, 4).big(width, 4).big(height, 4).big(32, 4).big(pixels.size(), 4).big(type, 4);
    return file.big(0, 4).big(0, 4).raw(pixels).written();
}

bytes xpm(const std::string& values, const std::vector<std::string>& rows) {
    file_writer file;
    // The values line is written as given, followed by one colour line for 'a'. Rows go in
    // unchecked, so they can disagree with the values.
    file.text("/* XPM */\nstatic char *picture[] = {\n\"" + values + "\",\n\"a c #FF0000\",\n");
    for (const std::string& row : rows)
        file.text("\"" + row + "\",\n");
    return file.text("};\n").written();
}

bytes xbm(std::int64_t width, std::int64_t height, std::size_t values, bool shorts) {
    file_writer file;
    // Width and height take any 64-bit signed number, so the defines can say negative or huge
    // sizes.
    file.text("#define picture_width " + std::to_string(width) + "\n#define picture_height " + std::to_string(height) +
              "\nstatic " + (shorts ? "short" : "char") + " picture_bits[] = {\n");
    const std::string value = shorts ? "0x5a5a" : "0x5a";
    for (std::size_t i = 0; i < values; ++i)
        file.text(i + 1 < values ? value + ", " : value);
    return file.text("};\n").written();
}

bytes wbmp_claiming_pixels(std::uint16_t width, std::uint16_t height) {
    file_writer file;
    // Type 0 and a header byte of 0, then both sizes as multi-byte integers, with no pixel rows
    // after them.
    file.little(0, 1).little(0, 1);
    put_multi_byte(file, width);
    put_multi_byte(file, height);
    return file.written();
}

bytes wbmp_with_endless_header() {
    // A type byte, then header bytes that all have the high bit set; the file ends before any byte
    // clears it.
    return {0x00, 0x80, 0x80, 0x80, 0x80};
}

bytes ilbm(std::uint16_t width, std::uint16_t height, std::uint8_t planes, const bytes& body) {
    // Compression 1 in the bitmap header means PackBits.
    return iff_form("ILBM", {{"BMHD", iff_bitmap_header(width, height, planes, 1)}, {"BODY", body}});
}

bytes iff_pbm(std::uint16_t width, std::uint16_t height, bool packbits, const bytes& body) {
    // A PBM always has 8 planes; compression is 1 for PackBits or 0 for stored rows.
    return iff_form("PBM ", {{"BMHD", iff_bitmap_header(width, height, 8, packbits ? 1 : 0)}, {"BODY", body}});
}

bytes iff_pbm_quarters(std::uint16_t width, std::uint16_t height) {
    const bytes palette = {224, 80, 32, 40, 170, 90, 40, 80, 200, 250, 230, 120};
    bytes body;
    // Rows are padded to even, and the pad byte takes the right quarter's index, as in
    // pcx_quarters.
    const std::size_t row_bytes = (width + 1u) & ~1u;
    for (int y = 0; y < height; ++y)
        for (std::size_t x = 0; x < row_bytes; ++x)
            body.push_back(static_cast<unsigned char>((y < height / 2 ? 0 : 2) + (x < width / 2u ? 0 : 1)));
    // The CMAP lists the four colours in quarter order, so index i shows colour i.
    return iff_form("PBM ", {{"BMHD", iff_bitmap_header(width, height, 8, 0)}, {"CMAP", palette}, {"BODY", body}});
}

bytes koala_quarters(std::size_t cut_to) {
    // C64 colours: red, green, blue, yellow.
    const unsigned char colours[4] = {2, 5, 6, 7};
    file_writer file;
    file.raw({0x00, 0x60});                // its load address
    file.raw(bytes(8000, 0x55));           // every pixel of colour 1: the high nibble of its cell's entry
    for (int cell = 0; cell < 1000; ++cell) {
        // 1000 cells of 40 columns by 25 rows: rows 0 to 12 make the top half and columns 0 to 19
        // the left.
        const int column = cell % 40, row = cell / 40;
        file.little(colours[(row < 13 ? 0 : 2) + (column < 20 ? 0 : 1)] << 4, 1);
    }
    // 1000 zero colour-RAM bytes and a zero background byte: 2 + 8000 + 1000 + 1000 + 1 = 10003
    // bytes in all.
    file.zeros(1000).little(0, 1);
    bytes& written = file.written();
    // A cut_to of 0 keeps the whole file; a cut_to longer than the file would pad it with zeros.
    if (cut_to > 0)
        written.resize(cut_to);
    return written;
}

bytes halo_cut(std::uint16_t width, std::uint16_t height, const bytes& rows) {
    file_writer file;
    // Width, height and four zero bytes, then the rows exactly as given.
    file.little(width, 2).little(height, 2).little(0, 4);
    return file.raw(rows).written();
}

bytes halo_cut_quarters(std::uint16_t width, std::uint16_t height) {
    bytes rows;
    for (int y = 0; y < height; ++y) {
        // The top rows are 40 on the left and 100 on the right; the bottom rows are 160 and 220.
        const unsigned char left = y < height / 2 ? 40 : 160, right = y < height / 2 ? 100 : 220;
        if (y > 0)
            rows.insert(rows.end(), {0, 0, 0});  // the row's end, and the two bytes the reader skips after it
        // The left half is width / 2 pixels and the right half is the rest: width 5 gives runs of
        // 2 and 3.
        const bytes a = runs_of(width / 2u, left), b = runs_of(width - width / 2u, right);
        rows.insert(rows.end(), a.begin(), a.end());
        rows.insert(rows.end(), b.begin(), b.end());
    }
    return halo_cut(width, height, rows);
}

bytes dds_dxt1(std::uint32_t width, std::uint32_t height, std::size_t blocks) {
    constexpr std::uint32_t four_cc = 0x4;
    // No pitch is given. The size field is 0, and the format flags carry only the four-character
    // code.
    file_writer file = dds_header(width, height, 0, false, four_cc, "DXT1", 0);
    // Zeros only; a DXT1 block of 4 × 4 pixels takes 8 bytes, so fewer than 8 × ceil(w / 4) ×
    // ceil(h / 4) leaves the picture short.
    return file.zeros(blocks).written();
}

bytes dds_rgb32(std::uint32_t width, std::uint32_t height, std::uint32_t pitch, std::size_t data) {
    constexpr std::uint32_t rgb = 0x40, alpha = 0x1;
    // RGB with alpha at 32 bits, using the masks dds_header writes; the pitch flag is set only
    // when a pitch is given.
    file_writer file = dds_header(width, height, pitch, pitch != 0, rgb | alpha, "", 32);
    return file.zeros(data).written();
}

}  // namespace fixtures
