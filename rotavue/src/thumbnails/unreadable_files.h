#pragma once
// The files that did not load, so that each is tried, and reported in the log, once: the
// thumbnail jobs (worker thread) and the preview (GUI thread) both consult it.
#include <QString>

#include <mutex>
#include <set>

class unreadable_files {
public:
    bool contains(const QString& path) const;
    void add(const QString& path);
    // Everything may be tried again (the image list was reset).
    void clear();

private:
    mutable std::mutex mutex_;
    std::set<QString> paths_;
};
