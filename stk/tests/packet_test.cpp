/*
 * Checks stk::packet, which keeps one list per integer width plus floats, doubles and strings,
 * against exact serialized bytes and round trips. serialize writes non-empty lists in a fixed
 * order, either per element under a single tag or, by default, as an array tag with a count byte.
 * deserialize empties the lists, reads tags to the end and returns false if the last field is cut
 * short.
 */
#include <stk/packet.h>

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values)
        out.push_back(static_cast<char>(v));
    return out;
}

// Reads from a heap block of exactly the input's size, so the sanitizer build sees any read past it.
struct exact_input {
    // The view points into this exact-size block and is valid only while the object lives.
    explicit exact_input(const std::string& data) : size(data.size()), block(new char[data.size()]) {
        std::memcpy(block.get(), data.data(), size);
    }
    std::string_view view() const { return {block.get(), size}; }
    std::size_t size;
    std::unique_ptr<char[]> block;
};

// Tags traced from the bytes: int8 1, uint8 2, int16 3, uint16 4, int32 5, uint64 8, float 9,
// double 10 and string 11, with array tags 16 higher (17, 18, 26). Values are little-endian: 258
// is 0x0102, written 2 then 1. A string is its tag, an eight-byte length, then its bytes.
TEST(Packet, BinaryLayouts) {
    const auto zeros = [](int n) { return std::string(static_cast<std::size_t>(n), '\0'); };
    stk::packet empty;
    stk::packet one_int16;
    one_int16.int16s = {258};
    stk::packet three_bytes;
    three_bytes.uint8s = {1, 2, 3};
    stk::packet one_string;
    one_string.strings = {"abc"};
    stk::packet numbers;
    numbers.int32s = {-2};
    numbers.floats = {1.0f};
    numbers.doubles = {-0.5, 2.0};
    numbers.uint64s = {std::numeric_limits<std::uint64_t>::max()};
    stk::packet mixed;
    mixed.strings = {""};
    mixed.int8s = {-1};
    mixed.uint16s = {0xABCD};

    const struct {
        const char* name;
        const stk::packet& packet;
        std::string arrays;
        std::string singles;
    } cases[] = {
        {"empty", empty, "", ""},
        {"int16 258", one_int16, bytes({3, 2, 1}), bytes({3, 2, 1})},
        {"uint8 1 2 3", three_bytes, bytes({18, 3, 1, 2, 3}), bytes({2, 1, 2, 2, 2, 3})},
        {"string abc", one_string, bytes({11, 3, 0, 0, 0, 0, 0, 0, 0}) + "abc", bytes({11, 3, 0, 0, 0, 0, 0, 0, 0}) + "abc"},
        {"numbers", numbers,
         bytes({5, 0xFE, 0xFF, 0xFF, 0xFF, 8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 9, 0, 0, 0x80, 0x3F, 26, 2}) +
             zeros(6) + bytes({0xE0, 0xBF}) + zeros(7) + bytes({0x40}),
         bytes({5, 0xFE, 0xFF, 0xFF, 0xFF, 8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 9, 0, 0, 0x80, 0x3F, 10}) +
             zeros(6) + bytes({0xE0, 0xBF, 10}) + zeros(7) + bytes({0x40})},
        {"list order", mixed, bytes({1, 0xFF, 4, 0xCD, 0xAB, 11}) + zeros(8), bytes({1, 0xFF, 4, 0xCD, 0xAB, 11}) + zeros(8)},
    };
    // A one-element list uses its single tag even in array form, so the int16 case matches in both
    // columns; strings come last whatever order the lists were filled.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.packet.serialize(), c.arrays);
        EXPECT_EQ(c.packet.serialize(true), c.singles);
        for (const std::string& form : {c.arrays, c.singles}) {
            stk::packet read;
            // The temporary exact_input lives until the end of the full expression, so its view
            // stays valid through deserialize.
            EXPECT_TRUE(read.deserialize(exact_input(form).view()));
            EXPECT_EQ(read, c.packet);
        }
    }
    EXPECT_EQ(empty.count_elements(), 0u);
    EXPECT_EQ(numbers.count_elements(), 5u);
}

// The count is one byte: 255 elements fit one 2 + 255 byte array, but 256 fall back to singles of
// tag 2 and the byte, 512 bytes in all.
TEST(Packet, ArraysHoldAtMost255Elements) {
    stk::packet p;
    p.uint8s.assign(255, 7);
    EXPECT_EQ(p.serialize().size(), 2u + 255u);
    p.uint8s.assign(256, 7);
    const std::string written = p.serialize();
    ASSERT_EQ(written.size(), 2u * 256u);
    EXPECT_EQ(written.substr(0, 4), bytes({2, 7, 2, 7}));
    EXPECT_EQ(stk::packet(written), p);
}

TEST(Packet, EveryListRoundTrips) {
    stk::packet p;
    p.int8s = {-128, 127};
    p.uint8s = {255};
    p.int16s.assign(256, -300);
    p.uint16s = {1, 2, 65535};
    p.int32s = {std::numeric_limits<std::int32_t>::min()};
    p.uint32s = {4000000000u, 1};
    p.int64s = {std::numeric_limits<std::int64_t>::min(), -1};
    p.uint64s = {1ull << 63};
    p.floats = {0.1f, -std::numeric_limits<float>::infinity()};
    p.doubles.assign(255, 1e-300);
    p.strings = {"", std::string("nul\0byte", 8), std::string(300, 'x')};
    for (bool singles : {false, true})
        EXPECT_EQ(stk::packet(exact_input(p.serialize(singles)).view()), p) << singles;
    // The expected total adds the eleven list sizes, 528 in all.
    EXPECT_EQ(p.count_elements(), 2u + 1 + 256 + 3 + 1 + 2 + 2 + 1 + 2 + 255 + 3);
}

// Traced: in {1, 5, 17, 2, 7, 8} the array {7, 8} replaces the single 5, and in {1, 4, 17, 0} an
// empty array replaces the single 4. Tags 0 and 200 consume only their own byte, since the 1 after
// them still starts an int8.
TEST(Packet, ReadingRules) {
    const struct {
        const char* name;
        std::string data;
        std::vector<std::int8_t> int8s;
        std::vector<std::string> strings;
    } cases[] = {
        {"array replaces earlier singles", bytes({1, 5, 17, 2, 7, 8}), {7, 8}, {}},
        {"singles append after an array", bytes({17, 2, 7, 8, 1, 9}), {7, 8, 9}, {}},
        {"unused tags are skipped", bytes({0, 200, 1, 5, 12, 16, 28, 255}), {5}, {}},
        {"tag 27 reads a string", bytes({27, 2, 0, 0, 0, 0, 0, 0, 0, 'h', 'i'}), {}, {"hi"}},
        {"empty array", bytes({1, 4, 17, 0}), {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stk::packet p;
        p.doubles = {1.0};  // emptied by reading
        EXPECT_TRUE(p.deserialize(exact_input(c.data).view()));
        EXPECT_EQ(p.int8s, c.int8s);
        EXPECT_EQ(p.strings, c.strings);
        EXPECT_TRUE(p.doubles.empty());
    }
}

// Each case follows a complete uint8 single {2, 9}. A length of eight 0xFF bytes is 2^64 - 1. The
// bytes 1,0,0,0,1,0,0,0 give 2^32 + 1, whose low four bytes alone would read as 1 and match the
// one byte that follows.
TEST(Packet, TruncatedLastFieldIsDroppedWithoutReadingPastTheData) {
    const std::string ff8 = bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    const struct {
        const char* name;
        std::string data;
    } cases[] = {
        {"tag alone", bytes({1})},
        {"short int16", bytes({3, 1})},
        {"short int64", bytes({7, 1, 2, 3})},
        {"array without count", bytes({17})},
        {"array with fewer elements", bytes({18, 3, 1, 2})},
        {"array of int16 cut inside an element", bytes({19, 1, 5})},
        {"short string length", bytes({11, 3, 0, 0})},
        {"short string", bytes({11, 3, 0, 0, 0, 0, 0, 0, 0, 'a', 'b'})},
        {"huge string length", bytes({11}) + ff8 + "abc"},
        {"length in the upper half", bytes({11, 1, 0, 0, 0, 1, 0, 0, 0, 'a'})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string data = bytes({2, 9}) + c.data;
        stk::packet p;
        EXPECT_FALSE(p.deserialize(exact_input(data).view()));
        EXPECT_EQ(p.uint8s, (std::vector<std::uint8_t>{9})) << "fields before the cut stay";
        EXPECT_EQ(p.count_elements(), 1u);
    }
}

// to_hex writes each serialized byte as two uppercase hex digits and a space: here the int8 single
// 01 FB and the uint8 array 12 02 0A FF. With true first, describe shows a 100-byte string but
// replaces a 101-byte one with a note; with false it shows it whole.
TEST(Packet, DescriptionAndDump) {
    stk::packet p;
    p.int8s = {-5};
    EXPECT_EQ(p.describe(false, true),
              "packet data:\n"
              "8-Bit ints (1):  -5\n"
              "8-Bit unsigned ints (0): \n"
              "16-Bit ints (0): \n"
              "16-Bit unsigned ints (0): \n"
              "32-Bit ints (0): \n"
              "32-Bit unsigned ints (0): \n"
              "64-Bit ints (0): \n"
              "64-Bit unsigned ints (0): \n"
              "floats (0): \n"
              "doubles (0): \n"
              "strings (0): ");

    p.uint8s = {10, 255};
    EXPECT_EQ(p.to_hex(), "01 FB 12 02 0A FF ");
    const std::string dumped = p.describe();
    EXPECT_EQ(dumped.substr(0, dumped.find('\n')), "packet data: 01 FB 12 02 0A FF ");

    p.floats = {0.1f};
    p.doubles = {123456789.0, 1e-7};
    p.strings = {"short", std::string(100, 'y'), std::string(101, 'z')};
    const std::string text = p.describe(true, true);
    EXPECT_NE(text.find("\n8-Bit unsigned ints (2):  10 255\n"), std::string::npos) << text;
    // Floats and doubles print with six significant digits, so 123456789.0 appears as 1.23457e+08.
    EXPECT_NE(text.find("\nfloats (1):  0.1\ndoubles (2):  1.23457e+08 1e-07\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nstrings (3):  \"short\" \"" + std::string(100, 'y') + "\"  [string with 101 bytes skipped]"),
              std::string::npos);
    EXPECT_NE(p.describe(false, true).find('"' + std::string(101, 'z') + '"'), std::string::npos);
    EXPECT_EQ(stk::packet().to_hex(), "");
}

}  // namespace
