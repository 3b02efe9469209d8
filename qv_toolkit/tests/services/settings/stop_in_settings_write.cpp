// Loaded into a program (LD_PRELOAD), stops it inside its settings write where a test asks for
// it, as Ctrl-Z, a debugger or a frozen cgroup would stop it there:
//   QV_STOP_AFTER_LOCKING=<path>  once the program holds an exclusive flock on <path> (the
//                                 settings store's lock), the first time;
//   QV_STOP_AT_RENAME_TO=<path>   before it renames a file onto <path> (the settings file is
//                                 committed so, under the store's lock and Qt's), the first time;
//   QV_STOP_AT_COMMIT_ONTO_START=<path>  before it renames or links a file onto a name that starts
//                                 with the name of <path>, in its folder (Qt commits the file it writes
//                                 beside the settings so, given the start of that file's name: a
//                                 temporary file of its own renamed, or one without a name linked), the
//                                 first time.
//   QV_STOP_AFTER_MAKING=<path>   once it has made <path> by an exclusive create, a mkdir or a
//                                 rename onto it (the guard beside the store's lock), the time
//                                 QV_STOP_AFTER_MAKING_TIMES says (1 without it): a write makes it
//                                 once to take its lock and once to let go of it;
//   QV_STOP_BEFORE_MAKING=<path>  before it makes <path> by an exclusive create (Qt's lock beside
//                                 the settings file: the moment before Qt's write), the first time;
//   QV_STOP_AT_REMOVING=<path>    before it removes <path>, by unlink or by a rename away from its
//                                 name (a program letting go of the store's lock), the first time;
//   QV_STOP_AFTER_MOVING_AWAY=<path>  once it has renamed <path> away (a program letting go of the
//                                 store's lock moves it aside first), the first time;
//   QV_STOP_AFTER_OPENING_MOVED=<path>  once it has opened a file it moved aside from <path>
//                                 ("<path>.taken-…", to look at it there), the first time;
//   QV_STOP_AFTER_LOOKING_AT=<path>  once it has looked at <path> (opened it for reading only and
//                                 closed it again: a look at the store's lock while it waits for it,
//                                 which keeps nothing open while it is stopped), each time the file
//                                 that QV_STOP_WHEN names exists, which it removes as it stops;
//   QV_STOP_AT_STATE_OF=<path>    before it asks for the state of <path> by statx (the settings
//                                 store looks at the settings' folder so as a write begins), each
//                                 time the file that QV_STOP_WHEN names exists, as above.
// The program stops itself (SIGSTOP); a SIGCONT lets the call go on. Built without sanitizers:
// a sanitizer build of the program runs with it under ASAN_OPTIONS=verify_asan_link_order=0.
#include "open_shim.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::atomic<bool> stopped_once{false};
// The descriptor of the file QV_STOP_AFTER_LOOKING_AT names, open for a look at it; -1 where none is.
std::atomic<int> looking_at{-1};

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `path` lies in the folder of the path the variable `name` names (either may reach the
// folder another way); the two file names, each with its slash in front, in `file` and `wanted`.
bool beside_wanted_file(const char* path, const char* name, std::string& file, std::string& wanted) {
    const char* wanted_path = std::getenv(name);
    if (wanted_path == nullptr || path == nullptr)
        return false;
    const std::string a(path);
    const std::string b(wanted_path);
    const std::size_t slash_a = a.rfind('/');
    const std::size_t slash_b = b.rfind('/');
    if (slash_a == std::string::npos || slash_b == std::string::npos)
        return false;
    file = a.substr(slash_a);
    wanted = b.substr(slash_b);
    struct stat folder_a {}, folder_b {};
    return ::stat(a.substr(0, slash_a + 1).c_str(), &folder_a) == 0 &&
           ::stat(b.substr(0, slash_b + 1).c_str(), &folder_b) == 0 && same_file(folder_a, folder_b);
}

// Whether `path` names the file the variable `name` names: the same name in the same folder
// (the file itself may not be there yet).
bool names_wanted_file(const char* path, const char* name) {
    std::string file, wanted;
    return beside_wanted_file(path, name, file, wanted) && file == wanted;
}

// Whether `path` names a file beside the one the variable `name` names, by a longer name that
// starts with that one's.
bool starts_like_wanted_file(const char* path, const char* name) {
    std::string file, wanted;
    return beside_wanted_file(path, name, file, wanted) && file.size() > wanted.size() &&
           file.compare(0, wanted.size(), wanted) == 0;
}

// Stops the program where the file QV_STOP_WHEN names exists, removing it.
void stop_when_asked() {
    const char* when = std::getenv("QV_STOP_WHEN");
    if (when != nullptr && ::unlink(when) == 0)
        ::raise(SIGSTOP);
}

void stop_the_first_time() {
    if (!stopped_once.exchange(true))
        ::raise(SIGSTOP);
}

// Stops the program where `path` is the file QV_STOP_AFTER_MAKING names, just made, the time
// QV_STOP_AFTER_MAKING_TIMES says.
void note_made(const char* path) {
    static std::atomic<int> made{0};
    if (!names_wanted_file(path, "QV_STOP_AFTER_MAKING"))
        return;
    const char* times = std::getenv("QV_STOP_AFTER_MAKING_TIMES");
    if (++made == (times != nullptr ? std::atoi(times) : 1))
        stop_the_first_time();
}

// Whether `path` names a file moved aside from the file QV_STOP_AFTER_OPENING_MOVED names.
bool names_moved_wanted_file(const char* path) {
    if (path == nullptr)
        return false;
    const std::string moved(path);
    const std::size_t at = moved.rfind(".taken-");
    return at != std::string::npos && moved.find('/', at) == std::string::npos &&
           names_wanted_file(moved.substr(0, at).c_str(), "QV_STOP_AFTER_OPENING_MOVED");
}

template <typename Function>
Function next_definition(const char* symbol) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, symbol));
}

}  // namespace

extern "C" int rename(const char* from, const char* to) {
    static const auto real = next_definition<int (*)(const char*, const char*)>("rename");
    if (names_wanted_file(to, "QV_STOP_AT_RENAME_TO") || starts_like_wanted_file(to, "QV_STOP_AT_COMMIT_ONTO_START") ||
        names_wanted_file(from, "QV_STOP_AT_REMOVING"))
        stop_the_first_time();
    const int result = real(from, to);
    if (result == 0)
        note_made(to);  // a folder made whole under a name of its own, and renamed into place
    if (result == 0 && names_wanted_file(from, "QV_STOP_AFTER_MOVING_AWAY"))
        stop_the_first_time();
    return result;
}

extern "C" int linkat(int from_folder, const char* from, int to_folder, const char* to, int flags) {
    static const auto real = next_definition<int (*)(int, const char*, int, const char*, int)>("linkat");
    if (to_folder == AT_FDCWD && starts_like_wanted_file(to, "QV_STOP_AT_COMMIT_ONTO_START"))
        stop_the_first_time();
    return real(from_folder, from, to_folder, to, flags);
}

extern "C" int unlink(const char* path) {
    static const auto real = next_definition<int (*)(const char*)>("unlink");
    if (names_wanted_file(path, "QV_STOP_AT_REMOVING"))
        stop_the_first_time();
    return real(path);
}

extern "C" int flock(int fd, int operation) {
    static const auto real = next_definition<int (*)(int, int)>("flock");
    const int result = real(fd, operation);
    const char* wanted = std::getenv("QV_STOP_AFTER_LOCKING");
    struct stat locked {}, named {};
    if (result == 0 && (operation & LOCK_EX) && wanted != nullptr && ::fstat(fd, &locked) == 0 &&
        ::stat(wanted, &named) == 0 && same_file(locked, named))
        stop_the_first_time();
    return result;
}

int shimmed_open(real_open real, const char* path, int flags, mode_t mode) {
    const bool exclusive = (flags & O_CREAT) && (flags & O_EXCL);
    if (exclusive && names_wanted_file(path, "QV_STOP_BEFORE_MAKING"))
        stop_the_first_time();
    const int fd = real(path, flags, mode);
    if (fd >= 0 && exclusive)
        note_made(path);
    if (fd >= 0 && names_moved_wanted_file(path))
        stop_the_first_time();
    if (fd >= 0 && (flags & O_ACCMODE) == O_RDONLY && names_wanted_file(path, "QV_STOP_AFTER_LOOKING_AT"))
        looking_at = fd;
    return fd;
}

extern "C" int mkdir(const char* path, mode_t mode) {
    static const auto real = next_definition<int (*)(const char*, mode_t)>("mkdir");
    const int result = real(path, mode);
    if (result == 0)
        note_made(path);
    return result;
}

extern "C" int close(int fd) {
    static const auto real = next_definition<int (*)(int)>("close");
    const int result = real(fd);
    int looked = fd;
    if (fd >= 0 && looking_at.compare_exchange_strong(looked, -1))
        stop_when_asked();
    return result;
}

extern "C" int statx(int folder, const char* path, int flags, unsigned int mask, struct statx* status) {
    static const auto real = next_definition<int (*)(int, const char*, int, unsigned int, struct statx*)>("statx");
    if (folder == AT_FDCWD && names_wanted_file(path, "QV_STOP_AT_STATE_OF"))
        stop_when_asked();
    return real(folder, path, flags, mask, status);
}
