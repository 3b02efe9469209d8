#pragma once
// Typed values in eleven lists (eight integer types, float, double, byte string) with a compact
// tagged binary form, a hexadecimal dump and a readable description.
//
// Binary form: fields without header or terminator, each led by a one-byte tag, numbers
// little-endian. Tag k (1-10) is one element of list k; 16+k (17-26) is a count byte and that many
// elements, replacing list k; 11 (and 27 when reading) is a string with an 8-byte length.
// Other tags are skipped a byte at a time.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace stk {

class packet {
public:
    packet() = default;
    explicit packet(std::string_view data);

    // Lists of 2 to 255 numbers become one array field unless `single_fields_only` is set.
    std::string serialize(bool single_fields_only = false) const;

    // Empties the lists and reads `data` into them. A last field that the data cuts short is
    // dropped and the result is false; what came before it stays.
    bool deserialize(std::string_view data);

    // Two uppercase hex digits and a blank for every byte of serialize().
    std::string to_hex() const;

    // "packet data: <dump>" and one line per list.
    std::string describe(bool shorten_long_strings = false, bool without_dump = false) const;

    std::uint32_t count_elements() const;

    bool operator==(const packet& other) const;
    bool operator!=(const packet& other) const { return !(*this == other); }

    std::vector<std::int8_t> int8s;
    std::vector<std::uint8_t> uint8s;
    std::vector<std::int16_t> int16s;
    std::vector<std::uint16_t> uint16s;
    std::vector<std::int32_t> int32s;
    std::vector<std::uint32_t> uint32s;
    std::vector<std::int64_t> int64s;
    std::vector<std::uint64_t> uint64s;
    std::vector<float> floats;
    std::vector<double> doubles;
    std::vector<std::string> strings;
};

}  // namespace stk
