#include <stk/whole_file.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <random>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace stk {

namespace {

std::string system_error(int error) {
    char buffer[256];
    return strerror_r(error, buffer, sizeof buffer);
}

// The writer's process id in a temporary name, or 0 when the name is none of ours.
pid_t writer_of(std::string_view name) {
    if (name.substr(0, whole_file_marker.size()) != whole_file_marker)
        return 0;
    name.remove_prefix(whole_file_marker.size());
    pid_t pid = 0;
    std::size_t digits = 0;
    for (; digits < name.size() && digits < 9 && name[digits] >= '0' && name[digits] <= '9'; ++digits)
        pid = pid * 10 + (name[digits] - '0');
    return digits > 0 && digits < name.size() && name[digits] == '-' ? pid : 0;
}

bool has_ended(pid_t pid) {
    return pid != getpid() && kill(pid, 0) != 0 && errno == ESRCH;
}

// Removes the temporary files that writers which have ended left in the folder.
void remove_leftovers(const std::string& folder) {
    DIR* listing = opendir(folder.c_str());
    if (!listing)
        return;
    const int folder_descriptor = dirfd(listing);
    while (const dirent* entry = readdir(listing)) {
        const pid_t writer = writer_of(entry->d_name);
        if (writer <= 0 || !has_ended(writer))
            continue;
        struct stat status {};
        if (fstatat(folder_descriptor, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode))
            unlinkat(folder_descriptor, entry->d_name, 0);
    }
    closedir(listing);
}

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The target's suffix with its dot, when it has a short one: tools tell the file's type by it.
std::string suffix_of(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || path.size() - dot > 17)
        return {};
    return path.substr(dot);
}

std::string temporary_name(const std::string& target) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    char unique[64];
    std::snprintf(unique, sizeof unique, "%.*s%ld-%016" PRIx64, static_cast<int>(whole_file_marker.size()),
                  whole_file_marker.data(), static_cast<long>(getpid()), static_cast<std::uint64_t>(random()));
    return unique + suffix_of(target);
}

}  // namespace

whole_file::whole_file(std::string target) : target_(std::move(target)) {
    const std::string folder = folder_of(target_);
    remove_leftovers(folder);
    for (int attempt = 0; attempt < 8 && descriptor_ < 0; ++attempt) {
        temporary_ = (folder == "/" ? std::string() : folder) + "/" + temporary_name(target_);
        descriptor_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (descriptor_ < 0 && errno != EEXIST)
            break;
    }
    if (descriptor_ < 0) {
        const int error = errno;
        temporary_.clear();  // nothing of ours to remove
        fail(system_error(error));
    }
}

whole_file::~whole_file() {
    if (descriptor_ >= 0)
        ::close(descriptor_);
    if (!committed_ && !temporary_.empty())
        ::unlink(temporary_.c_str());
}

bool whole_file::fail(std::string why) {
    if (error_.empty())
        error_ = why.empty() ? std::string("unknown error") : std::move(why);
    return false;
}

bool whole_file::write(std::string_view bytes) {
    if (!ok())
        return false;
    if (descriptor_ < 0)
        return fail("the file is closed");
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return fail(system_error(errno));
        }
        if (written == 0)
            return fail(system_error(ENOSPC));
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool whole_file::close() {
    if (descriptor_ < 0)
        return ok();
    const int result = ::close(descriptor_);
    descriptor_ = -1;
    // On Linux the descriptor is gone after EINTR too, and nothing of it is left to retry.
    if (result != 0 && errno != EINTR)
        return fail(system_error(errno));
    return ok();
}

bool whole_file::commit() {
    if (committed_)
        return true;
    if (!close())
        return false;
    // A file that is replaced keeps its permissions; a link or anything else at the target does
    // not lend its own.
    struct stat old {};
    if (lstat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ::chmod(temporary_.c_str(), old.st_mode & 07777);
    if (::rename(temporary_.c_str(), target_.c_str()) != 0)
        return fail(system_error(errno));
    committed_ = true;
    return true;
}

std::string write_whole_file(const std::string& target, std::string_view bytes) {
    whole_file file(target);
    file.write(bytes);
    file.commit();
    return file.error();
}

}  // namespace stk
