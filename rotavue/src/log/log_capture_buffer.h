#pragma once
// The buffer that collects everything the program prints, for the "Application Log" window.
// Writers on any thread append; the GUI thread takes the collected text and empties the buffer
// in one locked step, so no write is lost or shown twice. It is also a std::streambuf without a
// put area, so std::cout and std::cerr can write into it directly (every write takes the lock).
#include <cstddef>
#include <mutex>
#include <streambuf>
#include <string>

class log_capture_buffer : public std::streambuf {
public:
    // Past `limit` bytes not yet taken, the oldest lines are let go.
    static constexpr std::size_t default_limit = std::size_t(1) << 20;
    explicit log_capture_buffer(std::size_t limit = default_limit) : limit(limit) {}
    log_capture_buffer(const log_capture_buffer&) = delete;
    log_capture_buffer& operator=(const log_capture_buffer&) = delete;

    void append(const char* data, std::size_t size);
    // Adds `data` to `held`, a line begun before, and appends the whole lines `held` then starts
    // with; the rest of its last line stays in `held`, for the next call.
    void append_whole_lines(std::string& held, const char* data, std::size_t size);
    // The text collected so far; the buffer is empty afterwards.
    std::string take();
    bool empty() const;

    // Every byte appended is also written here (a file descriptor, -1 for none): lets a terminal or
    // a test runner see the output that the log window shows.
    void set_echo_descriptor(int fd);

protected:
    // Stream writes are gathered per thread into whole lines, so a line written in parts
    // (text, then std::endl; std::cerr even flushes between them) is not torn by another
    // thread's output. Text after a thread's last line end waits for its next one.
    int_type overflow(int_type ch) override;
    std::streamsize xsputn(const char* data, std::streamsize count) override;

private:
    void gather(const char* data, std::size_t size);

    mutable std::mutex mutex;
    std::string text;
    int echo_fd = -1;
    const std::size_t limit;
};
