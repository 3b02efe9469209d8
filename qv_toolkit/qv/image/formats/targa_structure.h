#pragma once
// A Targa's pixels measured against its file, as FreeImage's Targa reader reads them: it allocates
// the header's width × height at its depth, then reads uncompressed rows as stored (what the file
// lacks is left as it was) or RLE packets, each a byte and one pixel or a byte and up to 128 of
// them, which may cross rows. And the postage stamp of a TGA 2.0 file, a thumbnail of up to
// 255 × 255 the reader decodes on every load (reading as many bytes as it declares, whatever the
// file holds) and nothing of the program uses, is cut from what the reader is handed.
#include <qv/image/freeimage_parts_load.h>

#include <cstddef>
#include <string>

namespace qv {

// Why the bytes of a Targa claim pixels they can't hold, as a clause; empty when they don't.
std::string targa_damage(const unsigned char* data, std::size_t size);

// Why a Targa is of a kind that is not supported, as a clause: grey with alpha; empty for every
// other Targa.
std::string targa_kind_not_supported(const unsigned char* data, std::size_t size);

// The patch that cuts the link to a TGA 2.0 file's extension area (where its postage stamp is
// found) in its footer; none where the bytes end without a TGA 2.0 footer.
byte_patches targa_postage_stamp_cut(const unsigned char* data, std::size_t size);

}  // namespace qv
