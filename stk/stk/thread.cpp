#include <stk/thread.h>

#include <stk/assert.h>
#include <stk/exception.h>
#include <stk/stacktrace.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>

namespace stk {
namespace {

int next_thread_id() {
    static std::mutex counter_mutex;
    static int counter = 0;
    std::lock_guard<std::mutex> lock(counter_mutex);
    return ++counter;
}

}  // namespace

void fatal_without_thread(const std::system_error& error) {
    const exception report(std::string("The process has run out of threads: a new one can't be created (") +
                           error.what() + ")");
    std::abort();  // not reached: the report ends the process
}

thread::thread() : id(next_thread_id()) {}

thread::thread(work_function work) : thread() {
    start(std::move(work));
}

thread::~thread() {
    for (const auto& callback : on_destroy)
        callback();
    for (const auto& callback : on_destroy_thread)
        callback(*this);
    stop = true;
    join();
}

void thread::start(work_function work_to_run) {
    // Restarting from its own work would let two runs share this object.
    STK_ASSERT(!handle || handle->get_id() != std::this_thread::get_id());
    join();
    done = false;
    stop = false;
    work = std::move(work_to_run);
    try {
        handle = std::make_shared<std::thread>(&thread::do_work, this);
    } catch (...) {
        // No thread runs (EAGAIN when the process may not have more): the object is idle again,
        // so nobody waits for work that never starts.
        work = nullptr;
        done = true;
        stop = true;
        throw;
    }
}

void thread::join() {
    if (!handle || !handle->joinable())
        return;
    if (handle->get_id() == std::this_thread::get_id())
        handle->detach();
    else
        handle->join();
}

void thread::do_work() {
    // A stack overflow in the work is reported like any other fatal signal.
    stacktrace::prepare_thread();
    if (!work)
        throw std::bad_function_call();
    work(*this);
    work = nullptr;
    done = true;
    stop = true;
    for (auto callback : on_finish)
        callback();
    for (auto callback : on_finish_thread)
        callback(*this);
}

thread_wait::~thread_wait() {
    join();
}

}  // namespace stk
