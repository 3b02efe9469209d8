#include <qv/image/formats/tiff_default_tags.h>

#include <qv/image/formats/tiff_bytes.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace qv {

namespace {

constexpr std::uint16_t short_type = 3;

struct default_tag {
    std::uint16_t tag;
    std::uint16_t value;
};
// In the order of their tags, as a directory lists them.
constexpr default_tag supplied_tags[] = {{258, 1}, {277, 1}};  // BitsPerSample, SamplesPerPixel

// The bytes [from, from + count) of the file with `laid_over` laid over them.
std::vector<unsigned char> bytes_as_laid_over(const unsigned char* data, std::size_t from, std::size_t count,
                                              const byte_patches& laid_over) {
    std::vector<unsigned char> bytes(data + from, data + from + count);
    for (const byte_patch& patch : laid_over)
        for (std::size_t i = 0; i < patch.bytes.size(); ++i)
            if (patch.at + i >= from && patch.at + i < from + count)
                bytes[patch.at + i - from] = patch.bytes[i];
    return bytes;
}

// An entry of one SHORT `value`, left-justified in its value field.
std::vector<unsigned char> short_entry(const tiff_structure& tiff, default_tag t) {
    std::vector<unsigned char> entry = tiff.encoded(t.tag, 2);
    for (const auto& part : {tiff.encoded(short_type, 2), tiff.encoded(1, tiff.value_size()), tiff.encoded(t.value, 2),
                             std::vector<unsigned char>(tiff.value_size() - 2, 0)})
        entry.insert(entry.end(), part.begin(), part.end());
    return entry;
}

}  // namespace

byte_patches tiff_default_tags_supplied(const unsigned char* data, std::size_t size, const byte_patches& laid_over) {
    const tiff_structure tiff(data, size);
    const std::optional<tiff_structure::directory> first = tiff ? tiff.first_directory_entries() : std::nullopt;
    // The header's link is replaced: none of `laid_over` may lie on it, and the directory must lie after it.
    const std::size_t link = tiff.first_directory_link();
    if (!first || !tiff.holds(first->link_at, tiff.value_size()) || first->entries_at < link + tiff.value_size() ||
        std::any_of(laid_over.begin(), laid_over.end(),
                    [&](const byte_patch& p) { return p.at < link + tiff.value_size() && p.at + p.bytes.size() > link; }))
        return {};
    const std::vector<unsigned char> entries =
        bytes_as_laid_over(data, first->entries_at, std::size_t(first->entries) * tiff.entry_size(), laid_over);
    const auto tag_of = [&](std::size_t i) { return tiff.number(first->entries_at + i * tiff.entry_size(), 2); };
    // The copy: its count, its entries with the absent tags among them in their order, its link.
    std::vector<unsigned char> copy;
    std::size_t i = 0, added = 0;
    for (const default_tag& t : supplied_tags) {
        bool present = false;
        for (std::size_t e = 0; e < first->entries && !present; ++e)
            present = tag_of(e) == t.tag;
        if (present)
            continue;
        for (; i < first->entries && tag_of(i) < t.tag; ++i)
            copy.insert(copy.end(), entries.begin() + std::ptrdiff_t(i * tiff.entry_size()),
                        entries.begin() + std::ptrdiff_t((i + 1) * tiff.entry_size()));
        const std::vector<unsigned char> entry = short_entry(tiff, t);
        copy.insert(copy.end(), entry.begin(), entry.end());
        ++added;
    }
    if (added == 0)
        return {};
    copy.insert(copy.end(), entries.begin() + std::ptrdiff_t(i * tiff.entry_size()), entries.end());
    const std::vector<unsigned char> next = bytes_as_laid_over(data, first->link_at, tiff.value_size(), laid_over);
    copy.insert(copy.end(), next.begin(), next.end());
    const std::vector<unsigned char> count = tiff.encoded(first->entries + added, tiff.count_size());
    copy.insert(copy.begin(), count.begin(), count.end());
    // A directory starts on a word boundary, where a classic TIFF's offset reaches.
    const std::size_t padding = size % 2;
    if (!tiff.big() && std::uint64_t(size) + padding > 0xFFFFFFFFu)
        return {};
    copy.insert(copy.begin(), padding, 0);
    return {{link, tiff.encoded(size + padding, tiff.value_size())}, {size, std::move(copy)}};
}

}  // namespace qv
