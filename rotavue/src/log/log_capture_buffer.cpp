#include <log/log_capture_buffer.h>

#include <cerrno>
#include <string_view>
#include <unistd.h>

namespace {

// Past `limit` bytes the oldest text goes, down to half the limit, so a writer that goes on while
// nobody takes the text (the user reads in the log window) moves the kept text now and then, not
// at every line. The kept text starts at a line's start when one begins in it.
void keep_newest(std::string& text, std::size_t limit) {
    if (text.size() <= limit)
        return;
    std::size_t cut = text.size() - limit / 2;
    const std::size_t line_end = text.find('\n', cut - 1);
    if (line_end != std::string::npos && line_end + 1 < text.size())
        cut = line_end + 1;
    text.erase(0, cut);
}

}  // namespace

void log_capture_buffer::append(const char* data, std::size_t size) {
    if (size == 0)
        return;
    const std::lock_guard<std::mutex> lock(mutex);
    text.append(data, size);
    keep_newest(text, limit);
    if (echo_fd < 0)
        return;
    // Echo is a courtesy: a full or closed descriptor loses the copy, never the log.
    std::size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(echo_fd, data + written, size - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
}

std::string log_capture_buffer::take() {
    const std::lock_guard<std::mutex> lock(mutex);
    std::string taken;
    taken.swap(text);
    return taken;
}

bool log_capture_buffer::empty() const {
    const std::lock_guard<std::mutex> lock(mutex);
    return text.empty();
}

void log_capture_buffer::set_echo_descriptor(int fd) {
    const std::lock_guard<std::mutex> lock(mutex);
    echo_fd = fd;
}

namespace {

// The line this thread is writing through a stream, and the buffer it goes to.
struct pending_line {
    const log_capture_buffer* owner = nullptr;
    std::string text;
};
thread_local pending_line pending;

}  // namespace

void log_capture_buffer::append_whole_lines(std::string& held, const char* data, std::size_t size) {
    // `held` ends inside a line: only the new bytes can end one, so a long line written in many
    // parts is not searched again at each.
    const std::size_t end = std::string_view(data, size).rfind('\n');
    if (end == std::string_view::npos) {
        held.append(data, size);
        return;
    }
    held.append(data, end + 1);
    append(held.data(), held.size());
    held.assign(data + end + 1, size - end - 1);
}

void log_capture_buffer::gather(const char* data, std::size_t size) {
    if (pending.owner != this) {
        if (pending.owner == nullptr || pending.text.empty()) {
            pending.owner = this;
            pending.text.clear();
        } else {
            // Another buffer's partial line: it stays with that buffer's next sync.
            append(data, size);
            return;
        }
    }
    append_whole_lines(pending.text, data, size);
}

log_capture_buffer::int_type log_capture_buffer::overflow(int_type ch) {
    if (traits_type::eq_int_type(ch, traits_type::eof()))
        return traits_type::not_eof(ch);
    const char c = traits_type::to_char_type(ch);
    gather(&c, 1);
    return ch;
}

std::streamsize log_capture_buffer::xsputn(const char* data, std::streamsize count) {
    if (count <= 0)
        return 0;
    gather(data, static_cast<std::size_t>(count));
    return count;
}
