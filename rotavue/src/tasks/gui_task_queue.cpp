/*
 * Workers append closures under the mutex and raise count; the GUI thread skips locking at zero,
 * else runs them newest first.
 */
#include <tasks/gui_task_queue.h>

#include <utility>

void gui_task_queue::post(std::function<void()> task) {
    const std::lock_guard<std::mutex> lock(mutex);
    tasks.push_back(std::move(task));
    ++count;
}

void gui_task_queue::run_all() {
    if (count.load() <= 0)
        return;
    const std::lock_guard<std::mutex> lock(mutex);
    while (!tasks.empty()) {
        tasks.back()();
        tasks.pop_back();
        --count;
    }
}
