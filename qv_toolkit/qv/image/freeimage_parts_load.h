#pragma once
// FreeImage decoding a file with parts of it left out and a few bytes replaced, without a copy:
// what is kept is read through FreeImage's IO callbacks as one stream.
#include <qv/image/freeimage_handles.h>

#include <cstddef>
#include <utility>
#include <vector>

namespace qv {

// The ranges [from, to) of a file's bytes that make the file to decode, one after another in the
// order given (a range may come again).
using byte_ranges = std::vector<std::pair<std::size_t, std::size_t>>;

// `bytes` in place of as many of the file's bytes at `at`; at the file's size, added after its end.
struct byte_patch {
    std::size_t at = 0;
    std::vector<unsigned char> bytes;
};
// In the order of `at`, none overlapping another.
using byte_patches = std::vector<byte_patch>;

// Decodes as `fif`, with `flags`, the file made of the `parts` of `data` with the `patches` laid
// over them, as FreeImage_LoadFromMemory decodes a whole file; null when it does not decode, and
// for a TIFF, which FreeImage's TIFF reader is never handed.
freeimage_bitmap load_from_parts(FREE_IMAGE_FORMAT fif, const unsigned char* data, const byte_ranges& parts,
                                 const byte_patches& patches, int flags);

// Decodes `memory`, which holds the `size` bytes at `data`, as FreeImage_LoadFromMemory does, but
// only its main picture, and only what the program takes from it. The one door to FreeImage's
// decoders: a TIFF (every TIFF, whatever road it comes by: the load, a header alone, a camera
// file's preview) is decoded by libtiff instead, or its header read (tiff_decode.h), and
// FreeImage's TIFF reader, which crashed, showed wrong colours or read past its memory on files
// users meet, is handed none. For every other format:
// - no picture besides the main one: the links to them are cut (unused_pictures.h), as FreeImage
//   would decode them, also for a header alone, and no measure of the file covers them;
// - a PNG without its compressed texts: FreeImage would inflate each (up to 8 MB) and hold them
//   all, also for its header alone, and the program takes its tags from ExifTool;
// - a BMP with a newer header as one with a 40-byte header, and 32-bit pixels whose bit fields
//   give them no alpha opaque (bmp_newer_headers.h); an 8-bit RLE BMP without the end of its last
//   row where the end of the picture follows it (bmp_rle_rows.h);
// - a Huffman-coded JPEG that ends without its end of image is given one, after its data without
//   the zeros that may follow it (jpeg_end_of_image.h);
// - a stored PCX of one plane (or four of a bit) with the bytes its reader skips after each row,
//   an 8-bit one ending with its palette, and a 16-colour one of an odd width a pixel wider, cut
//   back once decoded (pcx_structure.h);
// - a Sun raster with the colours of its file, 32-bit pixels opaque (their fourth byte a pad) and
//   in rows of an odd width as the file holds them (sun_raster_structure.h), one decode at a time
//   (its reader keeps the run it is in the middle of where every decode shares it);
// - an MNG's first picture without its compressed texts, as a PNG's;
// - a DDS in blocks with sides of whole blocks, its picture cropped to its true sides after
//   (dds_structure.h);
// - an indexed Photoshop document as one in grey, given its colour table and transparent index
//   after (psd_structure.h);
// - a GIF whose first frame is stored interlaced 2 to 4 rows high as one stored in order, its rows
//   put in place after (gif_structure.h, interlaced_rows.h);
// and a PFM's rows are put in the order of every other format's, and a JPEG 2000 picture's samples
// are scaled by their precision (jpeg2000_precision.h).
freeimage_bitmap load_main_picture(FREE_IMAGE_FORMAT fif, FIMEMORY* memory, const unsigned char* data, std::size_t size,
                                   int flags);

}  // namespace qv
