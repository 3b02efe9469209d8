#pragma once
// How the TIFF road decodes a directory's picture: which of libtiff's readings, into which of the
// storages FreeImage would make of it (own_decoding.h), or, where no rule shows the kind, that it
// is named as not supported and in which words.
// - The samples road (tiff_samples_road.h) reads the samples libtiff decodes and lays them out
//   itself: grey (black or white as 0), RGB, indexed colours and CMYK, of 1 to 64 bits, unsigned,
//   signed or in floating point (of 16, 24, 32 or 64 bits), and CFA and LinearRaw data shown by
//   their samples (one: grey, three: RGB); YCbCr in JPEG, which libjpeg turns into RGB; L*a*b* of
//   8 or 16 bits in each encoding (CIELab, ICCLab, ITULab), converted into sRGB (tiff_lab.h).
// - libtiff's RGBA reading (tiff_rgba_road.h) converts the kinds only it converts: YCbCr not in
//   JPEG, LogL and LogLuv in SGILog coding, old-style JPEG; none with extra samples (it would take
//   one of no stated meaning for alpha).
// - Named: CMYK with alpha (the storage of inks holds four channels), inks of another set, the
//   colour models libtiff does not convert, samples of other forms, codings libtiff here lacks.
#include <qv/image/tiff/tiff_samples.h>

#include <FreeImage.h>

#include <string>

namespace qv {

enum class tiff_road {
    samples,  // the samples as libtiff decodes them
    rgba,     // libtiff's RGBA reading
    named,    // a kind that is not supported
};

// What the samples stand for.
enum class tiff_colours { grey, rgb, indexed, inks, lab };

// How each stored sample becomes a value of the picture.
enum class sample_rule {
    scaled,         // unsigned, from its depth's range to the value's (a 12-bit 4095 to 65535)
    index,          // unsigned, as stored: an index into the colour map
    signed_scaled,  // signed, its greatest positive value 1 (negative ones below 0)
    signed_value,   // signed, as stored (a signed byte as its byte, as FreeImage reads one)
    floating,       // floating point, as stored
};

struct tiff_plan {
    tiff_road road = tiff_road::named;
    tiff_samples samples;
    // The samples road: what the samples stand for, how they are read and the bitmap they go
    // into: FIT_BITMAP of 32 bits (BGRA, or ink bytes), FIT_RGBA16 (RGBA, or ink words),
    // FIT_RGBAF (FIT_RGBF without alpha; L*a*b* into 32-bit BGRA or RGBA16), or for grey without alpha of other samples the bitmap
    // FreeImage makes of them
    // (FIT_UINT32, FIT_INT16, FIT_INT32, FIT_FLOAT, FIT_DOUBLE, or an 8-bit FIT_BITMAP of signed
    // bytes).
    tiff_colours colours = tiff_colours::grey;
    sample_rule rule = sample_rule::scaled;
    FREE_IMAGE_TYPE type = FIT_UNKNOWN;
    unsigned bpp = 0;            // of that bitmap
    bool white_is_zero = false;  // unsigned grey turned round
    bool jpeg_as_rgb = false;    // YCbCr in JPEG, read as RGB
    // Named: the kind, in words a user knows ("CMYK with an alpha channel at 16 bits a channel").
    std::string kind;
};

// The plan for the directory `tif` stands at.
tiff_plan plan_of(TIFF* tif);

// The kind of picture the directory holds, in words a user knows: its colour model, an alpha
// channel and its bits a channel ("CMYK with an alpha channel at 16 bits a channel").
std::string kind_of(const tiff_samples& s);

// What the samples road sets on every handle it reads the directory with: YCbCr in JPEG turned
// into RGB by libjpeg.
void prepare_for_samples(TIFF* tif, const tiff_plan& plan);

}  // namespace qv
