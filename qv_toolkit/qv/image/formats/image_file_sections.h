#pragma once
// The sections of a PNG's and a JPEG's bytes, walked without decoding them: a PNG's chunks and a
// JPEG's marker segments. A section is handed over only when it lies whole within the bytes; a walk
// that meets one claiming more than is left stops there and tells what it claimed.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace qv {

std::uint16_t big_endian_16(const unsigned char* p);
std::uint32_t big_endian_32(const unsigned char* p);
std::uint16_t little_endian_16(const unsigned char* p);
std::uint32_t little_endian_32(const unsigned char* p);

// Whether the `size` bytes at `data` start with the `length` bytes of `signature`.
bool starts_with(const unsigned char* data, std::size_t size, const char* signature, std::size_t length);

// A chunk's type (four letters, "IHDR") or a JPEG marker's second byte (0xE1 for APP1), its
// contents (after the length and, for a PNG, the type; for a JPEG's start of scan, its header
// only) and where the bytes after it start.
struct file_section {
    std::string type;
    unsigned char marker = 0;
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    std::size_t end = 0;
};

struct section_walk {
    // Whether a section claimed more bytes than were left (the walk stopped at it).
    bool overrun = false;
    std::string type;           // its type or marker, as file_section::type ("0xC0" for a JPEG marker)
    std::uint64_t claimed = 0;  // the bytes of data it claimed, and those left after its head
    std::size_t left = 0;
};

// Whether a JPEG marker starts a frame: SOF0 to SOF15 but DHT, JPG and DAC, which share their range.
bool is_jpeg_frame_marker(unsigned char marker);

// Visits a PNG's chunks after its signature, in order, up to and including IEND; `visit` gives
// false to stop. Stops too where fewer bytes than a chunk's head are left.
section_walk walk_png_chunks(const unsigned char* data, std::size_t size,
                             const std::function<bool(const file_section&)>& visit);
// The same past IEND, through every chunk that lies whole within the bytes, as ExifTool reads
// them (bytes after IEND as more chunks; an MNG's pictures each end with an IEND of their own).
section_walk walk_png_chunks_to_end(const unsigned char* data, std::size_t size,
                                    const std::function<bool(const file_section&)>& visit);

// Visits a JPEG's marker segments after its start of image, in order, up to and including the
// first start of scan (then its `end` is where the entropy-coded data starts); `visit` gives
// false to stop. The markers are found as libjpeg finds them, past bytes that are none, fill
// bytes and stuffed zeros, past the length of an application segment, comment or DNL too
// short to be one, and past a marker libjpeg does not know, visited as one of no data: two bytes
// without a length (FreeImage lets libjpeg go on after it); it stops at the end of image, and at a
// length libjpeg refuses.
section_walk walk_jpeg_segments(const unsigned char* data, std::size_t size,
                                const std::function<bool(const file_section&)>& visit);

// Visits all of a JPEG's marker segments, as walk_jpeg_segments does, but on past the data of
// each scan, as libjpeg reads a file of several scans, and last its end of image (marker 0xD9, no
// data) where it has one.
section_walk walk_jpeg_file(const unsigned char* data, std::size_t size,
                            const std::function<bool(const file_section&)>& visit);

}  // namespace qv
