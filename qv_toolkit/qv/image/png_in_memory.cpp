#include <qv/image/png_in_memory.h>

#include <qv/image/formats/file_structure.h>
#include <qv/image/inflated_by_exiftool.h>
#include <qv/image/png_memory_reader.h>

namespace qv {

namespace {

// The largest allocation for one chunk: the profile, inflated. Profiles of cameras and editors
// take a few megabytes at the most, one of lookup tables 10 to 20; libpng's own default (8 MB)
// would drop a larger one. A file whose chunks inflate to more is refused before it is read.
constexpr png_alloc_size_t largest_profile = png_alloc_size_t(most_inflated_by_exiftool);

// libpng stops on an error with a long jump back here: nothing on the way holds a destructor.
bool read_up_to_image_data(const png_memory_reader& reader, png_memory_stream* stream) {
    png_structp png = reader.png();
    if (setjmp(png_jmpbuf(png)))
        return false;
    reader.read_from(stream);
    // A bad checksum or a profile libpng finds odd is no reason to drop what the file says.
    png_set_benign_errors(png, 1);
    png_set_chunk_malloc_max(png, largest_profile);
    // Only the profile is read: every other ancillary chunk (texts, compressed or not) is
    // skipped without being held or inflated.
    static const png_byte profile_chunk[] = {'i', 'C', 'C', 'P', '\0'};
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, profile_chunk, 1);
    png_read_info(png, reader.info());
    return true;
}

}  // namespace

std::vector<unsigned char> png_icc_profile(const unsigned char* bytes, std::size_t size) {
    return png_icc_profile(checked_structure(bytes, size));
}

std::vector<unsigned char> png_icc_profile(const checked_structure& file) {
    // libpng allocates what a chunk claims before it finds the file shorter.
    if (!file.sound())
        return {};
    const png_memory_reader reader;
    if (!reader)
        return {};
    png_memory_stream stream{file.data(), file.size(), 0};
    if (!read_up_to_image_data(reader, &stream))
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
