#pragma once
// What ExifTool inflates of a photograph's bytes to read its tags, measured before it is asked.
// ExifTool inflates a compressed chunk whole into its memory, without a bound: a chunk of a
// megabyte that inflates to a gigabyte held it for seconds at twice that. What it inflates (its
// PNG module, which reads PNG, MNG and JNG alike):
// - zTXt, and iTXt marked compressed (texts, also "Raw profile type" ones);
// - iCCP, the colour profile;
// - eXIf and zxIf (any letter case) whose data, after an "Exif\0\0" some writers put first,
//   starts with a zero byte: compressed EXIF, its stream five bytes on;
// each in deflate (method 0) only, and past the end chunk too, which it reads as more chunks.
// Nothing else of the formats loading takes is inflated by ExifTool as it is asked (it reads a
// DNG's compressed original only when that tag is asked for).
#include <cstddef>
#include <cstdint>
#include <string>

namespace qv {

// The most that all of them together may inflate to: a photograph's texts take kilobytes, its
// profile a few megabytes at the most (one of lookup tables, 10 to 20).
inline constexpr std::uint64_t most_inflated_by_exiftool = std::uint64_t(64) << 20;

// Why the bytes are damaged, as a clause ("its compressed chunks ... inflate to more than 64 MB
// in all, ..."): what ExifTool would inflate of them is more than the bound. Empty when it is
// not, and for bytes of no format whose chunks it inflates.
std::string inflation_damage(const unsigned char* data, std::size_t size);

}  // namespace qv
