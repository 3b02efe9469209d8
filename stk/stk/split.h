#pragma once
// Cutting text at a separator character, segment by segment or into a vector.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace stk {

// A segment of text handed to a split callback. `data` points into the text being split and is
// not terminated. A callback that points `data` at memory of its own, allocated with new[],
// and sets `owned` hands that memory over: the split releases it after the callback returns.
template <typename T>
struct array {
    T* data = nullptr;
    std::size_t size = 0;
    bool owned = false;
};

using split_callback = std::function<void(array<const char>&)>;

// Calls `callback` once per segment between separators, then once for the rest after the last
// separator taken (even when it is empty). An empty text makes no call. `max_splits` of 1 or
// more stops after that many separators; below 1 there is no limit.
void split(const char* data, std::size_t length, char separator, const split_callback& callback, int max_splits = 0);
void split(const std::string& text, char separator, const split_callback& callback, int max_splits = 0);

// The segments of `split` as strings; an empty text gives one empty string.
std::vector<std::string> split_to_vector(const std::string& text, char separator, int max_splits = 0);

}  // namespace stk
