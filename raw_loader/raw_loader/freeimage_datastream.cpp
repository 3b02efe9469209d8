/*
 * Adapts a FreeImage I/O handle to LibRaw's stream interface. Reads, seeks and tells go straight
 * to the FreeImage callbacks. The constructor measures once how many bytes lie from the current
 * position to the end, and size() and eof() report that without measuring again.
 */
#include <raw_loader/freeimage_datastream.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace raw_loader {

LibRaw_freeimage_datastream::LibRaw_freeimage_datastream(FreeImageIO* io, fi_handle handle)
    : io_(io), handle_(handle) {
    if (!valid())
        return;
    // The handle is measured by seeking to the end and back, so it is left where it was. For
    // example, start 100 and end 1100 give size 1000, while end_ keeps the absolute 1100 that
    // eof() compares tell() against.
    const long start = io_->tell_proc(handle_);
    io_->seek_proc(handle_, 0, SEEK_END);
    end_ = io_->tell_proc(handle_);
    size_ = end_ - start;
    io_->seek_proc(handle_, start, SEEK_SET);
}

int LibRaw_freeimage_datastream::valid() {
    return io_ && handle_;
}

int LibRaw_freeimage_datastream::read(void* buffer, size_t size, size_t count) {
    return static_cast<int>(
        io_->read_proc(buffer, static_cast<unsigned>(size), static_cast<unsigned>(count), handle_));
}

int LibRaw_freeimage_datastream::seek(INT64 offset, int origin) {
    return io_->seek_proc(handle_, static_cast<long>(offset), origin);
}

INT64 LibRaw_freeimage_datastream::tell() {
    return io_->tell_proc(handle_);
}

INT64 LibRaw_freeimage_datastream::size() {
    return size_;
}

int LibRaw_freeimage_datastream::get_char() {
    unsigned char c = 0;
    // A short read, at the end or on failure, gives -1 as getc gives EOF.
    if (io_->read_proc(&c, 1, 1, handle_) != 1)
        return -1;
    return c;
}

// Like fgets: at most length - 1 bytes, so the text always ends in a NUL that LibRaw can rely on.
char* LibRaw_freeimage_datastream::gets(char* buffer, int length) {
    if (length <= 0)
        return nullptr;
    std::memset(buffer, 0, static_cast<size_t>(length));
    int stored = 0;
    while (stored < length - 1) {
        char c = 0;
        if (io_->read_proc(&c, 1, 1, handle_) != 1)
            break;
        buffer[stored++] = c;
        if (c == '\n')
            break;
    }
    // Null comes back only when not a byte was read, so a last line without a newline is still
    // returned.
    return stored > 0 ? buffer : nullptr;
}

// Collects one word (up to a blank, tab, newline or NUL byte) and scans it.
int LibRaw_freeimage_datastream::scanf_one(const char* format, void* value) {
    std::string text;
    while (static_cast<int>(text.size()) < max_number_text) {
        char c = 0;
        if (io_->read_proc(&c, 1, 1, handle_) != 1) {
            if (text.empty())
                return 0;
            break;
        }
        // A NUL ends the word and is not kept. A blank, tab or newline is kept and sscanf skips
        // it. At most max_number_text bytes are taken per call.
        if (c == '\0')
            break;
        text += c;
        if (c == ' ' || c == '\t' || c == '\n')
            break;
    }
    // The result is sscanf's count of converted values, and 0 when the stream had ended before the
    // first byte.
    return std::sscanf(text.c_str(), format, value);
}

int LibRaw_freeimage_datastream::eof() {
    // Compares the absolute position with the end measured by the constructor.
    return io_->tell_proc(handle_) >= end_;
}

void* LibRaw_freeimage_datastream::make_jas_stream() {
    return nullptr;
}

}  // namespace raw_loader
