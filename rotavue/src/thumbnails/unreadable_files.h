#pragma once
// The files that did not load, so that each is tried, and reported in the log, once: the
// thumbnail jobs (worker thread), the preview and the size of the first photograph (GUI thread)
// all load through it.
#include <QString>

#include <condition_variable>
#include <mutex>
#include <set>

class unreadable_files {
public:
    // Returns what `load()` gives for `path`, unless the path is known not to load: then what
    // `failed()` gives, without trying. While another thread loads the same path, this waits for
    // that outcome first, so a file that does not load is tried once even when the preview and a
    // thumbnail want it at the same moment. `loaded(result)` tells whether the file loaded.
    template <typename Load, typename Loaded, typename Failed>
    auto attempt(const QString& path, Load load, Loaded loaded, Failed failed) -> decltype(load()) {
        if (!begin(path))
            return failed();
        auto result = load();
        finish(path, loaded(result));
        return result;
    }

    // Everything may be tried again (the image list was reset).
    void clear();

private:
    // False when the path is known not to load; true when the caller is to try it, and then
    // must call finish.
    bool begin(const QString& path);
    void finish(const QString& path, bool loaded);

    mutable std::mutex mutex_;
    std::condition_variable settled_;
    std::set<QString> failed_;
    std::set<QString> trying_;
};
