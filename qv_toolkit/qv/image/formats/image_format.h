#pragma once
// The format a photograph's bytes are decoded as, told as every road of the library tells it, and
// whether the library takes that format at all. It takes the formats photographs come in, each
// measured against its file before it is decoded (format_structure.h): JPEG, PNG, TIFF, WebP, BMP,
// Photoshop documents, the Netpbm formats (PBM, PGM, PPM), Radiance and PFM float pictures,
// OpenEXR, JPEG 2000 (J2K, JP2), MNG, JNG and camera RAW files, and the older raster formats
// FreeImage reads (GIF, Targa, PCX, ICO, SGI, Sun raster, XPM, XBM, WBMP, IFF, KOALA, Photo CD,
// Dr. Halo CUT, DDS). JPEG XR and PICT are refused, by their format's name: FreeImage as Debian
// builds it (with the system's jxrlib) decodes no JPEG XR file at all, and its PICT reader writes
// and reads past its buffers on what a PICT's opcodes declare.
#include <FreeImage.h>

#include <QString>

#include <cstddef>
#include <string>

namespace qv {

// A format as it was told: camera files by their suffix (FreeImage would take DNG, NEF and CR2
// for TIFF), when LibRaw takes their contents; everything else by its contents, and by its name
// only when they say nothing. FIF_UNKNOWN when neither tells a format FreeImage reads.
struct told_format {
    FREE_IMAGE_FORMAT fif = FIF_UNKNOWN;
    // Told by what the bytes are (LibRaw's or FreeImage's look at them), not by the name alone.
    bool by_contents = false;
};
told_format format_told(FIMEMORY* memory, const QString& path);
// The same of the `size` bytes at `data`.
told_format format_told(const unsigned char* data, std::size_t size, const QString& path);

// The format alone, as format_told tells it.
FREE_IMAGE_FORMAT format_of(FIMEMORY* memory, const QString& path);
FREE_IMAGE_FORMAT format_of(const unsigned char* data, std::size_t size, const QString& path);

// Whether pictures in `fif` are decoded.
bool format_taken(FREE_IMAGE_FORMAT fif);

// Why a picture in `fif`, a format not taken, is not decoded, as a clause ("it is a GIF picture, a
// format that is not taken: ...").
std::string format_not_taken(FREE_IMAGE_FORMAT fif);

}  // namespace qv
