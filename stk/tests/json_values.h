#pragma once
// Short forms for building expected JSON values in tests.
#include <stk/json.h>

#include <initializer_list>

namespace test_json {

inline stk::json::value obj(std::initializer_list<stk::json::member> members) {
    stk::json::value v(stk::json::kind::object);
    v.members().assign(members.begin(), members.end());
    return v;
}

inline stk::json::value arr(std::initializer_list<stk::json::value> elements) {
    stk::json::value v(stk::json::kind::array);
    v.elements().assign(elements.begin(), elements.end());
    return v;
}

}  // namespace test_json
