#pragma once
// Files of JPEG 2000, OpenEXR, Radiance, PFM, MNG and JNG made in code: legal ones no tool writes
// (a blank JPEG 2000 picture of any size in some eighty bytes), and a few bytes whose header
// claims far more than they hold, as a decoder that believes it would allocate it.
#include "fixtures.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

// A Radiance picture (RGBE) whose header declares `width` × `height` pixels, holding one flat
// row of them.
bytes radiance_claiming_pixels(std::uint32_t width, std::uint32_t height);

// A Radiance picture of `width` × `height` (8 to 32767 wide) of one colour, each row run-length
// coded in the fewest bytes the coding allows: runs of 127.
bytes radiance_of_runs(std::uint32_t width, std::uint32_t height);

// A colour PFM whose header declares `width` × `height` pixels, holding one row of them.
bytes pfm_claiming_pixels(std::uint32_t width, std::uint32_t height);

// An OpenEXR file of one part in scan lines, of `width` × `height` RGB pixels in half floats
// without compression, its offset table whole, and `lines_held` of its lines there (each of the
// others' offsets points at the file's end).
bytes exr_claiming_pixels(std::uint32_t width, std::uint32_t height, std::uint32_t lines_held = 0);
// A scan-line OpenEXR file of `width` × `height` pixels of one colour (the halves given) in ZIP,
// as OpenEXR writes it: some 70 bytes for each 16 lines of 1000 pixels.
bytes flat_exr_zip(std::uint32_t width, std::uint32_t height, std::uint16_t red, std::uint16_t green, std::uint16_t blue);
// An OpenEXR header's attribute: its name, its type, the size it claims (whatever `value` holds),
// then `value`.
bytes exr_attribute(const std::string& name, const std::string& type, std::uint32_t claimed, const bytes& value);
// `exr`, an OpenEXR file of one part in scan lines without compression, with `attribute` (its
// name, type, size and value) put last in its header, the offsets of its lines moved along.
bytes exr_with_attribute_added(const bytes& exr, const bytes& attribute);
// `exr` with an attribute `name` of a type OpenEXR does not know whose size claims `claimed`
// bytes, and `held` of them there, put last in its header (the offsets of its lines moved along).
bytes exr_with_attribute(const bytes& exr, std::uint32_t claimed, std::uint32_t held, const std::string& name = "notes");

// A JPEG 2000 codestream of one tile, `width` × `height` pixels of `components` 8-bit components,
// whose every packet is empty: OpenJPEG decodes it as mid-grey whatever its size.
bytes blank_j2k(std::uint32_t width, std::uint32_t height, std::uint16_t components = 3);
// `codestream` in a JP2 file: its signature, file type, header (image header, sRGB colour
// ('colr') box, then `more_header`, whole boxes) and codestream boxes.
bytes jp2_of(const bytes& codestream, std::uint32_t width, std::uint32_t height, std::uint16_t components = 3,
             const bytes& more_header = {});
// A JP2 box: its length, its type, its contents.
bytes jp2_box(const char* type, const bytes& contents);

// A chunk of a PNG, MNG or JNG with its length and CRC.
bytes chunk(const char* type, const bytes& data);
// `png` as the single picture of an MNG: its chunks after a frame header of its size, then MEND.
bytes mng_of(const bytes& png, std::uint32_t width, std::uint32_t height);
// A JNG of `width` × `height` with `before` (whole chunks) after its header, `jpeg` in one JDAT
// chunk, and, where `alpha` is not empty, an 8-bit alpha channel coded as the PNG image data
// `alpha` in one IDAT chunk.
bytes jng_of(const bytes& jpeg, std::uint32_t width, std::uint32_t height, const bytes& before = {},
             const bytes& alpha = {});

}  // namespace fixtures
