#pragma once
// Grey TIFFs with extra channels (an alpha channel among them, or not), decoded with libtiff:
// FreeImage as Debian builds it gets them wrong (at 16 bits it mixes the grey and alpha samples
// into coloured stripes; at 8 bits it gives each grey the transparency of one of its pixels).
#include <qv/freeimage_handles.h>

#include <cstddef>

namespace qv {

struct tiff_grey_decoding {
    enum class outcome {
        other_kind,   // not grey with extra channels: for FreeImage
        decoded,      // `bitmap` holds the pixels
        unsupported,  // grey with alpha at another depth or in floating point (tiff_picture_kind names it)
        failed,       // libtiff could not decode its data
    };
    outcome result = outcome::other_kind;
    // 32-bit BGRA at 8 bits a channel, RGBA16 at 16, grey in red, green and blue, the alpha
    // unassociated (255 or 65535 without one); rows bottom-up, as FreeImage's decoders give them.
    freeimage_bitmap bitmap;
};

// The first directory of the TIFF in `bytes`: grey (black or white as 0) with extra samples,
// 8 or 16 bits unsigned, in strips or tiles, contiguous or in separate planes.
tiff_grey_decoding decode_tiff_grey_with_extras(const unsigned char* bytes, std::size_t size);

}  // namespace qv
