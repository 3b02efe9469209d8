#include "viewer/text_template.h"

#include <algorithm>

namespace {
constexpr std::string_view marker = "%%";
}

void text_template::parse() {
    std::string parsed;
    parsed.reserve(text.size());
    std::size_t from = 0;
    for (;;) {
        const std::size_t open = text.find(marker, from);
        if (open == std::string::npos) {
            parsed.append(text, from, std::string::npos);
            break;
        }
        parsed.append(text, from, open - from);
        const std::size_t name_start = open + marker.size();
        const std::size_t close = text.find(marker, name_start);
        if (close == std::string::npos) {
            parsed.append(text, name_start, std::string::npos);
            break;
        }
        // A multimap inserts behind the entries of an equal name, which keeps their text order.
        positions.emplace(text.substr(name_start, close - name_start), parsed.size());
        from = close + marker.size();
    }
    text = std::move(parsed);
}

void text_template::take_entries(std::vector<insertion>& insertions, std::string_view name, std::string value) {
    const auto [first, last] = positions.equal_range(name);
    if (first == last)
        return;
    for (auto entry = first; entry != last; ++entry)
        insertions.push_back({entry->second, insertions.size(), value});
    positions.erase(first, last);
}

void text_template::insert_all(std::vector<insertion> insertions) {
    if (insertions.empty())
        return;
    // Filling one value after the other at fixed offsets puts the later of two values at one
    // offset in front; sorting by offset, later first, gives that in a single pass.
    std::sort(insertions.begin(), insertions.end(), [](const insertion& a, const insertion& b) {
        return a.position != b.position ? a.position < b.position : a.order > b.order;
    });

    std::size_t added = 0;
    for (const insertion& each : insertions)
        added += each.value.size();
    std::string filled;
    filled.reserve(text.size() + added);
    std::vector<std::uint64_t> offsets;  // offset of each insertion, ascending
    std::vector<std::uint64_t> inserted_before;  // bytes inserted up to and including it
    offsets.reserve(insertions.size());
    inserted_before.reserve(insertions.size());
    std::uint64_t copied = 0;
    std::uint64_t inserted = 0;
    for (const insertion& each : insertions) {
        filled.append(text, copied, each.position - copied);
        filled += each.value;
        copied = each.position;
        inserted += each.value.size();
        offsets.push_back(each.position);
        inserted_before.push_back(inserted);
    }
    filled.append(text, copied, std::string::npos);
    text = std::move(filled);

    // An entry moves by what went in strictly in front of it; one at a filled offset stays.
    for (auto& entry : positions) {
        const auto after = std::lower_bound(offsets.begin(), offsets.end(), entry.second);
        if (after != offsets.begin())
            entry.second += inserted_before[static_cast<std::size_t>(after - offsets.begin()) - 1];
    }
}
