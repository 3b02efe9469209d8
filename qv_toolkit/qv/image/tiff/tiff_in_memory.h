#pragma once
// A TIFF's first directory read from the file's bytes with libtiff, quietly (what libtiff would
// say goes nowhere: the caller tells what it could not read). Only that directory is read: not
// the EXIF directory, whose reading makes FreeImage's TIFF reader copy the profile from memory
// libtiff has freed.
#include <cstddef>
#include <string>
#include <vector>

namespace qv {

// The ICC profile tag of the first directory; empty when there is none, or the bytes hold no
// TIFF that libtiff reads.
std::vector<unsigned char> tiff_icc_profile(const unsigned char* bytes, std::size_t size);

// The kind of picture the first directory holds, in words a user knows: its colour model, an
// alpha channel and its bits a channel ("CMYK with an alpha channel at 16 bits a channel");
// empty when the bytes hold no TIFF that libtiff reads.
std::string tiff_picture_kind(const unsigned char* bytes, std::size_t size);

// `kind` (tiff_picture_kind) as the reason a TIFF is not read: "it is a TIFF in …, a kind of
// picture that is not supported".
std::string tiff_not_supported(const std::string& kind);

// Why the first directory's samples are of a kind FreeImage's TIFF reader takes for others, as a
// clause ("it is a TIFF in grey at 1 bit a channel in separate planes, a kind of picture that is
// not supported"); empty for every other TIFF, and for those libtiff decodes here
// (tiff_own_decoding.h). Such are samples below 8 bits more than one a pixel
// or in separate planes, indexed colours with more than one sample a pixel or of other than
// unsigned integers, inks in fewer than four samples or in floating point, and 16-bit floating
// point in grey, in tiles or in separate planes: the reader stopped the program on an assertion
// or a bad address, showed the pixels black or in other colours, or refused them as damaged.
// So are CMYK with alpha among its extra samples, which it can't hold, and the layouts it copies
// past its bitmap (tiff_freeimage_overrun.h).
std::string tiff_kind_not_supported(const unsigned char* bytes, std::size_t size);

// Whether the first directory holds grey pixels (one colour sample, black or white as 0), with
// or without extra samples.
bool tiff_is_grey(const unsigned char* bytes, std::size_t size);

// Whether the first directory holds grey stored white as 0 (WhiteIsZero: its greatest value black).
bool tiff_grey_white_is_zero(const unsigned char* bytes, std::size_t size);

// Whether the first directory's alpha is associated: its colour stored multiplied by it.
bool tiff_alpha_associated(const unsigned char* bytes, std::size_t size);

}  // namespace qv
