// Loaded into a program (LD_PRELOAD), stops it in the middle of its read of a file a test names, as
// a slow disk, a page swapped out or a busy machine holds a read there, for as long as the test needs:
//   QV_STOP_READING=<path>        the file (the same file, however it is reached);
//   QV_STOP_READING_AT=<bytes>    before its read (pread) of the file from this offset or beyond;
//   QV_STOP_READING_WHEN=<path>   each time this file exists, which it removes as it stops;
//   QV_STOP_READING_NOTES=<file>  where a line is added for each read of the file after a stop: the
//                                 offset that read reached.
// The program stops itself (SIGSTOP); a SIGCONT lets the read go on. Built without sanitizers: a
// sanitizer build of the program runs with it under ASAN_OPTIONS=verify_asan_link_order=0.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

// Whether a stop was made: from then on the reads of the file are noted.
std::atomic<bool> stopped{false};

bool of_the_named_file(int fd) {
    const char* named = std::getenv("QV_STOP_READING");
    struct stat open {}, at_name {};
    return named != nullptr && ::fstat(fd, &open) == 0 && ::stat(named, &at_name) == 0 && open.st_dev == at_name.st_dev &&
           open.st_ino == at_name.st_ino;
}

void stop_if_asked(off_t offset) {
    const char* at = std::getenv("QV_STOP_READING_AT");
    const char* when = std::getenv("QV_STOP_READING_WHEN");
    if (at != nullptr && when != nullptr && offset >= std::atoll(at) && ::unlink(when) == 0) {
        stopped = true;
        ::raise(SIGSTOP);
    }
}

void note_reached(off_t reached) {
    const char* notes = std::getenv("QV_STOP_READING_NOTES");
    if (!stopped || notes == nullptr)
        return;
    const int fd = ::open(notes, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const std::string line = std::to_string(reached) + "\n";
    const ssize_t written = ::write(fd, line.data(), line.size());
    static_cast<void>(written);
    ::close(fd);
}

template <const char* name>
ssize_t shimmed_pread(int fd, void* buffer, size_t size, off_t offset) {
    static const auto real = reinterpret_cast<ssize_t (*)(int, void*, size_t, off_t)>(::dlsym(RTLD_NEXT, name));
    const bool named = of_the_named_file(fd);
    if (named)
        stop_if_asked(offset);
    const ssize_t got = real(fd, buffer, size, offset);
    if (named && got > 0) {
        const int error = errno;
        note_reached(offset + got);
        errno = error;
    }
    return got;
}

constexpr char pread_name[] = "pread";
constexpr char pread64_name[] = "pread64";

}  // namespace

extern "C" ssize_t pread(int fd, void* buffer, size_t size, off_t offset) {
    return shimmed_pread<pread_name>(fd, buffer, size, offset);
}

extern "C" ssize_t pread64(int fd, void* buffer, size_t size, off_t offset) {
    return shimmed_pread<pread64_name>(fd, buffer, size, offset);
}
