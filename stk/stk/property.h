#pragma once
// Keywords: process-wide objects that store the values they were last called with and
// hand out lists pointing at themselves, so configuration can be written inline, e.g.
//     layout.add(label, margin_top(4), size(15, 15));
// A keyword is identified by its id, unique in the process.
#include <atomic>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

namespace stk {

struct property;

// A keyword list; it points at the keyword objects and owns none of them.
using property_vector = std::vector<property*>;

struct property {
    // Every construction, copies included, takes the next id.
    property();
    property(const property&);
    // Assignment keeps this object's own id.
    property& operator=(const property&) { return *this; }
    ~property() = default;

    // Appends this keyword to the end of `list`: `hide, margin_top(4)` lists margin_top, then hide.
    property_vector operator,(property_vector list);

    std::int32_t id;

    // The next id to hand out.
    static std::atomic<std::int32_t> type_counter;
};

// True when `a` points at the keyword `b` (same id).
bool operator==(const property* a, const property& b);

// A keyword with N values of type T; calling it stores the values and yields a one-keyword list.
template <typename T, int N = 1>
struct property_type : property {
    static_assert(N > 1, "the one-value form is specialised below");

    template <typename... Args>
    property_vector operator()(Args&&... args) {
        static_assert(sizeof...(Args) == N, "a keyword takes exactly as many values as it holds");
        values.clear();
        (values.push_back(T(std::forward<Args>(args))), ...);
        return {this};
    }

    std::vector<T> values = std::vector<T>(N);
};

template <typename T>
struct property_type<T, 1> : property {
    property_vector operator()(T new_value) {
        value = std::move(new_value);
        return {this};
    }

    T value{};
};

// A keyword without value: it acts by being present in a list.
template <>
struct property_type<void, 1> : property {
    property_vector operator()() { return {this}; }
};

inline property_vector _convert_to_property_vector(property_type<void, 1>& keyword) { return {&keyword}; }
inline property_vector _convert_to_property_vector(property_vector list) { return list; }

// True for what may stand where a keyword list is expected.
template <typename T>
inline constexpr bool is_property_list_v =
    std::is_same_v<std::decay_t<T>, property_vector> || std::is_same_v<std::decay_t<T>, property_type<void, 1>>;

// Joins lists and value-less keywords, in argument order; duplicates stay.
inline property_vector make_property_vector() { return {}; }

template <typename First, typename... Rest>
property_vector make_property_vector(First&& first, Rest&&... rest) {
    static_assert(is_property_list_v<First> && (is_property_list_v<Rest> && ...),
                  "make_property_vector takes keyword lists and value-less keywords");
    property_vector joined = _convert_to_property_vector(std::forward<First>(first));
    (
        [&joined](property_vector more) { joined.insert(joined.end(), more.begin(), more.end()); }(
            _convert_to_property_vector(std::forward<Rest>(rest))),
        ...);
    return joined;
}

}  // namespace stk
