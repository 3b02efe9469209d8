// Loaded into a program (LD_PRELOAD), notes each call of libtiff's TIFFClientOpen, which FreeImage's
// TIFF reader (and its writer) calls and nothing else in the program does (its own TIFF road opens
// libtiff with TIFFClientOpenExt), and then makes the call:
//   QV_TIFF_CLIENT_OPENS_NOTES=<file>   where a line is added for each call: the name and mode.
// Built without sanitizers: a sanitizer build of the program runs with it under
// ASAN_OPTIONS=verify_asan_link_order=0.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <tiffio.h>

#include <cstdlib>
#include <string>

namespace {

void note(const char* name, const char* mode) {
    const char* notes = std::getenv("QV_TIFF_CLIENT_OPENS_NOTES");
    if (notes == nullptr)
        return;
    const int fd = ::open(notes, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const std::string line = std::string(name ? name : "") + " " + (mode ? mode : "") + "\n";
    const ssize_t written = ::write(fd, line.data(), line.size());
    (void)written;
    ::close(fd);
}

}  // namespace

extern "C" TIFF* TIFFClientOpen(const char* name, const char* mode, thandle_t handle, TIFFReadWriteProc read,
                                TIFFReadWriteProc write, TIFFSeekProc seek, TIFFCloseProc close, TIFFSizeProc size,
                                TIFFMapFileProc map, TIFFUnmapFileProc unmap) {
    note(name, mode);
    using open_function = TIFF* (*)(const char*, const char*, thandle_t, TIFFReadWriteProc, TIFFReadWriteProc,
                                    TIFFSeekProc, TIFFCloseProc, TIFFSizeProc, TIFFMapFileProc, TIFFUnmapFileProc);
    static const auto real = reinterpret_cast<open_function>(::dlsym(RTLD_NEXT, "TIFFClientOpen"));
    return real ? real(name, mode, handle, read, write, seek, close, size, map, unmap) : nullptr;
}
