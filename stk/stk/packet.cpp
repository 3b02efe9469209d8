/*
 * Implements the binary form of packet and its text views. Tags 1 to 10 map to the number lists
 * through with_number_list, so serialize, field_reader, describe and count_elements all share one
 * numbering. serialize writes number lists 1 to 10 in that order, then the strings. field_reader
 * walks the bytes from the start, picks the field kind from each tag and checks every read against
 * the bytes left. to_hex and describe build on serialize, so their dumps follow its field order.
 */
#include <stk/packet.h>

#include <cstring>
#include <locale>
#include <sstream>
#include <type_traits>

namespace stk {
namespace {

// Strings are always written with tag 11; tag 27 is accepted only when reading.
constexpr int string_tag = 11;
constexpr int read_only_string_tag = 27;
// Tags 17 to 26 are array fields for lists 1 to 10.
constexpr int array_tag_offset = 16;
constexpr int number_list_count = 10;
// The array count is stored in a single byte, so longer lists fall back to single fields.
constexpr std::size_t max_array_count = 255;
constexpr std::size_t long_string = 100;

// Gives the unsigned integer type of each width, so floats and doubles can be bit-copied and
// shifted like integers.
template <std::size_t Size> struct unsigned_of;
template <> struct unsigned_of<1> { using type = std::uint8_t; };
template <> struct unsigned_of<2> { using type = std::uint16_t; };
template <> struct unsigned_of<4> { using type = std::uint32_t; };
template <> struct unsigned_of<8> { using type = std::uint64_t; };

template <typename T>
void append_little_endian(std::string& out, T value) {
    // Copying through memcpy keeps a float's exact bit pattern; byte i is bits 8i to 8i+7, so a
    // uint16 0x1234 appends 0x34 and then 0x12.
    typename unsigned_of<sizeof(T)>::type bits;
    std::memcpy(&bits, &value, sizeof(T));
    for (std::size_t i = 0; i < sizeof(T); ++i)
        out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

template <typename T>
T read_little_endian(const char* bytes) {
    using bits_type = typename unsigned_of<sizeof(T)>::type;
    bits_type bits = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bits = static_cast<bits_type>(bits | static_cast<bits_type>(static_cast<std::uint8_t>(bytes[i])) << (8 * i));
    T value;
    std::memcpy(&value, &bits, sizeof(T));
    return value;
}

// Calls `f` with number list k (1 to 10) of the packet; false for any other k.
template <typename Packet, typename F>
bool with_number_list(Packet& p, int k, F&& f) {
    switch (k) {
    case 1: f(p.int8s); return true;
    case 2: f(p.uint8s); return true;
    case 3: f(p.int16s); return true;
    case 4: f(p.uint16s); return true;
    case 5: f(p.int32s); return true;
    case 6: f(p.uint32s); return true;
    case 7: f(p.int64s); return true;
    case 8: f(p.uint64s); return true;
    case 9: f(p.floats); return true;
    case 10: f(p.doubles); return true;
    default: return false;
    }
}

// Strips const and reference, so the element type can be taken from a list passed as auto& or
// const auto&.
template <typename List>
using element_of = typename std::remove_const_t<std::remove_reference_t<List>>::value_type;

// Reads the fields of one byte string; every read is checked against the bytes left.
class field_reader {
public:
    field_reader(packet& target, std::string_view data) : target(target), data(data) {}

    bool read_all() {
        while (position < data.size()) {
            const int tag = static_cast<std::uint8_t>(data[position]);
            bool complete = true;
            // A tag of 1 to 10 is tried as a single element; otherwise tag minus 16 is tried as an
            // array of that list; anything else skips one byte.
            if (tag == string_tag || tag == read_only_string_tag)
                complete = read_string();
            else if (!with_number_list(target, tag, [&](auto& list) { complete = read_single(list); }) &&
                     !with_number_list(target, tag - array_tag_offset, [&](auto& list) { complete = read_array(list); }))
                ++position;  // a tag the format does not use
            // A cut-short field stops the reading, and the values read before it stay in the
            // packet.
            if (!complete)
                return false;
        }
        return true;
    }

private:
    // Bytes left after a header of `header` bytes, clamped to 0 so the unsigned subtraction cannot
    // wrap; with 5 bytes left and a header of 1, this gives 4.
    std::size_t left_after(std::size_t header) const {
        return data.size() - position > header ? data.size() - position - header : 0;
    }

    template <typename List>
    bool read_single(List& list) {
        using T = element_of<List>;
        // A single field needs the tag plus sizeof(T) bytes, so an int32 field takes 5 bytes.
        if (left_after(1) < sizeof(T))
            return false;
        list.push_back(read_little_endian<T>(data.data() + position + 1));
        position += 1 + sizeof(T);
        return true;
    }

    template <typename List>
    bool read_array(List& list) {
        using T = element_of<List>;
        if (left_after(1) < 1)
            return false;
        const std::size_t count = static_cast<std::uint8_t>(data[position + 1]);
        // count times sizeof(T) is at most 255 times 8, so the product cannot overflow.
        if (left_after(2) < count * sizeof(T))
            return false;
        // Every element is overwritten, so an array field replaces whatever earlier fields put
        // into the list.
        list.resize(count);
        const char* element = data.data() + position + 2;
        for (T& value : list) {
            value = read_little_endian<T>(element);
            element += sizeof(T);
        }
        position += 2 + count * sizeof(T);
        return true;
    }

    bool read_string() {
        constexpr std::size_t length_size = sizeof(std::uint64_t);
        if (left_after(1) < length_size)
            return false;
        const std::uint64_t length = read_little_endian<std::uint64_t>(data.data() + position + 1);
        // The length is compared with the bytes actually left before substr runs, so an oversized
        // length returns false instead of reading past the view.
        if (left_after(1 + length_size) < length)
            return false;
        target.strings.emplace_back(data.substr(position + 1 + length_size, static_cast<std::size_t>(length)));
        position += 1 + length_size + static_cast<std::size_t>(length);
        return true;
    }

    packet& target;
    std::string_view data;
    std::size_t position = 0;
};

}  // namespace

packet::packet(std::string_view data) {
    deserialize(data);
}

std::string packet::serialize(bool single_fields_only) const {
    std::string out;
    for (int k = 1; k <= number_list_count; ++k) {
        with_number_list(*this, k, [&](const auto& list) {
            using T = element_of<decltype(list)>;
            // An array of three int16s is written as 0x13, 0x03 and six bytes, which is 8 bytes
            // where single fields would take 9; lists of 0 or 1 elements, or more than 255, take
            // the single-field path.
            if (!single_fields_only && list.size() >= 2 && list.size() <= max_array_count) {
                out.push_back(static_cast<char>(array_tag_offset + k));
                out.push_back(static_cast<char>(list.size()));
                for (const T value : list)
                    append_little_endian(out, value);
            } else {
                for (const T value : list) {
                    out.push_back(static_cast<char>(k));
                    append_little_endian(out, value);
                }
            }
        });
    }
    for (const std::string& s : strings) {
        out.push_back(static_cast<char>(string_tag));
        append_little_endian(out, static_cast<std::uint64_t>(s.size()));
        out += s;
    }
    return out;
}

bool packet::deserialize(std::string_view data) {
    *this = packet();
    return field_reader(*this, data).read_all();
}

std::string packet::to_hex() const {
    static constexpr char digits[] = "0123456789ABCDEF";
    const std::string bytes = serialize();
    std::string hex;
    // Each byte becomes three characters: two digits and a blank.
    hex.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        hex += digits[byte >> 4];
        hex += digits[byte & 0x0F];
        hex += ' ';
    }
    return hex;
}

std::string packet::describe(bool shorten_long_strings, bool without_dump) const {
    static constexpr const char* titles[] = {
        "8-Bit ints",  "8-Bit unsigned ints",  "16-Bit ints", "16-Bit unsigned ints", "32-Bit ints", "32-Bit unsigned ints",
        "64-Bit ints", "64-Bit unsigned ints", "floats",      "doubles",              "strings",
    };
    std::ostringstream out;
    // The classic locale keeps digit grouping and locale-specific separators out of the numbers.
    out.imbue(std::locale::classic());
    out << "packet data:";
    if (!without_dump)
        out << ' ' << to_hex();
    for (int k = 1; k <= number_list_count; ++k) {
        with_number_list(*this, k, [&](const auto& list) {
            out << '\n' << titles[k - 1] << " (" << list.size() << "): ";
            for (const auto value : list)
                out << ' ' << +value;  // 8-bit values as numbers, not characters
        });
    }
    // string_tag - 1 is index 10, the eleventh title.
    out << '\n' << titles[string_tag - 1] << " (" << strings.size() << "): ";
    for (const std::string& s : strings) {
        out << ' ';
        if (shorten_long_strings && s.size() > long_string)
            out << " [string with " << s.size() << " bytes skipped]";
        else
            out << '"' << s << '"';
    }
    return out.str();
}

std::uint32_t packet::count_elements() const {
    std::size_t count = strings.size();
    for (int k = 1; k <= number_list_count; ++k)
        with_number_list(*this, k, [&count](const auto& list) { count += list.size(); });
    // The total is narrowed to 32 bits.
    return static_cast<std::uint32_t>(count);
}

bool packet::operator==(const packet& other) const {
    // Lists are compared element by element with ==, so a float or double NaN makes a packet
    // unequal even to itself.
    return int8s == other.int8s && uint8s == other.uint8s && int16s == other.int16s && uint16s == other.uint16s &&
           int32s == other.int32s && uint32s == other.uint32s && int64s == other.int64s && uint64s == other.uint64s &&
           floats == other.floats && doubles == other.doubles && strings == other.strings;
}

}  // namespace stk
