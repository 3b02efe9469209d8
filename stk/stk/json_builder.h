#pragma once
// Filling an object value from plain values: make_json_object(object, key, value, key, value, ...)
// appends one member per pair, in argument order; with one pair it is the single member append.
// Values convert as stk::json::value's constructors do: integers -> integer, bool -> boolean,
// float and double -> double (a float is widened), texts -> string, a value -> a deep copy
// (a temporary is moved in). Keys are not looked at: a key given twice gives two members.
#include <stk/json.h>

#include <string>
#include <utility>

namespace stk::json {

template <typename Key, typename Value>
void make_json_object(value& object, Key&& key, Value&& member_value) {
    object.members().emplace_back(std::string(std::forward<Key>(key)), value(std::forward<Value>(member_value)));
}

template <typename Key, typename Value, typename... Rest>
void make_json_object(value& object, Key&& key, Value&& member_value, Rest&&... rest) {
    static_assert(sizeof...(Rest) % 2 == 0, "make_json_object takes key/value pairs");
    make_json_object(object, std::forward<Key>(key), std::forward<Value>(member_value));
    make_json_object(object, std::forward<Rest>(rest)...);
}

}  // namespace stk::json
