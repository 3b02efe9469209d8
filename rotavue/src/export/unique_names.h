#pragma once
// Short names for the hotspot icons and images of one export ("i" and digits from a hash of the
// file's path), so that the same path gets the same name from export to export.
#include <cstddef>
#include <set>
#include <string>

namespace spin_export {

// The byte as two upper-case hexadecimal digits, high digit first: 0x05 "05", 0xA0 "A0".
std::string byte_to_hex(unsigned char byte);

// Hands out the names of one export; no two paths get the same name.
class image_name_generator {
public:
    // "EMPTY" for an empty path. Otherwise "i" and the decimal digits of the hexadecimal text of
    // the lowest byte of the path's MurmurHash3 (seed 0): "i05", "i5" for 0x5A and 0xA5. When
    // those digits are taken or none are left (0xAB), the bytes of a copy of the path are raised
    // by one in turn, from the first, and it is hashed again. When the 110 such names are spent,
    // or a path finds none free soon, it gets "i" and a number from 100 up. Never throws.
    std::string unique_image_filename_from_filepath(std::string path);

    std::size_t names_given() const { return used_.size(); }

private:
    std::set<std::string> used_;  // the digits of every name handed out
    int next_spare_ = 100;
};

}  // namespace spin_export
