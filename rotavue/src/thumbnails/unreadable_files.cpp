#include "thumbnails/unreadable_files.h"

#include <QFile>

#include <sys/stat.h>

bool unreadable_files::file_state::operator==(const file_state& other) const {
    return exists == other.exists && size == other.size && modified_ns == other.modified_ns &&
           changed_ns == other.changed_ns;
}

unreadable_files::file_state unreadable_files::state_of(const QString& path) {
    struct stat info {};
    file_state state;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return state;
    const auto nanoseconds = [](const timespec& t) { return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec; };
    state.exists = true;
    state.size = static_cast<long long>(info.st_size);
    state.modified_ns = nanoseconds(info.st_mtim);
    state.changed_ns = nanoseconds(info.st_ctim);
    return state;
}

void unreadable_files::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    failed_.clear();
}

std::optional<unreadable_files::file_state> unreadable_files::begin(const QString& path) {
    std::unique_lock<std::mutex> lock(mutex_);
    settled_.wait(lock, [&] { return trying_.count(path) == 0; });
    // Taken before the load reads the file: a change during the load shows next time.
    const file_state now = state_of(path);
    const auto failed = failed_.find(path);
    if (failed != failed_.end() && failed->second == now)
        return std::nullopt;
    trying_.insert(path);
    return now;
}

void unreadable_files::finish(const QString& path, const file_state& tried, bool loaded) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        trying_.erase(path);
        if (loaded)
            failed_.erase(path);
        else
            failed_[path] = tried;
    }
    settled_.notify_all();
}
