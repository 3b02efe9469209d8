#pragma once
// An OpenEXR file measured against its size, as FreeImage's reader (OpenEXR's InputFile, then a
// float bitmap of 4, 12 or 16 bytes a pixel for its data window) reads it. FreeImage's stream never
// tells OpenEXR where the file ends: a read past it leaves OpenEXR's buffers as they were, and its
// loops over a header's attributes and a channel list's entries went on for ever with what they
// held, or allocated what it said. So the headers (one, or each part's, up to an empty one) are
// read as OpenEXR reads them: names of up to 255 bytes, a channel list up to its empty name and a
// value of a type OpenEXR knows by that type, whatever size they claim, any other value by its
// size; each must end, with its empty name, within the file. The table of every part's chunks'
// offsets, which OpenEXR reads whole (as many as its lines, tiles, or for a part of a kind it
// does not know its chunk count say), lies within it; uncompressed scan lines must all be there,
// and any other coding (run-length, deflate, wavelet, lossy) costs no more than a photograph's
// decode (decode_cost.h): the float bitmap beside the 64-bit and 32-bit ones it is laid out into.
#include <cstddef>
#include <string>
#include <vector>

namespace qv {

// Why the bytes of an OpenEXR file claim more than they hold, as a clause; empty when they
// don't, and for headers OpenEXR or the reader refuses before the bitmap is allocated.
std::string exr_damage(const unsigned char* data, std::size_t size);

// Where the type of each preview attribute starts, in the headers as OpenEXR reads them: the load
// renames those types (unused_pictures.h), so that OpenEXR keeps the previews as bytes of a type it
// does not know, read by their size, and exr_damage measures them so.
std::vector<std::size_t> exr_preview_types(const unsigned char* data, std::size_t size);

}  // namespace qv
