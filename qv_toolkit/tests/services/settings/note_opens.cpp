// Loaded into a program (LD_PRELOAD), notes each time it opens a file a test names, whether the
// open succeeds or not, so that a test can tell whether the program looks at that file at all; and
// each time it tries to remove a file of the names a test gives, so that a test can tell how long
// the program goes on trying:
//   QV_NOTE_OPENS_OF=<path>       the file (the same name in the same folder, however the folder is
//                                 reached);
//   QV_NOTE_REMOVALS_OF=<pattern> the files' paths as the program names them (fnmatch, where "*"
//                                 spans folders too);
//   QV_NOTE_OPENS_TO=<file>       where a line is added for each such open ("opened") and removal
//                                 ("removing").
// Built without sanitizers: a sanitizer build of the program runs with it under
// ASAN_OPTIONS=verify_asan_link_order=0.
#include "open_shim.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The folder and the name of `path` ("." for a name without one).
void split(const std::string& path, std::string& folder, std::string& name) {
    const std::size_t slash = path.rfind('/');
    folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

bool names_noted_file(const char* path) {
    const char* noted = std::getenv("QV_NOTE_OPENS_OF");
    if (noted == nullptr || path == nullptr)
        return false;
    std::string folder, name, noted_folder, noted_name;
    split(path, folder, name);
    split(noted, noted_folder, noted_name);
    if (name != noted_name)
        return false;
    struct stat a {}, b {};
    return ::stat(folder.c_str(), &a) == 0 && ::stat(noted_folder.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

// Adds `line` to the file QV_NOTE_OPENS_TO names.
void note(const std::string& line) {
    const char* to = std::getenv("QV_NOTE_OPENS_TO");
    if (to == nullptr)
        return;
    const int fd = ::open(to, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd >= 0) {
        const ssize_t written = ::write(fd, line.data(), line.size());
        static_cast<void>(written);
        ::close(fd);
    }
}

bool names_noted_removal(const char* path) {
    const char* pattern = std::getenv("QV_NOTE_REMOVALS_OF");
    return pattern != nullptr && path != nullptr && ::fnmatch(pattern, path, 0) == 0;
}

}  // namespace

int shimmed_open(real_open real, const char* path, int flags, mode_t mode) {
    const int fd = real(path, flags, mode);
    const int error = errno;  // of the open, for its caller
    if (names_noted_file(path))
        note("opened\n");
    errno = error;
    return fd;
}

extern "C" int unlink(const char* path) {
    static const auto real = reinterpret_cast<int (*)(const char*)>(::dlsym(RTLD_NEXT, "unlink"));
    if (names_noted_removal(path))
        note("removing\n");
    return real(path);
}
