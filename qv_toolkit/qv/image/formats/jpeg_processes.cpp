/*
 * Walks a JPEG's segments in order and names the process of the first lossless frame (SOF3,
 * SOF11), differential frame or DHP marker met before any other frame. It returns an empty string
 * when a supported frame comes first or no frame is found.
 */
#include <qv/image/formats/jpeg_processes.h>

#include <qv/image/formats/image_file_sections.h>

namespace qv {

namespace {

constexpr unsigned char define_hierarchical_progression = 0xDE;

bool lossless(unsigned char frame) {
    return frame == 0xC3 || frame == 0xCB;
}

bool differential(unsigned char frame) {
    return (frame >= 0xC5 && frame <= 0xC7) || (frame >= 0xCD && frame <= 0xCF);
}

}  // namespace

std::string jpeg_unsupported_process(const unsigned char* data, std::size_t size) {
    std::string process;
    // libjpeg reads up to its first frame, and refuses a DHP marker before it.
    walk_jpeg_segments(data, size, [&process](const file_section& segment) {
        if (segment.marker == define_hierarchical_progression || differential(segment.marker))
            process = "a hierarchical JPEG";
        else if (lossless(segment.marker))
            process = "a lossless JPEG";
        // Returning false ends the walk at the first named marker or at the first frame of any
        // kind, so a DHP after a baseline frame leaves the result empty.
        return process.empty() && !is_jpeg_frame_marker(segment.marker);
    });
    return process;
}

}  // namespace qv
