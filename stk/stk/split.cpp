/*
 * Cuts text into segments at a separator and hands each one to a callback. deliver wraps every
 * segment as a borrowed view, and afterwards frees the memory if the callback swapped in memory it
 * marked as owned. split_to_vector collects the segments as strings.
 */
#include <stk/split.h>

namespace stk {

namespace {

void deliver(const char* data, std::size_t length, const split_callback& callback) {
    array<const char> segment{data, length, false};
    callback(segment);
    if (segment.owned)
        delete[] segment.data;
}

}  // namespace

void split(const char* data, std::size_t length, char separator, const split_callback& callback, int max_splits) {
    if (length == 0)
        return;
    std::size_t start = 0;
    int splits = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (data[i] != separator)
            continue;
        // Example: "a;;b" split at ';' delivers "a", "", "b"; with max_splits 1, "a;b;c" delivers
        // "a" and "b;c".
        deliver(data + start, i - start, callback);
        start = i + 1;
        if (max_splits > 0 && ++splits == max_splits)
            break;
    }
    deliver(data + start, length - start, callback);
}

void split(const std::string& text, char separator, const split_callback& callback, int max_splits) {
    split(text.data(), text.size(), separator, callback, max_splits);
}

std::vector<std::string> split_to_vector(const std::string& text, char separator, int max_splits) {
    // split makes no call on empty text, so the single empty string is added here.
    if (text.empty())
        return {std::string()};
    std::vector<std::string> segments;
    split(
        text, separator, [&segments](array<const char>& segment) { segments.emplace_back(segment.data, segment.size); },
        max_splits);
    return segments;
}

}  // namespace stk
