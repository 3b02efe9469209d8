#include <qv/image/formats/mng_structure.h>

#include <qv/image/formats/decode_cost.h>
#include <qv/image/formats/file_structure.h>
#include <qv/image/formats/image_file_sections.h>

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace qv {

namespace {

constexpr std::size_t signature_size = 8;
constexpr unsigned char png_signature[signature_size] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

void put_big_endian_32(std::vector<unsigned char>& out, std::uint32_t value) {
    for (int shift : {24, 16, 8, 0})
        out.push_back(static_cast<unsigned char>(value >> shift));
}

void put_chunk(std::vector<unsigned char>& out, const char* type, const unsigned char* data, std::size_t size) {
    put_big_endian_32(out, std::uint32_t(size));
    const std::size_t typed = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    put_big_endian_32(out, std::uint32_t(crc32(0, out.data() + typed, uInt(4 + size))));
}

// The damage a picture within the file has, as the clause of the file's ("its first picture, a
// PNG, ..."); empty when it has none.
std::string picture_damage(const char* picture, const std::vector<unsigned char>& bytes) {
    const std::string damage = structure_clause(bytes.data(), bytes.size());
    if (damage.empty() || is_refusal_for_cost(damage))
        return damage;
    return "its " + std::string(picture) + " is damaged: " + damage;
}

}  // namespace

std::string mng_damage(const unsigned char* data, std::size_t size) {
    if (size < signature_size)
        return {};
    // The JNG's header: its size and its alpha's depth and coding.
    std::uint32_t width = 0, height = 0;
    unsigned alpha_depth = 0, alpha_coding = 0;
    std::vector<unsigned char> jpeg, alpha;
    for (std::size_t at = signature_size;;) {
        // The reader goes on until the first picture, MEND or IEND, and past the file's end from
        // values it never read: a chunk it does not find whole there holds it.
        if (size - at < 12)
            return data[1] == 'J' ? "it ends before its IEND chunk" : "it ends before its first picture or its MEND chunk";
        const std::uint64_t length = big_endian_32(data + at);
        const std::string type(reinterpret_cast<const char*>(data + at + 4), 4);
        if (length > size - at - 12)
            return "its " + type + " chunk claims " + std::to_string(length) + " bytes, more than the " +
                   std::to_string(size - at - 12) + " left of the file";
        const unsigned char* contents = data + at + 8;
        const std::size_t next = at + 12 + std::size_t(length);
        if (type == "MEND")
            return {};
        if (type == "IHDR") {
            // The MNG's first picture: its chunks up to IEND, as a PNG; FreeImage decodes it alone.
            std::vector<unsigned char> png(png_signature, png_signature + signature_size);
            png.insert(png.end(), data + at, data + size);
            return picture_damage("first picture, a PNG,", png);
        }
        if (type == "JHDR" && length == 16) {
            width = big_endian_32(contents);
            height = big_endian_32(contents + 4);
            alpha_depth = contents[12];
            alpha_coding = contents[13];
        } else if (type == "JDAT") {
            jpeg.insert(jpeg.end(), contents, contents + length);
        } else if (type == "IDAT" && alpha_coding == 0) {
            alpha.insert(alpha.end(), contents, contents + length);
        } else if (type == "IEND") {
            if (jpeg.empty())
                return {};
            // The JPEG stream, and the alpha channel as FreeImage wraps it: a grey PNG.
            if (jpeg.size() < 2 || jpeg[0] != 0xFF || jpeg[1] != 0xD8)
                return "its JPEG stream (its JDAT chunks) holds no JPEG";
            if (std::string why = picture_damage("JPEG stream", jpeg); !why.empty())
                return why;
            if (alpha.empty())
                return {};
            std::vector<unsigned char> png(png_signature, png_signature + signature_size);
            std::vector<unsigned char> header;
            put_big_endian_32(header, width);
            put_big_endian_32(header, height);
            header.insert(header.end(), {static_cast<unsigned char>(alpha_depth), 0, 0, 0, 0});
            put_chunk(png, "IHDR", header.data(), header.size());
            put_chunk(png, "IDAT", alpha.data(), alpha.size());
            put_chunk(png, "IEND", nullptr, 0);
            return picture_damage("alpha channel", png);
        }
        at = next;
    }
}

}  // namespace qv
