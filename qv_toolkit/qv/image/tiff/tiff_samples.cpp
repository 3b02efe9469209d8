#include <qv/image/tiff/tiff_samples.h>

#include <algorithm>

namespace qv {

namespace {

bool ccitt(std::uint16_t compression) {
    return compression == COMPRESSION_CCITTRLE || compression == COMPRESSION_CCITTFAX3 ||
           compression == COMPRESSION_CCITTFAX4 || compression == COMPRESSION_CCITTRLEW;
}

}  // namespace

tiff_samples samples_of(TIFF* tif) {
    tiff_samples s;
    s.has_photometric = TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &s.photometric) == 1;
    std::uint16_t planar = PLANARCONFIG_CONTIG, extra_count = 0;
    std::uint16_t* extra_kinds = nullptr;
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &s.per_pixel);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &s.bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &s.format);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &s.inkset);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &s.compression);
    // Without the tag libtiff counts the samples beyond the colour model's as extra ones of no
    // named kind (all but the first where the directory names no colour model).
    const bool extras_tagged = TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extra_count, &extra_kinds) == 1;
    if (!extras_tagged)
        TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extra_count, &extra_kinds);
    s.separate_planes = planar == PLANARCONFIG_SEPARATE;
    s.tiled = TIFFIsTiled(tif);
    s.extras = extra_kinds ? std::min(extra_count, s.per_pixel) : 0;
    if (!s.has_photometric)
        s.photometric = s.colour_samples() == 1   ? (ccitt(s.compression) ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK)
                        : s.colour_samples() == 3 ? PHOTOMETRIC_RGB
                                                  : no_colour_model;
    for (int i = 0; i < s.extras; ++i)
        if (extra_kinds[i] == EXTRASAMPLE_ASSOCALPHA || extra_kinds[i] == EXTRASAMPLE_UNASSALPHA) {
            s.alpha = s.per_pixel - s.extras + i;
            s.associated_alpha = extra_kinds[i] == EXTRASAMPLE_ASSOCALPHA;
            break;
        }
    // A grey picture of two samples whose writer left the tag out: the second is its alpha,
    // unassociated, as ImageMagick and vips read it.
    if (!extras_tagged && s.has_photometric && s.grey() && s.per_pixel == 2)
        s.alpha = 1;
    return s;
}

}  // namespace qv
