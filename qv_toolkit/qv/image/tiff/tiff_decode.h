#pragma once
// The TIFF road: libtiff decodes every TIFF the program takes, on every road (the export's load,
// the preview and thumbnails, the first photograph's header, a camera file's preview), its first
// directory alone, into the storages FreeImage would make (own_decoding.h), so that everything
// after the load stays as it is. FreeImage's TIFF reader is handed no file: load_main_picture
// (freeimage_parts_load.h), the one door to FreeImage's decoders, sends every TIFF here.
#include <qv/image/freeimage_handles.h>
#include <qv/image/own_decoding.h>

#include <cstddef>

namespace qv {

// The first directory's picture (tiff_plan.h): decoded, in part (with warnings) where a strip does
// not decode whole; unsupported where no rule shows its kind (`why` names it); too large where no
// bitmap can hold it; failed where libtiff reads no directory, its sides are 0, a tile does not
// decode, or not one row does.
own_decoding decode_tiff(const unsigned char* bytes, std::size_t size);

// The bitmap decode_tiff makes of the first directory, without its pixels (its type, sides,
// resolution and the mark of CMYK), as FreeImage's loads with FIF_LOAD_NOPIXELS give one; null
// where decode_tiff would refuse it for its kind or its size, or libtiff reads no directory.
freeimage_bitmap tiff_header(const unsigned char* bytes, std::size_t size);

}  // namespace qv
