/*
 * Checks a raw camera file, opened from memory by LibRaw, against the shared decode-cost bound,
 * taking its raw size at four 16-bit channels per pixel; returns why it counts as damaged, or
 * empty.
 */
#include <qv/camera_raw_structure.h>

#include <qv/decode_cost.h>

#include <libraw.h>

#include <cstdint>
#include <memory>
#include <new>

namespace qv {

std::string camera_raw_damage(const unsigned char* data, std::size_t size) {
    // A processor holds some hundred kilobytes of tables: on the heap.
    const std::unique_ptr<LibRaw> processor(new (std::nothrow) LibRaw(LIBRAW_OPTIONS_NONE));
    // A file LibRaw can't open, or a failed allocation, returns empty, so nothing is judged
    // damaged.
    if (!processor || processor->open_buffer(const_cast<unsigned char*>(data), size) != LIBRAW_SUCCESS)
        return {};
    const std::uint64_t width = processor->imgdata.sizes.raw_width;
    const std::uint64_t height = processor->imgdata.sizes.raw_height;
    constexpr std::uint64_t processed_bytes_per_pixel = 8;  // four channels of 16 bits
    const std::string damage = cost_beyond_photographs(width * height, width * height * processed_bytes_per_pixel,
                                                       width, height, size);
    return damage.empty() ? damage : "the file is damaged: " + damage;
}

}  // namespace qv
