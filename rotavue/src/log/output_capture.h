#pragma once
// Captures what the process writes to its standard output and standard error descriptors (C
// stdio, printf of the libraries, child processes that inherit them, std::cout while it writes
// through stdio) into a log_capture_buffer, through a pipe drained by a reader thread. The
// destructor gives both descriptors back and stops the reader; what was written before the
// capture began stays on the real descriptors.
//
//     log_capture_buffer log;
//     {
//         output_capture capture(log);
//         std::printf("captured\n");
//         capture.flush();            // everything written so far is in `log` now
//     }
//     std::printf("real stdout again\n");
#include <log/log_capture_buffer.h>

#include <mutex>
#include <string>
#include <thread>

class output_capture {
public:
    // With `echo` every captured byte is also written to the original standard output.
    explicit output_capture(log_capture_buffer& sink, bool echo = false);
    ~output_capture();
    output_capture(const output_capture&) = delete;
    output_capture& operator=(const output_capture&) = delete;

    // False when the pipe or the descriptors could not be set up; nothing is captured then.
    bool active() const { return capturing; }

    // Flushes C stdio and moves every byte already written to the descriptors into the sink.
    void flush();

    // The descriptor of the original standard output (-1 when it was closed or not captured).
    int original_stdout() const { return saved_out; }

private:
    void read_loop();
    // Moves what the pipe holds now into the sink, whole lines only unless `everything`; call
    // with `read_mutex` held.
    void drain_available(bool everything);

    log_capture_buffer& sink;
    int saved_out = -1;
    int saved_err = -1;
    int pipe_read = -1;
    int wake_read = -1;
    int wake_write = -1;
    bool capturing = false;
    std::mutex read_mutex;
    // A line a read cut in two (a read ends wherever the pipe's content ends), held until its end
    // comes, so that a line of another writer is not put inside it; guarded by read_mutex.
    std::string partial_line;
    std::thread reader;
};
