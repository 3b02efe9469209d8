#include <qv/image/formats/wbmp_structure.h>

#include <qv/image/formats/file_structure.h>

#include <algorithm>
#include <cstdint>

namespace qv {

namespace {

constexpr unsigned char another_follows = 0x80;

class wbmp_reader {
public:
    wbmp_reader(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}

    bool at_end() const { return at_ >= size_; }
    std::size_t left() const { return size_ - at_; }
    unsigned char byte() { return data_[at_++]; }
    void skip(std::size_t count) { at_ += std::min(count, left()); }

    // Seven bits a byte, the most significant first, up to a byte without its high bit or the
    // file's end; kept in 32 bits, as the reader keeps it.
    std::uint32_t multi_byte() {
        std::uint32_t value = 0;
        while (!at_end()) {
            const unsigned char in = byte();
            value += in & 0x7F;
            if (!(in & another_follows))
                break;
            value <<= 7;
        }
        return value;
    }

private:
    const unsigned char* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

}  // namespace

std::string wbmp_damage(const unsigned char* data, std::size_t size) {
    wbmp_reader reader(data, size);
    if (std::uint16_t(reader.multi_byte()) != 0)
        return {};  // a type the reader refuses
    if (reader.at_end())
        return "its header ends before its size";
    if (reader.byte() & another_follows) {
        unsigned char extension = another_follows;
        while (extension & another_follows) {
            if (reader.at_end())
                return "its extension headers run on past the end of the file";
            extension = reader.byte();
            if ((extension & 0x60) == 0x00)
                reader.multi_byte();
            else if ((extension & 0x60) == 0x60)
                reader.skip(((extension & 0x70) >> 4) + (extension & 0x0F));  // a parameter and its value
        }
    }
    const std::uint64_t width = std::uint16_t(reader.multi_byte()), height = std::uint16_t(reader.multi_byte());
    const std::uint64_t data_bytes = reader.left();
    if ((width + 7) / 8 * height > data_bytes)
        return pixels_beyond_data(data_bytes, width, height);
    return {};
}

}  // namespace qv
