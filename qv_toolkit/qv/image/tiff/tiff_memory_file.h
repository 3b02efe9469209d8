#pragma once
// libtiff on a file's bytes in memory, quietly: what libtiff would say goes nowhere (and so
// FreeImage's handler stays silent too); the caller tells what it could not read, with the last
// error libtiff gave.
#include <tiffio.h>

#include <cstddef>
#include <memory>
#include <string>

namespace qv {

// The bytes libtiff reads, as a file; they must outlive the handle opened on them.
struct tiff_memory_file {
    const unsigned char* bytes;
    toff_t size;
    toff_t position;
    std::string last_error = {};  // "Decoding error at scanline 80"
};

struct tiff_closer {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using tiff_handle = std::unique_ptr<TIFF, tiff_closer>;

// The file's first directory read; null when the bytes hold no TIFF that libtiff reads.
tiff_handle open_tiff_quietly(tiff_memory_file& file);

// A TIFF opened on bytes in memory: the file libtiff reads and its handle together.
class tiff_on_bytes {
public:
    tiff_on_bytes(const unsigned char* bytes, std::size_t size)
        : file_{bytes, toff_t(size), 0}, tif_(open_tiff_quietly(file_)) {}
    tiff_on_bytes(const tiff_on_bytes&) = delete;  // libtiff holds the file's address
    tiff_on_bytes& operator=(const tiff_on_bytes&) = delete;

    // Null when the bytes hold no TIFF that libtiff reads.
    TIFF* get() const { return tif_.get(); }
    explicit operator bool() const { return tif_ != nullptr; }
    // The last error libtiff gave; empty when it gave none.
    const std::string& last_error() const { return file_.last_error; }

private:
    tiff_memory_file file_;
    tiff_handle tif_;
};

}  // namespace qv
