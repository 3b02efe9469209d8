#include "thumbnails/unreadable_files.h"

void unreadable_files::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    failed_.clear();
}

bool unreadable_files::begin(const QString& path) {
    std::unique_lock<std::mutex> lock(mutex_);
    settled_.wait(lock, [&] { return trying_.count(path) == 0; });
    if (failed_.count(path) != 0)
        return false;
    trying_.insert(path);
    return true;
}

void unreadable_files::finish(const QString& path, bool loaded) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        trying_.erase(path);
        if (!loaded)
            failed_.insert(path);
    }
    settled_.notify_all();
}
