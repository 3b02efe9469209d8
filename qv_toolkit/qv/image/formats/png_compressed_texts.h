#pragma once
// A PNG's compressed texts: the zTXt chunks, and the iTXt chunks whose text is compressed. The
// program takes its tags from ExifTool; FreeImage would inflate each of these texts (up to 8 MB)
// and hold them all, for nothing. They are measured here, and found for FreeImage to be handed
// the file without them.
#include <qv/image/formats/image_file_sections.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

struct z_stream_s;

namespace qv {

// The deflated text of a zTXt chunk, or of an iTXt chunk marked compressed, as ExifTool and
// libpng find it (after the keyword and the fields that follow it); null for every other chunk,
// and for one too short to hold its fields.
struct deflated_text {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
};
deflated_text compressed_text_of(const file_section& chunk);

// Counts what compressed texts inflate to, without keeping it: one zlib stream for them all, so
// that a file of a great many small texts costs no more than their bytes.
class inflated_size_counter {
public:
    inflated_size_counter();
    ~inflated_size_counter();
    inflated_size_counter(const inflated_size_counter&) = delete;
    inflated_size_counter& operator=(const inflated_size_counter&) = delete;

    // What `text` inflates to, up to `most` bytes: more than `most` when it would inflate to
    // more. What inflates before bytes that are no deflate stream counts.
    std::uint64_t operator()(const deflated_text& text, std::uint64_t most);

private:
    std::unique_ptr<z_stream_s> stream_;
    bool open_ = false;
};

// The PNG's bytes without its compressed text chunks, as the ranges [from, to) of those kept, in
// order; empty when it has none.
std::vector<std::pair<std::size_t, std::size_t>> png_without_compressed_texts(const unsigned char* data, std::size_t size);

}  // namespace qv
