#pragma once
// JPEG has no transparency: photographs exported as JPEG are laid over white first.
#include <cstddef>
#include <cstdint>

namespace qv {
class image_freeimage;
}

namespace spin_export {

// Lays `count` 4-byte pixels (blue, green, red, alpha) over white in place: each byte c, the
// alpha byte too, becomes (c × a + 255 × (256 − a)) / 256 with the pixel's alpha a, in integers;
// opaque pixels keep their values, fully transparent ones become 255 in all four bytes.
void composite_over_white(std::uint8_t* pixels, std::size_t count);

// The same over a whole 32-bit image; other pixel sizes are left as they are (false).
bool composite_over_white(qv::image_freeimage& image);

}  // namespace spin_export
