// Loaded into a program (LD_PRELOAD), fails its writes into files of names a test gives, with EIO
// as a failing disk or a network block device answers, while a file the test names stands:
//   QV_FAIL_WRITES_OF=<pattern>         the files' names (fnmatch, the name alone);
//   QV_FAIL_WRITES_UNNAMED_IN=<folder>  and files made without a name (O_TMPFILE) in that folder,
//                                       as Qt makes a file it saves where the system lets it;
//   QV_FAIL_WRITES_WHILE=<path>         the writes fail while this stands.
// Opening, closing and every other file go on as they would. Built without sanitizers: a
// sanitizer build of the program runs with it under ASAN_OPTIONS=verify_asan_link_order=0.
#include "open_shim.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int most_fds = 65536;
std::atomic<bool> failing_fd[most_fds];

bool same_file(const char* a, const char* b) {
    struct stat of_a {}, of_b {};
    return ::stat(a, &of_a) == 0 && ::stat(b, &of_b) == 0 && of_a.st_dev == of_b.st_dev && of_a.st_ino == of_b.st_ino;
}

bool of_a_named_file(const char* path, int flags) {
    if (path == nullptr)
        return false;
    if ((flags & O_TMPFILE) == O_TMPFILE) {
        const char* folder = std::getenv("QV_FAIL_WRITES_UNNAMED_IN");
        return folder != nullptr && same_file(folder, path);
    }
    const char* pattern = std::getenv("QV_FAIL_WRITES_OF");
    if (pattern == nullptr)
        return false;
    const char* slash = std::strrchr(path, '/');
    return ::fnmatch(pattern, slash == nullptr ? path : slash + 1, 0) == 0;
}

bool writes_fail_now() {
    const char* flag = std::getenv("QV_FAIL_WRITES_WHILE");
    struct stat seen {};
    return flag != nullptr && ::stat(flag, &seen) == 0;
}

void mark(int fd, const char* path, int flags) {
    if (fd >= 0 && fd < most_fds)
        failing_fd[fd] = of_a_named_file(path, flags);
}

}  // namespace

int shimmed_open(real_open real, const char* path, int flags, mode_t mode) {
    const int fd = real(path, flags, mode);
    const int error = errno;
    mark(fd, path, flags);
    errno = error;
    return fd;
}

extern "C" ssize_t write(int fd, const void* data, size_t size) {
    static const auto real = reinterpret_cast<ssize_t (*)(int, const void*, size_t)>(::dlsym(RTLD_NEXT, "write"));
    if (fd >= 0 && fd < most_fds && failing_fd[fd] && writes_fail_now()) {
        errno = EIO;
        return -1;
    }
    return real(fd, data, size);
}
