#pragma once
// A Netpbm picture's pixels (PBM, PGM, PPM, plain or binary) measured against its file, as they
// are decoded: binary rows are stored whole; a plain (text) sample of a greymap or pixmap takes a
// digit and the byte that ends it at the least, as FreeImage's PNM reader reads it; a plain
// bitmap's samples are single digits, with or without space between them (plain_pbm_decoding.h
// decodes them), and are counted. Neither may declare more than the file holds. No number of the
// header may go beyond the reader's int, nor a sample of a greymap or pixmap beyond the greatest
// value the header gives (the reader's sums overflow there, and netpbm refuses such files).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace qv {

// Why the bytes of a Netpbm picture claim pixels they can't hold, as a clause; empty when they
// don't, and for headers the reader refuses by itself.
std::string netpbm_damage(const unsigned char* data, std::size_t size);

// A Netpbm picture's header, read as FreeImage's reader reads it.
struct netpbm_header {
    int kind = 0;  // 1 to 3 plain, 4 to 6 binary; bitmap, greymap, pixmap
    std::uint32_t width = 0, height = 0, maxval = 1;
    std::size_t samples_at = 0;  // where its samples start
};
std::optional<netpbm_header> netpbm_header_of(const unsigned char* data, std::size_t size);

// Reads a plain bitmap's samples from `at`, up to `count` of them: each a '0' or a '1', with or
// without white space and comments ('#' to the end of the line) between them; `sample(black)` is
// called for each. Stops at any other byte. How many it read.
template <typename Sample>
std::uint64_t read_plain_bits(const unsigned char* data, std::size_t size, std::size_t at, std::uint64_t count,
                              Sample sample) {
    std::uint64_t read = 0;
    for (; read < count && at < size; ++at) {
        const unsigned char c = data[at];
        if (c == '0' || c == '1') {
            sample(c == '1');
            ++read;
        } else if (c == '#') {
            while (at + 1 < size && data[at + 1] != '\n')
                ++at;
        } else if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') {
            break;
        }
    }
    return read;
}

}  // namespace qv
