#pragma once
// Kinds of picture FreeImage as Debian builds it decodes wrong, decoded by their format's own
// library instead (libtiff, libpng).
#include <qv/image/freeimage_handles.h>

#include <string>

namespace qv {

struct own_decoding {
    enum class outcome {
        other_kind,   // not a kind decoded here: for FreeImage
        decoded,      // `bitmap` holds the pixels
        unsupported,  // of such a kind, at a depth or in a form not read here
        failed,       // the library could not decode its data
    };
    outcome result = outcome::other_kind;
    // 32-bit BGRA at 8 bits a channel, RGBA16 at 16, grey in red, green and blue, the alpha
    // unassociated (255 or 65535 without one); CMYK ink as cyan, magenta, yellow and black in the
    // order of the pixel's bytes or words, marked CMYK, as FreeImage's TIFF reader gives it; grey
    // of other samples in the bitmap FreeImage makes of them, and RGB in floating point as RGBA
    // floats (tiff_wide_samples.h); rows bottom-up, as FreeImage's decoders give them.
    freeimage_bitmap bitmap;
    // Decoded, but only in part: why (as FreeImage's warnings say it of what it reads in part).
    std::string warnings;
};

}  // namespace qv
