#pragma once
// Process-wide, mutex-guarded key-value stores: override points that any part of the
// program can consult without the value being passed through every call.
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace stk {

template <typename K, typename V, typename Map = std::map<K, V>>
struct global_storage {
    static Map& data() {
        static Map d;
        return d;
    }
    static std::mutex& lock() {
        static std::mutex d;
        return d;
    }
    // The stored value, or `fallback` when the key is absent. Never inserts.
    static V get(const K& key, V fallback) {
        std::lock_guard<std::mutex> guard(lock());
        const Map& map = data();
        const auto it = map.find(key);
        if (it == map.end())
            return fallback;
        return it->second;
    }
    static void set(const K& key, V value) {
        std::lock_guard<std::mutex> guard(lock());
        data()[key] = std::move(value);
    }
    static void erase(const K& key) {
        std::lock_guard<std::mutex> guard(lock());
        data().erase(key);
    }
};

using global_int = global_storage<std::string, int>;
using global_string = global_storage<std::string, std::string>;

}  // namespace stk
