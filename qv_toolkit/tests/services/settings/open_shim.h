// The two names of open for a shim loaded into a program (LD_PRELOAD), which includes this once:
// each hands the shim's `shimmed_open` the next definition of the name it was called by (which
// one a caller reaches depends on its headers) and the mode the caller gave, where it gave one.
#pragma once

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>

#include <cstdarg>

using real_open = int (*)(const char*, int, ...);

// The shim's own open: calls `real` (or not) and answers as open does. Of this shim alone, so that
// two shims loaded into one program each call their own.
[[gnu::visibility("hidden")]] int shimmed_open(real_open real, const char* path, int flags, mode_t mode);

namespace open_shim {

template <const char* name>
int call(const char* path, int flags, va_list arguments) {
    static const auto real = reinterpret_cast<real_open>(::dlsym(RTLD_NEXT, name));
    const bool gives_mode = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
    return shimmed_open(real, path, flags, gives_mode ? mode_t(va_arg(arguments, unsigned int)) : 0);
}

constexpr char open_name[] = "open";
constexpr char open64_name[] = "open64";

}  // namespace open_shim

extern "C" int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const int fd = open_shim::call<open_shim::open_name>(path, flags, arguments);
    va_end(arguments);
    return fd;
}

extern "C" int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const int fd = open_shim::call<open_shim::open64_name>(path, flags, arguments);
    va_end(arguments);
    return fd;
}
