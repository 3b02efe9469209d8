/*
 * Finds the deflated text of zTXt and iTXt chunks, counts what it inflates to with a single zlib
 * stream reset for each text, and lists the byte ranges of a PNG with those chunks cut out.
 * `compressed_text_of` decides which chunks count, both for measuring and for the cut.
 */
#include <qv/image/formats/png_compressed_texts.h>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace qv {

namespace {

constexpr std::size_t png_signature_size = 8;
constexpr unsigned char deflate_method = 0;

// Returns the byte just past the next zero at or after `from`, or null when no zero comes before
// `end` or `from` has already reached it.
const unsigned char* end_of_field(const unsigned char* from, const unsigned char* end) {
    const void* zero = from < end ? std::memchr(from, 0, std::size_t(end - from)) : nullptr;
    return zero ? static_cast<const unsigned char*>(zero) + 1 : nullptr;
}

}  // namespace

deflated_text compressed_text_of(const file_section& chunk) {
    const unsigned char* end = chunk.data + chunk.size;
    // zTXt: keyword, 0, method, text. iTXt: keyword, 0, flag, method, language, 0, translated keyword, 0, text.
    const unsigned char* at = end_of_field(chunk.data, end);
    if (chunk.type == "zTXt") {
        if (!at || end - at < 1 || at[0] != deflate_method)
            return {};
        return {at + 1, std::size_t(end - at - 1)};
    }
    if (chunk.type == "iTXt") {
        // at[0] is the compression flag (any non-zero counts as compressed), at[1] the method.
        if (!at || end - at < 2 || at[0] == 0 || at[1] != deflate_method)
            return {};
        at = end_of_field(at + 2, end);  // the language
        at = at ? end_of_field(at, end) : nullptr;  // the translated keyword
        if (!at)
            return {};
        return {at, std::size_t(end - at)};
    }
    return {};
}

inflated_size_counter::inflated_size_counter() : stream_(std::make_unique<z_stream>()) {
    open_ = inflateInit(stream_.get()) == Z_OK;
}

inflated_size_counter::~inflated_size_counter() {
    if (open_)
        inflateEnd(stream_.get());
}

std::uint64_t inflated_size_counter::operator()(const deflated_text& text, std::uint64_t most) {
    // Resetting rather than reopening lets every text share one stream; an unopened stream or null
    // text counts 0.
    if (!open_ || !text.data || inflateReset(stream_.get()) != Z_OK)
        return 0;
    z_stream& z = *stream_;
    z.next_in = const_cast<Bytef*>(text.data);
    z.avail_in = uInt(std::min<std::size_t>(text.size, UINT32_MAX));  // a PNG chunk holds less
    unsigned char scratch[16384];
    std::uint64_t total = 0;
    int result = Z_OK;
    // Stops at stream end, at bad data or input used up (inflate returns something other than
    // Z_OK), or once past `most`, which it may overshoot by up to one 16384-byte scratch.
    while (result == Z_OK && total <= most) {
        z.next_out = scratch;
        z.avail_out = sizeof scratch;
        result = inflate(&z, Z_NO_FLUSH);
        total += sizeof scratch - z.avail_out;
    }
    return total;
}

std::vector<std::pair<std::size_t, std::size_t>> png_without_compressed_texts(const unsigned char* data, std::size_t size) {
    std::vector<std::pair<std::size_t, std::size_t>> kept;
    std::size_t chunk_start = png_signature_size, kept_from = 0;
    walk_png_chunks(data, size, [&](const file_section& chunk) {
        if (compressed_text_of(chunk).data) {
            // E.g. a zTXt chunk spanning [33, 60) closes a kept range [0, 33), signature included,
            // and the next kept range starts at 60.
            kept.emplace_back(kept_from, chunk_start);
            kept_from = chunk.end;
        }
        chunk_start = chunk.end;
        return true;
    });
    if (kept.empty())
        return kept;
    kept.emplace_back(kept_from, size);
    return kept;
}

}  // namespace qv
