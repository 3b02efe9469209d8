// Loaded into a program (LD_PRELOAD), fails its reads of files of names a test gives, with EIO, as a
// share whose connection falters answers them, while a file the test names stands:
//   QV_FAIL_READS_OF=<pattern>  the files' paths as the program names them (fnmatch, where "*"
//                               spans folders too: "*/name" for a name in any folder);
//   QV_FAIL_READS_WHILE=<path>  the reads fail while this stands.
// An open for reading only fails, and so does a read through a file of those names opened
// otherwise (for writing too); every other call, and every other file, goes on as it would. Built
// without sanitizers: a sanitizer build of the program runs with it under
// ASAN_OPTIONS=verify_asan_link_order=0.
#include "open_shim.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace {

constexpr int most_fds = 65536;
std::atomic<bool> named_fd[most_fds];

bool of_a_named_file(const char* path) {
    const char* pattern = std::getenv("QV_FAIL_READS_OF");
    return pattern != nullptr && path != nullptr && ::fnmatch(pattern, path, 0) == 0;
}

bool reads_fail_now() {
    const char* flag = std::getenv("QV_FAIL_READS_WHILE");
    struct stat seen {};
    return flag != nullptr && ::stat(flag, &seen) == 0;
}

bool failing(int fd) {
    return fd >= 0 && fd < most_fds && named_fd[fd] && reads_fail_now();
}

// Calls the next definition of the read named `symbol`, unless reads of `fd` fail now.
template <const char* symbol, typename... Arguments>
ssize_t read_unless_failing(int fd, Arguments... arguments) {
    static const auto real = reinterpret_cast<ssize_t (*)(int, Arguments...)>(::dlsym(RTLD_NEXT, symbol));
    if (failing(fd)) {
        errno = EIO;
        return -1;
    }
    return real(fd, arguments...);
}

constexpr char read_name[] = "read";
constexpr char pread_name[] = "pread";
constexpr char pread64_name[] = "pread64";

}  // namespace

int shimmed_open(real_open real, const char* path, int flags, mode_t mode) {
    const bool named = of_a_named_file(path);
    if (named && (flags & O_ACCMODE) == O_RDONLY && reads_fail_now()) {
        errno = EIO;
        return -1;
    }
    const int fd = real(path, flags, mode);
    const int error = errno;
    if (fd >= 0 && fd < most_fds)
        named_fd[fd] = named;
    errno = error;
    return fd;
}

extern "C" ssize_t read(int fd, void* data, size_t size) {
    return read_unless_failing<read_name>(fd, data, size);
}

extern "C" ssize_t pread(int fd, void* data, size_t size, off_t offset) {
    return read_unless_failing<pread_name>(fd, data, size, offset);
}

extern "C" ssize_t pread64(int fd, void* data, size_t size, off_t offset) {
    return read_unless_failing<pread64_name>(fd, data, size, offset);
}
