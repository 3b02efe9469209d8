#pragma once
// The queue through which worker threads hand closures to the GUI thread, which alone touches
// widgets. Workers post; a timer on the GUI thread drains. The mutex also guards, by agreement,
// the window's image list while it is emptied and the rebuild of the thumbnail strip; it is not
// recursive, so a queued closure must never take it.
#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

struct gui_task_queue {
    // Number of queued closures, readable without the lock; changed only under it.
    std::atomic<int> count{0};
    std::mutex mutex;
    std::vector<std::function<void()>> tasks;  // oldest first

    // Any thread. `task` must not be empty.
    void post(std::function<void()> task);

    // GUI thread: runs every queued closure, newest first, while holding the mutex, so a worker
    // that posts meanwhile waits. Returns at once, without locking, when nothing is queued.
    void run_all();
};
