#include <log/output_capture.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

void close_descriptor(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

bool make_pipe(int& read_end, int& write_end) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    read_end = fds[0];
    write_end = fds[1];
    return true;
}

// Puts `saved` back on `target`; with nothing saved (the descriptor was closed at start) the
// target gets /dev/null, so the pipe's write end is released either way.
void restore_descriptor(int saved, int target) {
    if (saved >= 0) {
        while (::dup2(saved, target) < 0 && errno == EINTR) {
        }
        return;
    }
    const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null_fd >= 0) {
        ::dup2(null_fd, target);
        ::close(null_fd);
    }
}

}  // namespace

output_capture::output_capture(log_capture_buffer& sink_buffer, bool echo) : sink(sink_buffer) {
    // What stdio holds so far belongs to the real descriptors.
    std::fflush(stdout);
    std::fflush(stderr);

    int pipe_write = -1;
    if (!make_pipe(pipe_read, pipe_write))
        return;
    if (!make_pipe(wake_read, wake_write)) {
        close_descriptor(pipe_read);
        close_descriptor(pipe_write);
        return;
    }
    ::fcntl(pipe_read, F_SETFL, ::fcntl(pipe_read, F_GETFL) | O_NONBLOCK);
    saved_out = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    saved_err = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (::dup2(pipe_write, STDOUT_FILENO) < 0 || ::dup2(pipe_write, STDERR_FILENO) < 0) {
        restore_descriptor(saved_out, STDOUT_FILENO);
        restore_descriptor(saved_err, STDERR_FILENO);
        close_descriptor(saved_out);
        close_descriptor(saved_err);
        close_descriptor(pipe_write);
        close_descriptor(pipe_read);
        close_descriptor(wake_read);
        close_descriptor(wake_write);
        return;
    }
    close_descriptor(pipe_write);
    // stdout on a pipe would be fully buffered: a line printed by a library would wait for
    // kilobytes of others before the log saw it.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (echo)
        sink.set_echo_descriptor(saved_out);
    capturing = true;
    reader = std::thread([this] { read_loop(); });
}

output_capture::~output_capture() {
    if (!capturing)
        return;
    std::fflush(stdout);
    std::fflush(stderr);
    restore_descriptor(saved_out, STDOUT_FILENO);
    restore_descriptor(saved_err, STDERR_FILENO);
    // A child that inherited the descriptors (a browser opened for the help page) may keep the
    // pipe's write end open: the reader is told to stop instead of waiting for the pipe's end.
    const char stop = 's';
    while (::write(wake_write, &stop, 1) < 0 && errno == EINTR) {
    }
    reader.join();
    sink.set_echo_descriptor(-1);
    close_descriptor(pipe_read);
    close_descriptor(wake_read);
    close_descriptor(wake_write);
    close_descriptor(saved_out);
    close_descriptor(saved_err);
}

void output_capture::flush() {
    if (!capturing)
        return;
    std::fflush(stdout);
    std::fflush(stderr);
    const std::lock_guard<std::mutex> lock(read_mutex);
    drain_available(true);
}

void output_capture::drain_available(bool everything) {
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(pipe_read, chunk, sizeof chunk);
        if (n > 0) {
            sink.append_whole_lines(partial_line, chunk, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;  // empty (EAGAIN), ended, or failed
    }
    if (everything && !partial_line.empty()) {
        sink.append(partial_line.data(), partial_line.size());
        partial_line.clear();
    }
}

void output_capture::read_loop() {
    for (;;) {
        pollfd fds[2] = {{pipe_read, POLLIN, 0}, {wake_read, POLLIN, 0}};
        const int ready = ::poll(fds, 2, -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        {
            const std::lock_guard<std::mutex> lock(read_mutex);
            drain_available(false);
        }
        if (fds[1].revents != 0)
            break;
        // The write ends are all gone: nothing more can arrive.
        if ((fds[0].revents & (POLLHUP | POLLERR)) != 0 && (fds[0].revents & POLLIN) == 0)
            break;
    }
    const std::lock_guard<std::mutex> lock(read_mutex);
    drain_available(true);
}
