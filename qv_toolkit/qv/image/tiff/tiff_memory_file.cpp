#include <qv/image/tiff/tiff_memory_file.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace qv {

namespace {

tiff_memory_file& file_of(thandle_t handle) {
    return *static_cast<tiff_memory_file*>(handle);
}

tmsize_t read_bytes(thandle_t handle, void* buffer, tmsize_t count) {
    tiff_memory_file& file = file_of(handle);
    if (count <= 0 || file.position >= file.size)
        return 0;
    const toff_t n = std::min(toff_t(count), file.size - file.position);
    std::memcpy(buffer, file.bytes + file.position, std::size_t(n));
    file.position += n;
    return tmsize_t(n);
}

tmsize_t write_nothing(thandle_t, void*, tmsize_t) {
    return 0;
}

// A move back arrives as a huge unsigned offset; the sum wraps to the right place.
toff_t seek_to(thandle_t handle, toff_t offset, int whence) {
    tiff_memory_file& file = file_of(handle);
    const toff_t base = whence == SEEK_CUR ? file.position : whence == SEEK_END ? file.size : 0;
    file.position = base + offset;
    return file.position;
}

int close_nothing(thandle_t) {
    return 0;
}

toff_t size_of(thandle_t handle) {
    return file_of(handle).size;
}

// The bytes are in memory already: libtiff may read its tags from them directly.
int map_bytes(thandle_t handle, void** base, toff_t* size) {
    tiff_memory_file& file = file_of(handle);
    *base = const_cast<unsigned char*>(file.bytes);
    *size = file.size;
    return 1;
}

void unmap_nothing(thandle_t, void*, toff_t) {}

int say_nothing(TIFF*, void*, const char*, const char*, va_list) {
    return 1;  // handled: libtiff's (and so FreeImage's) own handler stays silent
}

// The text alone: libtiff names a function or the file's name ("photograph") in front of it.
int keep_error(TIFF*, void* file, const char*, const char* format, va_list arguments) {
    char text[256];
    std::vsnprintf(text, sizeof text, format, arguments);
    static_cast<tiff_memory_file*>(file)->last_error = text;
    return 1;  // handled, as say_nothing
}

struct options_freer {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

}  // namespace

tiff_handle open_tiff_quietly(tiff_memory_file& file) {
    const std::unique_ptr<TIFFOpenOptions, options_freer> options(TIFFOpenOptionsAlloc());
    if (!options)
        return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), keep_error, &file);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), say_nothing, nullptr);
    return tiff_handle(TIFFClientOpenExt("photograph", "r", &file, read_bytes, write_nothing, seek_to, close_nothing,
                                         size_of, map_bytes, unmap_nothing, options.get()));
}

}  // namespace qv
