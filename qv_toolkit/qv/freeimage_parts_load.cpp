/*
 * Lets FreeImage decode a file made of several byte ranges of one buffer as if they were one
 * contiguous file, through FreeImage's handle callbacks over a parts_stream.
 * load_without_compressed_texts uses this for PNGs, passing the ranges
 * png_without_compressed_texts gives; when that list is empty, or the format is not PNG, it loads
 * the whole memory stream instead. Writes through the handle do nothing and report zero items.
 */
#include <qv/freeimage_parts_load.h>

#include <qv/png_compressed_texts.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace qv {

namespace {

// The parts as one stream (the empty ones left out): where each starts in it, and where the
// reader stands.
struct parts_stream {
    const unsigned char* data;
    byte_ranges parts;
    std::vector<std::size_t> starts;
    std::size_t size = 0;
    std::size_t position = 0;

    // Empty ranges are left out so that each entry of starts begins a distinct part, which the
    // upper_bound lookup in read_parts relies on. For example, ranges [0,10), [10,10) and [20,25)
    // give starts 0 and 10 and a size of 15.
    parts_stream(const unsigned char* data, const byte_ranges& all_parts) : data(data) {
        for (const auto& [from, to] : all_parts)
            if (to > from) {
                parts.emplace_back(from, to);
                starts.push_back(size);
                size += to - from;
            }
    }
};

parts_stream& stream_of(fi_handle handle) {
    return *static_cast<parts_stream*>(handle);
}

// FreeImage asks for `count` items of `item_size` bytes; it gets the whole items there are.
unsigned DLL_CALLCONV read_parts(void* buffer, unsigned item_size, unsigned count, fi_handle handle) {
    parts_stream& stream = stream_of(handle);
    if (item_size == 0 || stream.position >= stream.size)
        return 0;
    const std::size_t wanted = std::min<std::size_t>(std::size_t(item_size) * count, stream.size - stream.position);
    // Only whole items are copied: with item_size 4, count 3 and 10 bytes left, wanted is 10,
    // whole is 8, and 2 items are returned.
    const std::size_t whole = wanted - wanted % item_size;
    auto* out = static_cast<unsigned char*>(buffer);
    for (std::size_t copied = 0; copied < whole;) {
        // The part the position lies in, and how far into it.
        const std::size_t part = std::size_t(std::upper_bound(stream.starts.begin(), stream.starts.end(), stream.position) -
                                             stream.starts.begin()) - 1;
        const std::size_t into = stream.position - stream.starts[part];
        const std::size_t n = std::min(whole - copied, stream.parts[part].second - stream.parts[part].first - into);
        std::memcpy(out + copied, stream.data + stream.parts[part].first + into, n);
        copied += n;
        stream.position += n;
    }
    return unsigned(whole / item_size);
}

unsigned DLL_CALLCONV write_nothing(void*, unsigned, unsigned, fi_handle) {
    return 0;
}

int DLL_CALLCONV seek_parts(fi_handle handle, long offset, int origin) {
    parts_stream& stream = stream_of(handle);
    // Any origin other than SEEK_CUR or SEEK_END counts as SEEK_SET. A position past the end is
    // accepted, and reads there return 0.
    const long base = origin == SEEK_CUR ? long(stream.position) : origin == SEEK_END ? long(stream.size) : 0;
    if (base + offset < 0)
        return -1;
    stream.position = std::size_t(base + offset);
    return 0;
}

long DLL_CALLCONV tell_parts(fi_handle handle) {
    return long(stream_of(handle).position);
}

}  // namespace

freeimage_bitmap load_from_parts(FREE_IMAGE_FORMAT fif, const unsigned char* data, const byte_ranges& parts, int flags) {
    parts_stream stream(data, parts);
    FreeImageIO io{read_parts, write_nothing, seek_parts, tell_parts};
    // The stream lives on this frame, so the handle is only valid during the load call.
    return freeimage_bitmap(FreeImage_LoadFromHandle(fif, &io, static_cast<fi_handle>(&stream), flags));
}

freeimage_bitmap load_without_compressed_texts(FREE_IMAGE_FORMAT fif, FIMEMORY* memory, const unsigned char* data,
                                               std::size_t size, int flags) {
    const byte_ranges without_texts = fif == FIF_PNG ? png_without_compressed_texts(data, size) : byte_ranges();
    return without_texts.empty() ? freeimage_bitmap(FreeImage_LoadFromMemory(fif, memory, flags))
                                 : load_from_parts(fif, data, without_texts, flags);
}

}  // namespace qv
