/*
 * Gives each keyword a unique id from one shared atomic counter and compares keywords by that id.
 */
#include <stk/property.h>

namespace stk {

std::atomic<std::int32_t> property::type_counter{0};

property::property() : id(type_counter++) {}

property::property(const property&) : id(type_counter++) {}

property_vector property::operator,(property_vector list) {
    list.push_back(this);
    return list;
}

bool operator==(const property* a, const property& b) { return a != nullptr && a->id == b.id; }

}  // namespace stk
