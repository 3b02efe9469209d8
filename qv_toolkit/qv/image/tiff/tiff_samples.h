#pragma once
// How a TIFF directory lays out its samples, as the tags say (with libtiff's defaults).
#include <tiffio.h>

#include <cstdint>

namespace qv {

struct tiff_samples {
    std::uint16_t photometric = 0;
    bool has_photometric = false;
    std::uint16_t per_pixel = 1;  // all samples of a pixel, the extra ones included
    std::uint16_t extras = 0;     // samples beyond the colour model's
    int alpha = -1;               // the index of the first extra sample that is alpha; -1: none
    bool associated_alpha = false;  // that alpha is premultiplied into the colour
    std::uint16_t bits = 1;
    std::uint16_t format = SAMPLEFORMAT_UINT;
    bool format_tagged = false;  // SampleFormat is in the directory (FreeImage reads no default)
    std::uint16_t inkset = INKSET_CMYK;
    bool separate_planes = false;
    bool tiled = false;

    int colour_samples() const { return per_pixel - extras; }
    // Grey, black or white as 0, with one colour sample.
    bool grey() const {
        return has_photometric && (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) &&
               colour_samples() == 1;
    }
    bool rgb() const { return has_photometric && photometric == PHOTOMETRIC_RGB && colour_samples() == 3; }
    // Cyan, magenta, yellow and black ink.
    bool cmyk() const {
        return has_photometric && photometric == PHOTOMETRIC_SEPARATED && inkset == INKSET_CMYK && colour_samples() == 4;
    }
};

tiff_samples samples_of(TIFF* tif);

}  // namespace qv
