#include "thumbnails/unreadable_files.h"

bool unreadable_files::contains(const QString& path) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return paths_.count(path) != 0;
}

void unreadable_files::add(const QString& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    paths_.insert(path);
}

void unreadable_files::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    paths_.clear();
}
