#include <stk/whole_file_leftovers.h>

#include <stk/whole_file.h>
#include <stk/whole_file_names.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace stk {

namespace {

// What tells that a writer is alive is not its process id, which names another process or none
// in another process-id namespace or on another host, but two things, and a file is removed
// only when both say that its writer has ended:
// - The lock the writer holds on its lock file for as long as it writes, from before its new
//   file is made until after it is renamed or removed; its lock file's inode stays the same
//   while ExifTool replaces the new file or writes its own temporary file beside it. On a local
//   disk the kernel keeps flock locks for every process that sees the file, in every namespace,
//   and frees them when the writer dies; on NFS they go through the lock manager, so they hold
//   across hosts as well.
// - The age: every file of the writer untouched for an hour. Some network folders take no locks
//   at all, or keep them on one host (NFS mounted with "nolock" or "local_lock"): there a free
//   lock proves nothing and only the age protects a live writer. One file is written within
//   seconds, and an hour also outlasts clocks that differ between hosts.
constexpr std::time_t leftover_age_seconds = 60 * 60;

// The regular files of one writer's names in a folder.
struct writer_files {
    std::vector<std::string> names;  // the new file and ExifTool's temporary file
    std::string lock;                // the lock file; empty when there is none
    timespec last_modified{};        // the latest of them all
};

bool later(const timespec& a, const timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

std::map<std::string, writer_files, std::less<>> files_by_writer(DIR* listing) {
    std::map<std::string, writer_files, std::less<>> writers;
    while (const dirent* entry = readdir(listing)) {
        const whole_file_names::parsed_name name = whole_file_names::parse(entry->d_name);
        struct stat status {};
        if (name.token.empty() || fstatat(dirfd(listing), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(status.st_mode))
            continue;
        writer_files& files = writers[std::string(name.token)];
        if (name.lock)
            files.lock = entry->d_name;
        else
            files.names.emplace_back(entry->d_name);
        if (later(status.st_mtim, files.last_modified))
            files.last_modified = status.st_mtim;
    }
    return writers;
}

// A writer's lock file opened with its lock taken, closed (letting go of the lock) with it.
class taken_lock {
public:
    // Not taken (held() is false) when the writer may be alive: the lock is held, or the file
    // can't be opened. Where the file system takes no locks the age alone has decided. Opened
    // for writing: NFS takes an exclusive lock only on such a file.
    taken_lock(int folder, const std::string& name)
        : descriptor_(openat(folder, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)) {
        struct stat status {};
        if (descriptor_ >= 0 && !(fstat(descriptor_, &status) == 0 && S_ISREG(status.st_mode) &&
                                  (flock(descriptor_, LOCK_EX | LOCK_NB) == 0 ||
                                   (errno != EWOULDBLOCK && errno != EINTR)))) {
            close(descriptor_);
            descriptor_ = -1;
        }
    }
    ~taken_lock() {
        if (descriptor_ >= 0)
            close(descriptor_);
    }
    taken_lock(const taken_lock&) = delete;
    taken_lock& operator=(const taken_lock&) = delete;

    bool held() const { return descriptor_ >= 0; }

private:
    int descriptor_;
};

// Removes from `folder` the files of the writers that have ended whose files `ours` all takes (by
// the writer's token and a file's name) and whose latest time `old` finds old.
void remove_leftovers(const std::string& folder,
                      const std::function<bool(const std::string& token, const std::string& name)>& ours,
                      const std::function<bool(const timespec& modified)>& old) {
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(folder.c_str()), closedir);
    if (!listing)
        return;
    const int folder_descriptor = dirfd(listing.get());
    for (const auto& [token, files] : files_by_writer(listing.get())) {
        if (!old(files.last_modified))
            continue;
        const auto of_this_writer = [&ours, &token = token](const std::string& name) { return ours(token, name); };
        if (!std::all_of(files.names.begin(), files.names.end(), of_this_writer))
            continue;
        std::optional<taken_lock> lock;
        if (!files.lock.empty() && !lock.emplace(folder_descriptor, files.lock).held())
            continue;
        for (const std::string& name : files.names)
            unlinkat(folder_descriptor, name.c_str(), 0);
        // The lock file goes last, while its lock is held: as long as the other files lie there,
        // it tells about them. A server that removes no open file (SMB) removes it once it is closed.
        if (lock && unlinkat(folder_descriptor, files.lock.c_str(), 0) != 0 && errno == EBUSY) {
            lock.reset();
            unlink_closed_file(folder_descriptor, files.lock.c_str());
        }
    }
}

}  // namespace

bool unlink_closed_file(int folder, const char* name) {
    // The release of a close takes milliseconds to reach an SMB server.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    for (;;) {
        if (unlinkat(folder, name, 0) == 0 || errno == ENOENT)
            return true;
        if (errno != EBUSY || std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void remove_whole_file_leftovers(const std::string& folder) {
    const std::time_t now = std::time(nullptr);
    remove_leftovers(
        folder, [](const std::string&, const std::string&) { return true; },
        [now](const timespec& modified) { return now - modified.tv_sec >= leftover_age_seconds; });
}

void remove_whole_file_leftovers_of(const std::string& target, const std::function<bool(const timespec& modified)>& old) {
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    const std::string suffix = whole_file_names::suffix_of(target);
    remove_leftovers(
        folder,
        [&suffix](const std::string& token, const std::string& name) {
            return name == std::string(whole_file_marker) + token + suffix;
        },
        old);
}

}  // namespace stk
