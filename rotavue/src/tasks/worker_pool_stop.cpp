#include <tasks/worker_pool_stop.h>

int stop_discarding_queued(stk::thread_pool<void>& pool) {
    int dropped = 0;
    {
        const std::lock_guard<std::mutex> lock(pool.mutex);
        dropped = static_cast<int>(pool.tasks.size());
        pool.tasks.clear();
        pool.stop = true;
    }
    pool.wake.notify_all();
    // Destroying a worker joins its thread; a worker that ran a job finishes it first.
    pool.workers.clear();
    return dropped;
}
