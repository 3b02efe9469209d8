#pragma once
// A JSON value: a tagged union of null, integer, double, object, boolean, string and array that
// owns everything nested in it, and its writer. Objects keep their members in insertion order,
// duplicate keys included. Strings and keys are byte strings (UTF-8 passes through unchanged).
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace stk::json {

// The type codes, in the order files and readers rely on.
enum class kind : std::uint8_t { null = 0, integer = 1, real = 2, object = 3, boolean = 4, string = 5, array = 6 };

class value;
using member = std::pair<std::string, value>;
using members = std::vector<member>;
using elements = std::vector<value>;

class value {
public:
    value() = default;  // null
    // An empty value of the given kind: 0, 0.0, false, "", or an empty object or array.
    explicit value(kind k);

    template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    value(T integer) : data_(std::in_place_index<1>, static_cast<std::int64_t>(integer)) {}
    template <typename T, std::enable_if_t<std::is_floating_point_v<T>, int> = 0>
    value(T number) : data_(std::in_place_index<2>, static_cast<double>(number)) {}
    template <typename T, std::enable_if_t<std::is_same_v<T, bool>, int> = 0>
    value(T flag) : data_(std::in_place_index<4>, flag) {}
    value(std::string text) : data_(std::in_place_index<5>, std::move(text)) {}
    value(const char* text) : data_(std::in_place_index<5>, text ? text : "") {}

    kind type() const { return static_cast<kind>(data_.index()); }
    bool is(kind k) const { return type() == k; }

    // Payload access; asking for another kind than the value holds is a caller error.
    std::int64_t as_integer() const;
    double as_double() const;
    bool as_boolean() const;
    const std::string& as_string() const;
    const json::members& members() const;
    json::members& members();
    const json::elements& elements() const;
    json::elements& elements();

    // The first member with this key, or nullptr (also when this is not an object).
    const value* find(const std::string& key) const;

    // Appends a copy as the last element; this value must be an array.
    void push_back(const value& element);
    void push_back(value&& element);

    // JSON text. `indent` is the nesting level this value stands at; `number_format` is the printf
    // format of this value when it is a double itself: every double inside an array or object
    // is written with "%f" (six decimals, the system's files), whatever the format. Numbers
    // never follow the locale.
    std::string to_json(bool pretty = true, int indent = 0, const char* number_format = "%f") const;

    friend bool operator==(const value& a, const value& b);
    friend bool operator!=(const value& a, const value& b) { return !(a == b); }

private:
    // Alternatives in type-code order, so the index is the code.
    std::variant<std::monostate, std::int64_t, double, json::members, bool, std::string, json::elements> data_;
};

}  // namespace stk::json
