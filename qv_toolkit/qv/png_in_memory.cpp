#include <qv/png_in_memory.h>

#include <qv/file_structure.h>

#include <png.h>

#include <algorithm>
#include <cstring>

namespace qv {

namespace {

struct memory_stream {
    const unsigned char* bytes;
    std::size_t size;
    std::size_t position;
};

void read_bytes(png_structp png, png_bytep out, png_size_t count) {
    auto& stream = *static_cast<memory_stream*>(png_get_io_ptr(png));
    if (count > stream.size - stream.position)
        png_error(png, "the file ends early");
    std::memcpy(out, stream.bytes + stream.position, count);
    stream.position += count;
}

// libpng's own handlers would print: it is said by the caller what could not be read.
[[noreturn]] void stop_quietly(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void say_nothing(png_structp, png_const_charp) {}

// Owns libpng's read and info structures.
class png_reader {
public:
    png_reader() : png_(png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, stop_quietly, say_nothing)) {
        if (png_)
            info_ = png_create_info_struct(png_);
    }
    ~png_reader() { png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr); }
    png_reader(const png_reader&) = delete;
    png_reader& operator=(const png_reader&) = delete;

    png_structp png() const { return png_; }
    png_infop info() const { return info_; }

private:
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

// The largest allocation for one chunk: the profile, inflated. Profiles of cameras and editors
// take a few megabytes at the most; libpng's own default (8 MB) would drop a larger one.
constexpr png_alloc_size_t largest_profile = png_alloc_size_t(64) << 20;

// libpng stops on an error with a long jump back here: nothing on the way holds a destructor.
bool read_up_to_image_data(png_structp png, png_infop info, memory_stream* stream) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, stream, read_bytes);
    // A bad checksum or a profile libpng finds odd is no reason to drop what the file says.
    png_set_benign_errors(png, 1);
    png_set_chunk_malloc_max(png, largest_profile);
    // Only the profile is read: every other ancillary chunk (texts, compressed or not) is
    // skipped without being held or inflated.
    static const png_byte profile_chunk[] = {'i', 'C', 'C', 'P', '\0'};
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, profile_chunk, 1);
    png_read_info(png, info);
    return true;
}

}  // namespace

std::vector<unsigned char> png_icc_profile(const unsigned char* bytes, std::size_t size) {
    // libpng allocates what a chunk claims before it finds the file shorter.
    if (!structure_damage(bytes, size).empty())
        return {};
    const png_reader reader;
    if (!reader.png() || !reader.info())
        return {};
    memory_stream stream{bytes, size, 0};
    if (!read_up_to_image_data(reader.png(), reader.info(), &stream))
        return {};
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 length = 0;
    if (png_get_iCCP(reader.png(), reader.info(), &name, &compression, &profile, &length) != PNG_INFO_iCCP || !profile)
        return {};
    return std::vector<unsigned char>(profile, profile + length);
}

}  // namespace qv
