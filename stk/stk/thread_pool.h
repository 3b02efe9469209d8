#pragma once
// A fixed-size pool of workers that take queued tasks in order of arrival.
#include <stk/assert.h>
#include <stk/thread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace stk {

template <typename Result>
class thread_pool;

template <>
class thread_pool<void> {
public:
    // A task receives the worker that runs it.
    using task = std::function<void(thread&)>;

    // A worker that can't be created (the process may have no more threads) ends the workers
    // made so far and lets the std::system_error through.
    explicit thread_pool(int count) {
        STK_ASSERT(count >= 0);
        workers.reserve(static_cast<std::size_t>(count));
        try {
            for (int i = 0; i < count; ++i)
                workers.push_back(std::make_unique<thread_wait>([this](thread& self) { work_loop(self); }));
        } catch (...) {
            end_workers();
            throw;
        }
    }

    // Runs every task added before, then ends and joins the workers, last created first.
    ~thread_pool() { end_workers(); }

    thread_pool(const thread_pool&) = delete;
    thread_pool& operator=(const thread_pool&) = delete;

    void add(const task& t) {
        std::lock_guard<std::mutex> lock(mutex);
        tasks.push_back(t);
        queued = tasks.size();
        wake.notify_one();
    }

    // True when no task is queued or running. The queue is read first: a worker raises `active`
    // before it takes a task, so a task between the two is always seen in one of them.
    bool idle() const { return queued.load() == 0 && active.load() == 0; }

    // Polls idle() every 100 microseconds; the pool needs at least one worker.
    void wait_until_idle() const {
        while (!idle())
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }

    std::vector<std::unique_ptr<thread_wait>> workers;
    std::deque<task> tasks;
    std::mutex mutex;
    std::atomic<bool> stop{false};
    std::condition_variable wake;
    std::atomic<std::uint64_t> active{0};

private:
    void end_workers() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stop = true;
        }
        wake.notify_all();
        while (!workers.empty())
            workers.pop_back();
    }

    void work_loop(thread& self) {
        while (!self.stop) {
            task next;
            {
                std::unique_lock<std::mutex> lock(mutex);
                wake.wait(lock, [this] { return !tasks.empty() || stop; });
                if (tasks.empty())
                    return;  // stopping, and nothing left to drain
                ++active;
                next = std::move(tasks.front());
                tasks.pop_front();
                queued = tasks.size();
            }
            next(self);
            // Destroyed before `active` drops, so an idle pool holds no task state of its callers.
            next = nullptr;
            --active;
        }
    }

    // The queue's size, readable without the lock.
    std::atomic<std::size_t> queued{0};
};

// A pool the process can't go on without: a worker that can't be created ends it with the fatal
// report of fatal_without_thread instead of an exception nobody catches.
//
//     static stk::thread_pool<void> workers = stk::thread_pool_or_exit(4);
inline thread_pool<void> thread_pool_or_exit(int count) {
    try {
        return thread_pool<void>(count);
    } catch (const std::system_error& error) {
        fatal_without_thread(error);
    }
}

}  // namespace stk
