#pragma once
// libpng reading a PNG from bytes in memory, quietly: what libpng would print goes nowhere (the
// caller tells what it could not read), and an error returns to the caller's setjmp.
#include <png.h>

#include <cstddef>

namespace qv {

// The bytes libpng reads, as a file; they must outlive the reader that reads them.
struct png_memory_stream {
    const unsigned char* bytes;
    std::size_t size;
    std::size_t position;
};

// Owns libpng's read and info structures; both are null when libpng could not make them.
class png_memory_reader {
public:
    png_memory_reader();
    ~png_memory_reader();
    png_memory_reader(const png_memory_reader&) = delete;
    png_memory_reader& operator=(const png_memory_reader&) = delete;

    png_structp png() const { return png_; }
    png_infop info() const { return info_; }
    explicit operator bool() const { return png_ && info_; }

    // Makes libpng read from `stream`; to be called under the caller's setjmp.
    void read_from(png_memory_stream* stream) const;

private:
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

}  // namespace qv
