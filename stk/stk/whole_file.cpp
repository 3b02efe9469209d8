#include <stk/whole_file.h>

#include <stk/whole_file_leftovers.h>
#include <stk/whole_file_names.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <utility>

#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace stk {

namespace {

std::string system_error(int error) {
    char buffer[256];
    return strerror_r(error, buffer, sizeof buffer);
}

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The paths of a new writer's files in `folder` ("/" when it is the root).
whole_file_names::writer_names new_writer_paths(const std::string& folder, const std::string& target) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    const std::string start = folder == "/" ? "/" : folder + "/";
    whole_file_names::writer_names names =
        whole_file_names::make(static_cast<long>(getpid()), random(), whole_file_names::suffix_of(target));
    return {start + names.file, start + names.lock};
}

}  // namespace

whole_file::whole_file(std::string target) : target_(std::move(target)) {
    const std::string folder = folder_of(target_);
    remove_whole_file_leftovers(folder);
    int error = EEXIST;
    for (int attempt = 0; attempt < 8 && error == EEXIST; ++attempt) {
        const whole_file_names::writer_names paths = new_writer_paths(folder, target_);
        // The lock comes first and goes last, so that the writer's files are never without it.
        // Where the file system takes no locks, the files' age alone keeps them.
        lock_descriptor_ = ::open(paths.lock.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (lock_descriptor_ < 0) {
            error = errno;
            continue;
        }
        lock_ = paths.lock;
        flock(lock_descriptor_, LOCK_EX | LOCK_NB);
        descriptor_ = ::open(paths.file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (descriptor_ >= 0) {
            temporary_ = paths.file;
            return;
        }
        error = errno;
        end_writing();
    }
    fail(system_error(error));
}

whole_file::~whole_file() {
    if (descriptor_ >= 0)
        ::close(descriptor_);
    if (!committed_ && !temporary_.empty())
        unlink_closed_file(AT_FDCWD, temporary_.c_str());
    end_writing();
}

void whole_file::end_writing() {
    if (lock_descriptor_ < 0)
        return;
    if (!temporary_.empty())
        ::unlink(whole_file_names::exiftool_file_of(temporary_).c_str());
    // Removed while its lock is held, where the server lets it; one that removes no open file
    // (SMB) removes it once it is closed.
    const bool removed = ::unlink(lock_.c_str()) == 0 || errno != EBUSY;
    ::close(lock_descriptor_);
    lock_descriptor_ = -1;
    if (!removed)
        unlink_closed_file(AT_FDCWD, lock_.c_str());
    lock_.clear();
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
    end_writing();
    return true;
}

whole_file::new_file whole_file::commit_as_new() {
    if (committed_)
        return new_file::made;
    if (!close())
        return new_file::failed;
    int error = 0;
    if (::link(temporary_.c_str(), target_.c_str()) == 0)
        ::unlink(temporary_.c_str());
    else if (errno == EEXIST)
        error = EEXIST;
    // A file system without hard links (FAT, for one) may still rename without replacing.
    else if (::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) != 0)
        error = errno;
    if (error != 0) {
        fail(system_error(error));
        return error == EEXIST ? new_file::name_taken : new_file::failed;
    }
    committed_ = true;
    end_writing();
    return new_file::made;
}

std::string write_whole_file(const std::string& target, std::string_view bytes) {
    whole_file file(target);
    file.write(bytes);
    file.commit();
    return file.error();
}

}  // namespace stk
