#pragma once
// A worker-thread object: one work function, with callbacks for the end of the work and for the
// object's destruction.
#include <atomic>
#include <functional>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

namespace stk {

class thread {
public:
    using work_function = std::function<void(thread&)>;

    thread();
    explicit thread(work_function work);
    // Runs the on_destroy lists, sets `stop` and waits for the work to return.
    ~thread();
    thread(const thread&) = delete;
    thread& operator=(const thread&) = delete;

    // Runs `work` on a new platform thread. An earlier thread of this object is waited for first.
    // When no thread can be created, std::system_error leaves here and the object is done.
    void start(work_function work);

    std::shared_ptr<std::thread> handle;
    int id;
    std::atomic<bool> done{true};
    // Set when the work returns and when the object is destroyed; long work reads it to end early.
    std::atomic<bool> stop{false};
    std::vector<std::function<void()>> on_destroy;
    std::vector<std::function<void(thread&)>> on_destroy_thread;
    std::vector<std::function<void()>> on_finish;
    std::vector<std::function<void(thread&)>> on_finish_thread;
    work_function work;

protected:
    // Waits for the platform thread. When called on that thread itself (a fatal report whose exit
    // destroys the object that runs it), it lets the thread go instead of deadlocking.
    void join();

private:
    void do_work();
};

// Ends the process with a fatal report that says it ran out of threads, for a place that can't
// go on without the thread whose creation raised `error` (an uncaught system error would end it
// with a bare abort).
[[noreturn]] void fatal_without_thread(const std::system_error& error);

// A thread that is waited for before anything else of its destruction, without being asked to stop.
class thread_wait : public thread {
public:
    using thread::thread;
    virtual ~thread_wait();
};

}  // namespace stk
