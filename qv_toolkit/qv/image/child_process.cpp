/*
 * Runs a helper program with its standard input on a socket pair and its output and error on
 * pipes, all created close-on-exec. start builds argv and the environment, then starts a thread
 * that forks and execs the child and stays as its reaper, handing the pid back through a promise;
 * one more pipe carries a failed exec's errno back to start. The fields pid_, exited_, exit_code_
 * and crashed_ are shared with that thread under state_mutex_, and exited_changed_ wakes
 * kill_and_wait and wait_for_exit once reap has collected the child.
 */
#include <qv/image/child_process.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <system_error>
#include <linux/close_range.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qv {

namespace {

// Leaves fd at -1, so calling it again on the same field, as the destructor and start do after
// earlier closes, does nothing.
void close_fd(int& fd) noexcept {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Both ends of a pipe (or socket pair), closed when the start goes wrong half-way.
struct fd_pair {
    int fds[2] = {-1, -1};
    // Closes whatever end is still held when start returns early; the ends start keeps are moved
    // out with take, and the ends handed to the child are closed by start itself.
    ~fd_pair() {
        close_fd(fds[0]);
        close_fd(fds[1]);
    }
    // Hands one end over and forgets it, so the destructor will not close it.
    int take(int index) {
        const int fd = fds[index];
        fds[index] = -1;
        return fd;
    }
};

// Rounded up, so 0.3 ms left gives 1 and not 0, which poll would take as return at once; an
// expired deadline gives 0, and a far one is capped at 2^30 ms to fit an int.
int remaining_ms(child_process::clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - child_process::clock::now());
    return left.count() <= 0 ? 0 : static_cast<int>(std::min<long long>(left.count(), 1 << 30));
}

// Runs in the forked child: only async-signal-safe calls until exec.
[[noreturn]] void exec_child(const char* program, char* const* argv, char* const* envp, pid_t parent, int in,
                             int out, int err, int exec_error) {
    // Die with the thread that started us (it lives as long as we do), so with this process.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
        ::_exit(127);  // the parent died before the line above took effect

    // Moves the three given descriptors onto 0, 1 and 2; all were made close-on-exec, and the copy
    // dup2 makes has no such flag.
    const int wanted[3] = {in, out, err};
    for (int target = 0; target < 3; ++target) {
        if (wanted[target] == target)
            ::fcntl(target, F_SETFD, 0);  // dup2 onto itself would keep close-on-exec
        else
            ::dup2(wanted[target], target);
    }
    // The child inherits the forking thread's blocked signals, and an ignored SIGPIPE would stay
    // ignored across exec; both are set back so the program starts with default handling.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &default_action, nullptr);
    // Nothing else of ours reaches the child (the error pipe still works until exec).
    ::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC);

    ::execve(program, argv, envp);
    // errno is saved before write can change it; start reads these bytes from the error pipe to
    // report why the exec failed.
    const int why = errno;
    ssize_t ignored = ::write(exec_error, &why, sizeof why);
    static_cast<void>(ignored);
    ::_exit(127);
}

}  // namespace

// The reaper must be joined, which kill_and_wait does, before reaper_ is destroyed, as destroying
// a joinable std::thread ends the process.
child_process::~child_process() {
    kill_and_wait();
    close_pipes();
}

void child_process::close_pipes() noexcept {
    close_fd(stdin_fd_);
    close_fd(stdout_fd_);
    close_fd(stderr_fd_);
}

bool child_process::start(const std::string& program, const std::vector<std::string>& arguments,
                          std::string& error, const std::vector<std::string>& environment) {
    // One child at a time: the previous one is killed, its reaper joined and its pipes closed
    // before new ones are made.
    kill_and_wait();
    close_pipes();

    fd_pair in, out, err, exec_error;
    // Standard input is a socket pair rather than a pipe so write_all can use send with
    // MSG_NOSIGNAL; the child's three ends are copied to 0, 1 and 2 by exec_child.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in.fds) != 0 || ::pipe2(out.fds, O_CLOEXEC) != 0 ||
        ::pipe2(err.fds, O_CLOEXEC) != 0 || ::pipe2(exec_error.fds, O_CLOEXEC) != 0) {
        error = std::string("can't create pipes: ") + std::strerror(errno);
        return false;
    }

    // Everything the child needs is made before the fork.
    std::vector<std::string> argv_text;
    argv_text.push_back(program);
    argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
    // Pointers into argv_text and envp_text, which live until start returns; the fork happens
    // while start is blocked below, and the child works on its own copy of this memory.
    std::vector<char*> argv;
    for (std::string& text : argv_text)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    std::vector<std::string> envp_text = environment;
    std::vector<char*> envp;
    for (std::string& text : envp_text)
        envp.push_back(text.data());
    envp.push_back(nullptr);
    // An empty list gives the child this process's own environment.
    char* const* child_environment = environment.empty() ? environ : envp.data();

    const pid_t parent = ::getpid();
    std::promise<std::pair<pid_t, int>> forked;
    std::future<std::pair<pid_t, int>> forked_result = forked.get_future();
    {
        // exited_ goes false before the thread starts, so any wait from here on waits for the new
        // child.
        std::lock_guard<std::mutex> lock(state_mutex_);
        exited_ = false;
        exit_code_ = 0;
        crashed_ = false;
        pid_ = -1;
    }
    try {
        // The lambda captures start's locals by reference; that holds because start blocks on
        // forked_result until fork has returned. The thread then stays in reap until the child
        // ends.
        reaper_ = std::thread([&, parent, forked = std::move(forked)]() mutable {
            const pid_t child = ::fork();
            if (child == 0)
                exec_child(program.c_str(), argv.data(), child_environment, parent, in.fds[0], out.fds[1],
                           err.fds[1], exec_error.fds[1]);
            // errno is read here because it belongs to this thread, where fork ran.
            forked.set_value({child, child < 0 ? errno : 0});
            if (child > 0)
                reap(child);
        });
    } catch (const std::system_error& failure) {
        // No thread, so no child: nothing is running, and nobody may wait for one to end.
        std::lock_guard<std::mutex> lock(state_mutex_);
        exited_ = true;
        error = std::string("can't create a thread: ") + failure.what();
        return false;
    }
    const auto [child, fork_errno] = forked_result.get();
    // On a failed fork the thread returns right after set_value, so this join does not block.
    if (child < 0) {
        reaper_.join();
        std::lock_guard<std::mutex> lock(state_mutex_);
        exited_ = true;
        error = std::string("can't fork: ") + std::strerror(fork_errno);
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(state_mutex_);
        pid_ = child;
    }
    // The parent drops the child's ends: then the child's exit ends stdout and stderr with EOF,
    // and the read below sees EOF on a successful exec instead of blocking for ever.
    close_fd(in.fds[0]);
    close_fd(out.fds[1]);
    close_fd(err.fds[1]);
    close_fd(exec_error.fds[1]);

    // The error pipe closes on a successful exec; otherwise it carries the exec's errno.
    int exec_errno = 0;
    ssize_t got = 0;
    do
        got = ::read(exec_error.fds[0], &exec_errno, sizeof exec_errno);
    while (got < 0 && errno == EINTR);
    // Bytes mean execve failed and the child is already leaving with code 127; kill_and_wait
    // collects it and joins the reaper. Zero bytes mean the exec closed the pipe.
    if (got > 0) {
        kill_and_wait();
        error = "can't run " + program + ": " + std::strerror(exec_errno);
        return false;
    }

    // The kept ends are taken out of their fd_pairs so the destructors leave them open.
    stdin_fd_ = in.take(1);
    stdout_fd_ = out.take(0);
    stderr_fd_ = err.take(0);
    // Non-blocking output, so read_some's read after poll never blocks; standard input is written
    // with MSG_DONTWAIT instead.
    for (int fd : {stdout_fd_, stderr_fd_})
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return true;
}

// Waits for the child without reaping it first, so its pid can't be reused while kill_and_wait
// may still signal it: the state changes and the reaping happen under the same lock.
void child_process::reap(pid_t child) {
    siginfo_t info{};
    // WNOWAIT leaves the child a zombie that still holds its pid; this wait runs without the lock
    // so running and kill_and_wait are not held up meanwhile.
    while (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    std::lock_guard<std::mutex> lock(state_mutex_);
    // Reaped only now, under the lock and together with exited_ = true, so kill_and_wait never
    // signals a pid that is already free.
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    // si_status is the exit code for CLD_EXITED and the signal number otherwise, e.g. 9 with
    // crashed_ true after kill_and_wait's SIGKILL.
    crashed_ = info.si_code != CLD_EXITED;
    exit_code_ = info.si_status;
    exited_ = true;
    exited_changed_.notify_all();
}

bool child_process::running() const {
    std::lock_guard<std::mutex> lock(state_mutex_);
    // False before the first start, after a failed start, and between the fork and the pid being
    // stored (pid_ still -1).
    return pid_ > 0 && !exited_;
}

pid_t child_process::pid() const {
    std::lock_guard<std::mutex> lock(state_mutex_);
    return pid_;
}

int child_process::exit_code() const {
    std::lock_guard<std::mutex> lock(state_mutex_);
    return exit_code_;
}

bool child_process::crashed() const {
    std::lock_guard<std::mutex> lock(state_mutex_);
    return crashed_;
}

child_process::write_result child_process::write_all(const std::string& bytes, clock::time_point deadline) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        // stdin_fd_ is -1 before a successful start; nothing can be sent then.
        if (stdin_fd_ < 0)
            return write_result::closed;
        const ssize_t sent =
            ::send(stdin_fd_, bytes.data() + written, bytes.size() - written, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            written += static_cast<std::size_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return write_result::closed;  // nobody holds the other end: the child is gone or going
        // A full socket buffer: wait for room until the deadline; if poll returns for room, a
        // hang-up or a signal, the loop tries send again, which then reports the real state.
        pollfd ready{stdin_fd_, POLLOUT, 0};
        if (::poll(&ready, 1, remaining_ms(deadline)) == 0)
            return write_result::timeout;
    }
    return write_result::written;
}

child_process::wait_result child_process::read_some(std::string& out, std::string& err,
                                                    clock::time_point deadline) {
    // poll skips negative descriptors, so a stream that already ended is left out while the other
    // one is still watched.
    for (;;) {
        if (stdout_fd_ < 0 && stderr_fd_ < 0)
            return wait_result::closed;
        pollfd fds[2] = {{stdout_fd_, POLLIN, 0}, {stderr_fd_, POLLIN, 0}};
        const int ready = ::poll(fds, 2, remaining_ms(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        // A poll error other than EINTR is also reported as a timeout.
        if (ready <= 0)
            return wait_result::timeout;

        bool got_data = false;
        int* const fd_of[2] = {&stdout_fd_, &stderr_fd_};
        std::string* const text_of[2] = {&out, &err};
        for (int i = 0; i < 2; ++i) {
            // revents can be set by a hang-up that was not asked for; the read then returns 0 and
            // the stream is closed.
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[65536];
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                text_of[i]->append(buffer, static_cast<std::size_t>(got));
                got_data = true;
            } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                close_fd(*fd_of[i]);  // end of this stream
            }
        }
        // When only stream ends were seen, the loop polls again and returns closed once both are
        // gone.
        if (got_data)
            return wait_result::data;
    }
}

void child_process::kill_and_wait() {
    {
        std::unique_lock<std::mutex> lock(state_mutex_);
        if (pid_ > 0 && !exited_)
            ::kill(pid_, SIGKILL);
        // With no child, or one already reaped, exited_ is true and this returns at once;
        // otherwise reap sets it after the SIGKILL.
        exited_changed_.wait(lock, [this] { return exited_; });
    }
    if (reaper_.joinable())
        reaper_.join();
}

bool child_process::wait_for_exit(std::chrono::milliseconds timeout) {
    {
        std::unique_lock<std::mutex> lock(state_mutex_);
        // On a timeout the child keeps running and the reaper stays unjoined.
        if (!exited_changed_.wait_for(lock, timeout, [this] { return exited_; }))
            return false;
    }
    // Joined so reaper_ can later take a new thread; assigning to a joinable std::thread would end
    // the process.
    if (reaper_.joinable())
        reaper_.join();
    return true;
}

}  // namespace qv
