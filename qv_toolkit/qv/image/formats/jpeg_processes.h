#pragma once
// The JPEG processes libjpeg decodes as this system's platform builds it (libjpeg-turbo 2.1, which
// FreeImage is linked to): baseline, extended and progressive frames, Huffman- or arithmetic-coded.
// It refuses lossless frames (SOF3, SOF11: "Unsupported JPEG process"; libjpeg-turbo decodes them
// from 3.0 on, which Debian 12 does not have) and the hierarchical process (a DHP marker before the
// first frame: "Unsupported marker type"; a differential frame, SOF5 to SOF7 and SOF13 to SOF15).
// Such a file is named as a kind of picture that is not supported, in words of its process, not as
// one that does not decode.
#include <cstddef>
#include <string>

namespace qv {

// What a JPEG whose process libjpeg does not decode is ("a lossless JPEG", "a hierarchical
// JPEG"); empty for every other JPEG, and for bytes that hold no frame.
std::string jpeg_unsupported_process(const unsigned char* data, std::size_t size);

}  // namespace qv
