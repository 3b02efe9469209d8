#pragma once
// An MNG or a JNG measured against its file, as FreeImage's reader reads it: its chunks up to its
// first picture (or MEND; a JNG's up to IEND) each whole within the file; that picture, an MNG's
// first PNG (its chunks from IHDR to IEND under a PNG signature) or a JNG's JPEG stream (its JDAT
// chunks, which must hold a JPEG) and its alpha channel (its IDAT chunks, as a grey PNG of the
// JNG's size), measured by the rules of PNG and JPEG (file_structure.h). FreeImage decodes no
// later frame.
#include <cstddef>
#include <string>

namespace qv {

// Why the bytes of an MNG or a JNG claim more than they hold, as a clause; empty when they don't,
// and for files the reader refuses before it decodes a picture.
std::string mng_damage(const unsigned char* data, std::size_t size);

}  // namespace qv
