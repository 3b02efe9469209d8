#pragma once
// A JPEG 2000 codestream (J2K), or a JP2 file's, measured against its file as OpenJPEG reads it
// for FreeImage: every box of a JP2 file and every marker segment and tile-part of the codestream
// lies within the file, and the decode costs no more than a photograph's (decode_cost.h): its
// coding has no known ratio (a blank picture of any size takes some eighty bytes). OpenJPEG holds
// each component's samples at 32 bits (a palette box adds a component for each of its columns),
// the parameters of every tile and component, and a record for each code block (of 4 × 4 samples
// at the least); FreeImage beside them a bitmap of 1 or 2 bytes a sample, which is then laid out
// at 32 bits (decode_peak_benchmark: 15.6 bytes a pixel of RGB, 21.0 of RGBA in tiles).
#include <cstddef>
#include <string>
#include <vector>

namespace qv {

// Why the bytes of a J2K or JP2 file claim more than they hold, as a clause; empty when they
// don't, and for headers OpenJPEG refuses before it allocates the picture.
std::string jpeg2000_damage(const unsigned char* data, std::size_t size);

// The precision (bits) of each component OpenJPEG decodes from the J2K or JP2 file: as its SIZ
// marker declares it, or a JP2 palette's columns' where the file has a palette. Empty where the
// bytes hold no codestream whose size OpenJPEG takes.
std::vector<unsigned> jpeg2000_precisions(const unsigned char* data, std::size_t size);

// Why a J2K or JP2 file is of a kind that is not supported, as a clause: it decodes to components
// the reader loads only the first of (two, more than four, or components that differ in precision
// or size); empty for every other file.
std::string jpeg2000_kind_not_supported(const unsigned char* data, std::size_t size);

}  // namespace qv
