#pragma once
// Pictures decoded by their format's own library instead of FreeImage: every TIFF (libtiff), and
// kinds FreeImage as Debian builds it decodes wrong (libpng's grey with a transparent grey, plain
// PBMs).
#include <qv/image/freeimage_handles.h>

#include <string>

namespace qv {

struct own_decoding {
    enum class outcome {
        other_kind,   // not a kind decoded here: for FreeImage
        decoded,      // `bitmap` holds the pixels
        unsupported,  // of a kind that is not supported: `why` says which
        too_large,    // too large to load: `why` says so (decode_cost.h)
        failed,       // the library could not decode its data
    };
    outcome result = outcome::other_kind;
    // 32-bit BGRA at 8 bits a channel, RGBA16 at 16, grey in red, green and blue, the alpha
    // unassociated (255 or 65535 without one); CMYK ink as cyan, magenta, yellow and black in the
    // order of the pixel's bytes or words, marked CMYK, as FreeImage's TIFF reader gave it; grey
    // of other samples in the bitmap FreeImage makes of them, and colour of other samples as RGB
    // or RGBA floats (tiff_plan.h); rows bottom-up, as FreeImage's decoders give them. The
    // resolution is the file's, in dots per metre.
    freeimage_bitmap bitmap;
    // Why it is not supported or too large to load, as a clause ("it is a TIFF in …, a kind of
    // picture that is not supported").
    std::string why;
    // Decoded, but only in part: why (as FreeImage's warnings say it of what it reads in part).
    std::string warnings;
};

}  // namespace qv
