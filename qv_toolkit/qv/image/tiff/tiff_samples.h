#pragma once
// How a TIFF directory lays out its samples, as the tags say (with libtiff's defaults).
#include <tiffio.h>

#include <cstdint>

namespace qv {

// The colour model of a directory without one that libtiff's defaults make no grey or RGB of.
inline constexpr std::uint16_t no_colour_model = 0xFFFF;

struct tiff_samples {
    // Without the tag, as libtiff's RGBA reading takes it: grey (black as 0; white as 0 in a CCITT
    // coding) where one colour sample is left, RGB where three are, else no_colour_model.
    std::uint16_t photometric = no_colour_model;
    bool has_photometric = false;
    std::uint16_t per_pixel = 1;  // all samples of a pixel, the extra ones included
    std::uint16_t extras = 0;     // samples beyond the colour model's
    int alpha = -1;               // the index of the first extra sample that is alpha; -1: none
    bool associated_alpha = false;  // that alpha is premultiplied into the colour
    std::uint16_t bits = 1;
    std::uint16_t format = SAMPLEFORMAT_UINT;
    std::uint16_t inkset = INKSET_CMYK;
    std::uint16_t compression = COMPRESSION_NONE;
    bool separate_planes = false;
    bool tiled = false;

    int colour_samples() const { return per_pixel - extras; }
    // Grey, black or white as 0, with one colour sample.
    bool grey() const {
        return (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) && colour_samples() == 1;
    }
    bool rgb() const { return photometric == PHOTOMETRIC_RGB && colour_samples() == 3; }
    bool indexed() const { return photometric == PHOTOMETRIC_PALETTE && colour_samples() == 1; }
    // Cyan, magenta, yellow and black ink.
    bool cmyk() const { return photometric == PHOTOMETRIC_SEPARATED && inkset == INKSET_CMYK && colour_samples() == 4; }
};

tiff_samples samples_of(TIFF* tif);

}  // namespace qv
