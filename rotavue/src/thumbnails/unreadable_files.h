#pragma once
// The files that did not load, so that each is tried, and reported in the log, once: the
// thumbnail jobs (worker thread), the preview and the size of the first photograph (GUI thread)
// all load through it. A failure is kept with what the file was then (size, times): a file that
// has changed since, one still being copied when it was handed over for one, is tried again.
#include <QString>

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>

class unreadable_files {
public:
    // Returns what `load()` gives for `path`, unless the path is known not to load and has not
    // changed since: then what `failed()` gives, without trying. While another thread loads the
    // same path, this waits for that outcome first, so a file that does not load is tried once
    // even when the preview and a thumbnail want it at the same moment. `loaded(result)` tells
    // whether the file loaded.
    template <typename Load, typename Loaded, typename Failed>
    auto attempt(const QString& path, Load load, Loaded loaded, Failed failed) -> decltype(load()) {
        const std::optional<file_state> trying = begin(path);
        if (!trying)
            return failed();
        auto result = load();
        finish(path, *trying, loaded(result));
        return result;
    }

    // Everything may be tried again (the image list was reset).
    void clear();

private:
    // What a file is on disk; any difference means it was changed, replaced, made or removed.
    struct file_state {
        bool exists = false;
        long long size = 0;
        long long modified_ns = 0;
        long long changed_ns = 0;  // status change: a rename over it, new permissions
        bool operator==(const file_state& other) const;
    };
    static file_state state_of(const QString& path);

    // Nothing when the path is known not to load and unchanged; else the file's state as it is
    // tried, and the caller must call finish.
    std::optional<file_state> begin(const QString& path);
    void finish(const QString& path, const file_state& tried, bool loaded);

    mutable std::mutex mutex_;
    std::condition_variable settled_;
    std::map<QString, file_state> failed_;
    std::set<QString> trying_;
};
