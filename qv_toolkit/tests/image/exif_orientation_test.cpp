// The orientation read from a file's own bytes: a TIFF structure alone (TIFF, DNG), inside a
// JPEG's APP1 segment or a PNG's eXIf chunk; malformed bytes give 0 and are never read past.
#include <qv/image/exif_orientation.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<unsigned char>;

// One IFD entry as the builder lays it out: tag, field type, value count and the value. Type 3
// (short) values go through put16 and any other type through put32.
struct ifd_entry {
    std::uint16_t tag, type;
    std::uint32_t count, value;
};

// Appends only the low 16 bits of v, low byte first when little and high byte first otherwise;
// higher bits are dropped.
void put16(bytes& out, std::uint32_t v, bool little) {
    if (little)
        out.insert(out.end(), {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)});
    else
        out.insert(out.end(), {static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)});
}
void put32(bytes& out, std::uint32_t v, bool little) {
    // The halves are written in the order the byte order needs: 8 little-endian gives 08 00 00 00,
    // and big-endian gives 00 00 00 08.
    put16(out, little ? v & 0xFFFF : v >> 16, little);
    put16(out, little ? v >> 16 : v & 0xFFFF, little);
}

// A TIFF header and IFD0 with these entries (a short value sits in the first two value bytes).
bytes tiff(const std::vector<ifd_entry>& entries, bool little = true) {
    bytes out = little ? bytes{'I', 'I'} : bytes{'M', 'M'};
    // 42 and the offset 8 make the 8-byte header, so IFD0 follows it at once: its entry count sits
    // at offsets 8–9 and the first 12-byte entry starts at 10.
    put16(out, 42, little);
    put32(out, 8, little);
    put16(out, std::uint32_t(entries.size()), little);
    for (const ifd_entry& e : entries) {
        put16(out, e.tag, little);
        put16(out, e.type, little);
        put32(out, e.count, little);
        // A short sits in the first two bytes of the 4-byte value field, so two zero bytes pad it
        // out.
        if (e.type == 3) {
            put16(out, e.value, little);
            put16(out, 0, little);
        } else {
            put32(out, e.value, little);
        }
    }
    put32(out, 0, little);  // no next IFD
    return out;
}

// The Orientation tag 0x0112 as a single short; the cases feed it valid values and the
// out-of-range 9.
ifd_entry orientation(std::uint32_t value) {
    return {0x0112, 3, 1, value};
}

bytes segment(unsigned char marker, const std::string& prefix, const bytes& body) {
    // The JPEG length counts its own two bytes plus prefix and body but not the marker; only the
    // low 16 bits are stored.
    const std::size_t length = 2 + prefix.size() + body.size();
    bytes out = {0xFF, marker, static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length)};
    out.insert(out.end(), prefix.begin(), prefix.end());
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

bytes jpeg(const std::vector<bytes>& segments) {
    bytes out = {0xFF, 0xD8};
    for (const bytes& s : segments)
        out.insert(out.end(), s.begin(), s.end());
    // A start-of-scan of length 2 and an end-of-image marker close the file, so a reader walking
    // the segments reaches a scan after the ones built.
    out.insert(out.end(), {0xFF, 0xDA, 0x00, 0x02, 0xFF, 0xD9});
    return out;
}

bytes chunk(const std::string& type, const bytes& body) {
    bytes out;
    // PNG chunk lengths are big-endian and count the body only, not the type or the CRC.
    put32(out, std::uint32_t(body.size()), false);
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), body.begin(), body.end());
    put32(out, 0, false);  // the CRC is not checked
    return out;
}

bytes png(const std::vector<bytes>& chunks) {
    bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const bytes& c : chunks)
        out.insert(out.end(), c.begin(), c.end());
    return out;
}

// Resizes a copy; the tests only shorten, so nothing is zero-padded.
bytes cut(bytes data, std::size_t size) {
    data.resize(size);
    return data;
}

TEST(ExifOrientation, ReadsIfd0OfEachContainer) {
    // JFIF and XMP segments come before the Exif APP1, so an APP1 whose prefix is not the Exif one
    // has to be passed over to reach orientation 6.
    const bytes jfif = segment(0xE0, std::string("JFIF\0", 5), bytes(9, 0));
    const bytes xmp = segment(0xE1, std::string("http://ns.adobe.com/xap/1.0/\0", 29), bytes(4, ' '));
    const bytes exif6 = segment(0xE1, std::string("Exif\0\0", 6), tiff({orientation(6)}, false));
    const bytes ihdr = chunk("IHDR", bytes(13, 1));
    // Each case names itself so a failing expectation reports which file it was.
    const struct {
        const char* what;
        bytes file;
        int expected;
    } cases[] = {
        {"TIFF, little-endian", tiff({orientation(6)}), 6},
        {"TIFF, big-endian", tiff({orientation(8)}, false), 8},
        {"TIFF, after other tags", tiff({{0x0100, 4, 1, 64}, {0x0101, 4, 1, 48}, orientation(3)}), 3},
        {"TIFF without the tag", tiff({{0x0100, 4, 1, 64}}), 0},
        {"TIFF, value out of range", tiff({orientation(9)}), 0},
        {"TIFF, value not a short", tiff({{0x0112, 4, 1, 6}}), 0},
        {"JPEG, Exif after JFIF and XMP", jpeg({jfif, xmp, exif6}), 6},
        {"JPEG without Exif", jpeg({jfif, xmp}), 0},
        {"PNG with eXIf", png({ihdr, chunk("eXIf", tiff({orientation(5)}))}), 5},
        {"PNG, eXIf after IEND", png({ihdr, chunk("IEND", {}), chunk("eXIf", tiff({orientation(5)}))}), 0},
        // Cut or lying files: nothing is read beyond the end (AddressSanitizer watches).
        {"TIFF cut inside its entry", cut(tiff({orientation(6)}), 16), 0},
        {"TIFF whose IFD lies past the end", cut(tiff({orientation(6)}), 9), 0},
        {"TIFF of 10 bytes with an entry count", cut(tiff({orientation(6)}), 10), 0},
        {"JPEG segment longer than the file", cut(jpeg({exif6}), 20), 0},
        {"PNG chunk longer than the file", cut(png({ihdr, chunk("eXIf", tiff({orientation(5)}))}), 50), 0},
        {"no image at all", bytes{'h', 'e', 'l', 'l', 'o', '!', '!', '!', '!'}, 0},
        {"empty", bytes{}, 0},
    };
    // The cut sizes land inside IFD0: 9 bytes stops within the count at 8–9, 10 keeps the count
    // but not its entry, and 16 ends inside the entry that spans 10–21.
    for (const auto& c : cases)
        EXPECT_EQ(qv::exif_orientation_in_file(c.file.data(), c.file.size()), c.expected) << c.what;
}

}  // namespace
