#pragma once
// A text with "%%name%%" placeholders, parsed once into the text without its markers and names
// plus the byte offset where each placeholder stood. Copies of the parsed prototype are then
// filled with typed values: pure insertion at known offsets, the text is never searched again and
// inserted values are never scanned for markers.
#include <stk/text.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class text_template {
public:
    // After parse: the text without markers and names; filling inserts values into it.
    std::string text;
    // Placeholder name -> byte offset into `text`. Entries of one name keep their text order.
    std::multimap<std::string, std::uint64_t, std::less<>> positions;

    text_template() = default;
    explicit text_template(std::string raw) : text(std::move(raw)) {}

    // The fill constructor: a copy of `prototype` filled with the (name, value) pairs.
    template <typename Name, typename Value, typename... Rest>
    text_template(const text_template& prototype, Name&& name, Value&& value, Rest&&... rest)
        : text_template(prototype) {
        fill(std::forward<Name>(name), std::forward<Value>(value), std::forward<Rest>(rest)...);
    }

    // Removes every "%%name%%" from `text` and records where it stood. An unpaired last "%%" is
    // removed and records nothing; a single "%" is ordinary text.
    void parse();

    // Fills (name, value) pairs, first to last. A value is any type `append` takes (integers,
    // float, double, bool, C string, byte string). Every placeholder of the name receives the
    // value; the name's entries are then spent, so filling it again changes nothing. A name
    // without placeholders changes nothing. Of two placeholders at one offset, the one filled
    // later ends up in front.
    template <typename... Pairs>
    text_template& fill(Pairs&&... pairs) {
        static_assert(sizeof...(Pairs) % 2 == 0, "fill takes (name, value) pairs");
        std::vector<insertion> insertions;
        collect(insertions, std::forward<Pairs>(pairs)...);
        insert_all(std::move(insertions));
        return *this;
    }

private:
    struct insertion {
        std::uint64_t position;
        std::size_t order;  // fill order, for placeholders that share an offset
        std::string value;
    };

    void collect(std::vector<insertion>&) {}

    template <typename Value, typename... Rest>
    void collect(std::vector<insertion>& insertions, std::string_view name, const Value& value, Rest&&... rest) {
        std::string formatted;
        append(formatted, value);
        take_entries(insertions, name, std::move(formatted));
        collect(insertions, std::forward<Rest>(rest)...);
    }

    // Moves the entries of `name` out of `positions` into insertions of `value`.
    void take_entries(std::vector<insertion>& insertions, std::string_view name, std::string value);
    // Inserts all values in one pass and moves the remaining entries behind them.
    void insert_all(std::vector<insertion> insertions);
};
