#pragma once
// A non-owning view of elements: a pointer to the first and a count. The elements must stay
// alive and unchanged while the view is used.
#include <cstdint>

namespace stk {

template <typename T>
struct view {
    T* data = nullptr;
    std::uint64_t length = 0;

    std::uint64_t size() const { return length; }
    T* begin() const { return data; }
    T* end() const { return data + length; }
};

}  // namespace stk
