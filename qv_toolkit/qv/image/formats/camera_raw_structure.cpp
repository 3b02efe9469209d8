#include <qv/image/formats/camera_raw_structure.h>

#include <qv/image/formats/decode_cost.h>

#include <libraw.h>

#include <cstdint>
#include <memory>
#include <new>

namespace qv {

namespace {

// What LibRaw and the loader hold a pixel of the sensor at the peak: the raw picture of 16 bits,
// the four channels of 16 bits it processes, and the picture handed on (decode_peak_benchmark:
// 12.4 bytes a pixel of a DNG).
constexpr std::uint64_t camera_raw_pixel_bytes = 2 + 8 + 2;

}  // namespace

std::string camera_raw_damage(const unsigned char* data, std::size_t size) {
    // A processor holds some hundred kilobytes of tables: on the heap.
    const std::unique_ptr<LibRaw> processor(new (std::nothrow) LibRaw(LIBRAW_OPTIONS_NONE));
    if (!processor || processor->open_buffer(const_cast<unsigned char*>(data), size) != LIBRAW_SUCCESS)
        return {};
    const std::uint64_t width = processor->imgdata.sizes.raw_width;
    const std::uint64_t height = processor->imgdata.sizes.raw_height;
    const std::uint64_t pixels = width * height;
    return refusal(cost_beyond_photographs({pixels, pixels * camera_raw_pixel_bytes, camera_raw_pixel_bytes}, width,
                                           height, size));
}

}  // namespace qv
