#pragma once
// A TIFF's first directory read from the file's bytes with libtiff, quietly (what libtiff would
// say goes nowhere: the caller tells what it could not read). Only that directory is read.
#include <cstddef>
#include <string>
#include <vector>

namespace qv {

// The ICC profile tag of the first directory; empty when there is none, or the bytes hold no
// TIFF that libtiff reads.
std::vector<unsigned char> tiff_icc_profile(const unsigned char* bytes, std::size_t size);

// `kind` (tiff_plan.h) as the reason a TIFF is not read: "it is a TIFF in …, a kind of picture
// that is not supported".
std::string tiff_not_supported(const std::string& kind);

// Why the first directory's picture is of a kind no rule shows (tiff_plan.h), as a clause ("it is
// a TIFF in CMYK with an alpha channel at 16 bits a channel, a kind of picture that is not
// supported"); empty for every other TIFF, and for bytes that hold no TIFF libtiff reads.
std::string tiff_kind_not_supported(const unsigned char* bytes, std::size_t size);

// Whether the first directory's picture is decoded as grey (one colour sample, black or white as
// 0, or raw data of one sample), with or without extra samples.
bool tiff_is_grey(const unsigned char* bytes, std::size_t size);

}  // namespace qv
