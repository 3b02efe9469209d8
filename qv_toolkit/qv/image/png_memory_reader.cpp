/*
 * Lets libpng read PNG bytes held in memory without printing anything: errors longjmp to the
 * caller's setjmp, warnings are dropped, and the destructor frees what the constructor made.
 */
#include <qv/image/png_memory_reader.h>

#include <cstring>

namespace qv {

namespace {

void read_bytes(png_structp png, png_bytep out, png_size_t count) {
    auto& stream = *static_cast<png_memory_stream*>(png_get_io_ptr(png));
    // Comparing with what remains, rather than adding to position, cannot wrap around; a short
    // file raises a libpng error instead of reading past the end.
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

}  // namespace

png_memory_reader::png_memory_reader()
    : png_(png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, stop_quietly, say_nothing)) {
    if (png_)
        info_ = png_create_info_struct(png_);
}

png_memory_reader::~png_memory_reader() {
    // The info pointer is passed only when the constructor created it.
    png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
}

void png_memory_reader::read_from(png_memory_stream* stream) const {
    png_set_read_fn(png_, stream, read_bytes);
}

}  // namespace qv
