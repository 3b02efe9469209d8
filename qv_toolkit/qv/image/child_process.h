#pragma once
// A helper program run as a child of this process, spoken to over its standard input and
// output. Unlike QProcess it may be used from any thread (one at a time), and the child dies
// with this process, also when this process is killed outright.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace qv {

class child_process {
public:
    using clock = std::chrono::steady_clock;

    child_process() = default;
    // Kills a child that still runs.
    ~child_process();
    child_process(const child_process&) = delete;
    child_process& operator=(const child_process&) = delete;

    // Starts `program` (an absolute path) with `arguments` and `environment` ("NAME=value" each;
    // none: this process's). Returns false, with the reason in `error`, when it can't be run,
    // also when the system has no thread or process to spare; nothing is running then. A
    // running child is killed first.
    bool start(const std::string& program, const std::vector<std::string>& arguments, std::string& error,
               const std::vector<std::string>& environment = {});

    bool running() const;
    pid_t pid() const;
    // After the child ended: its exit code, and whether it ended by a signal.
    int exit_code() const;
    bool crashed() const;

    // Writes all bytes to the child's standard input. `closed`: the child can't take them at all,
    // as its end of the input is closed (it is ending, or has ended); `timeout`: it did not take
    // them before the deadline.
    enum class write_result { written, closed, timeout };
    write_result write_all(const std::string& bytes, clock::time_point deadline);

    enum class stream { out, err };
    enum class wait_result { data, timeout, closed };
    // Waits until new output arrives on either stream and appends it to `out` and `err`;
    // `closed` when both streams have ended.
    wait_result read_some(std::string& out, std::string& err, clock::time_point deadline);

    // Sends the signal and waits until the child is gone. Returns at once without a child.
    void kill_and_wait();
    // Waits up to `timeout` for the child to end by itself; true when it has.
    bool wait_for_exit(std::chrono::milliseconds timeout);

private:
    void close_pipes() noexcept;
    void reap(pid_t child);

    int stdin_fd_ = -1;
    int stdout_fd_ = -1;
    int stderr_fd_ = -1;

    // The thread that starts the child also waits for it: the kernel sends the child its
    // parent-death signal when the starting thread ends, so that thread lives exactly as long
    // as the child.
    std::thread reaper_;
    mutable std::mutex state_mutex_;
    std::condition_variable exited_changed_;
    pid_t pid_ = -1;
    bool exited_ = true;
    int exit_code_ = 0;
    bool crashed_ = false;
};

}  // namespace qv
