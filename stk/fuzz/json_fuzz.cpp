// Fuzzes the JSON reader with any bytes, and checks that what it accepts survives a write and
// read: the written text reads back to a value that writes the same text, and to the very same
// value when no double is involved (doubles are written with the six decimals of "%f").
#include <stk/json.h>
#include <stk/json_reader.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool holds_double(const stk::json::value& v) {
    using stk::json::kind;
    if (v.is(kind::real))
        return true;
    if (v.is(kind::array)) {
        for (const stk::json::value& e : v.elements())
            if (holds_double(e))
                return true;
    } else if (v.is(kind::object)) {
        for (const stk::json::member& m : v.members())
            if (holds_double(m.second))
                return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const stk::json::value v = stk::json::interpret(text);

    // The lower-level reader on a buffer with nothing behind it, from every few positions
    // (the sanitizers watch the bounds).
    std::vector<char> buffer(text.begin(), text.end());
    const stk::view<char> view{buffer.data(), buffer.size()};
    for (std::uint64_t start = 0; start < size; start += 1 + size / 16) {
        std::uint64_t position = start;
        (void)stk::json::interpret_value(view, position);
    }

    for (bool pretty : {true, false}) {
        const std::string once = v.to_json(pretty, 0, "%f");
        const stk::json::value again = stk::json::interpret(once);
        if (again.to_json(pretty, 0, "%f") != once)
            std::abort();
        if (!holds_double(v) && again != v)
            std::abort();
    }
    return 0;
}
