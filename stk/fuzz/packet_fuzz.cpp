// Reads arbitrary bytes as a packet: never a crash or a read past the input, and what was read
// writes back to a form that reads to the same lists.
#include <stk/packet.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    stk::packet read;
    read.deserialize(std::string_view(reinterpret_cast<const char*>(data), size));

    for (const bool singles : {false, true}) {
        const std::string written = read.serialize(singles);
        stk::packet again;
        if (!again.deserialize(written) || again.serialize(singles) != written)
            std::abort();
    }
    static_cast<void>(read.describe(true, false));
    static_cast<void>(read.count_elements());
    return 0;
}
