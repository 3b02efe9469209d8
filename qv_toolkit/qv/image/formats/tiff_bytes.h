#pragma once
// A TIFF structure's bytes read as its header orders them, without libtiff: where the bytes of a
// directory lie, to hand a decoder a few of them changed.
#include <qv/image/formats/image_file_sections.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace qv {

// The bytes of a TIFF structure (a TIFF file, or the TIFF block of an EXIF segment or resource)
// as its header orders them; BigTIFF where its header says so.
class tiff_structure {
public:
    tiff_structure(const unsigned char* data, std::size_t size) : data_(data), size_(size) {
        if (starts_with(data, size, "II", 2) || starts_with(data, size, "MM", 2)) {
            big_endian_ = data[0] == 'M';
            const std::uint16_t version = size >= 4 ? std::uint16_t(number(2, 2)) : 0;
            big_ = version == 43 && size >= 16;
            valid_ = (version == 42 && size >= 8) || big_;  // with the first directory's offset
        }
    }

    explicit operator bool() const { return valid_; }
    bool big() const { return big_; }
    bool holds(std::uint64_t at, std::uint64_t count) const { return at <= size_ && count <= size_ - at; }

    // The unsigned number of `length` bytes (at most 8) at `at`, which must lie within.
    std::uint64_t number(std::size_t at, std::size_t length) const {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < length; ++i)
            value |= std::uint64_t(data_[at + i]) << (8 * (big_endian_ ? length - 1 - i : i));
        return value;
    }

    // `value` as a number of `length` bytes in the file's byte order.
    std::vector<unsigned char> encoded(std::uint64_t value, std::size_t length) const {
        std::vector<unsigned char> bytes(length);
        for (std::size_t i = 0; i < length; ++i)
            bytes[i] = static_cast<unsigned char>(value >> (8 * (big_endian_ ? length - 1 - i : i)));
        return bytes;
    }

    std::size_t first_directory_link() const { return big_ ? 8 : 4; }  // where the header holds its offset
    std::uint64_t first_directory() const { return number(first_directory_link(), value_size()); }
    std::size_t count_size() const { return big_ ? 8 : 2; }
    std::size_t entry_size() const { return big_ ? 20 : 12; }
    std::size_t value_size() const { return big_ ? 8 : 4; }  // also of a link and an entry's count

    // A directory's entries, all within the bytes; its link to the next one follows them.
    struct directory {
        std::size_t entries_at = 0;
        std::uint64_t entries = 0;
        std::size_t link_at = 0;
    };
    std::optional<directory> first_directory_entries() const {
        const std::uint64_t first = first_directory();
        if (!holds(first, count_size()))
            return std::nullopt;
        const std::uint64_t entries = number(std::size_t(first), count_size());
        const std::uint64_t entries_at = first + count_size();
        if (entries > size_ / entry_size() || !holds(entries_at, entries * entry_size()))
            return std::nullopt;
        return directory{std::size_t(entries_at), entries, std::size_t(entries_at + entries * entry_size())};
    }

private:
    const unsigned char* data_;
    std::size_t size_;
    bool big_endian_ = false;
    bool big_ = false;
    bool valid_ = false;
};

}  // namespace qv
