#pragma once
// A DDS surface measured against its file, as FreeImage's DDS reader reads it: the main surface
// only, uncompressed (RGB, its rows a pitch apart where the header gives one) or in DXT1, DXT3 or
// DXT5 blocks of 4 × 4 pixels (as many as cover the picture); its pixels are allocated at the header's size and read as stored,
// what the file lacks left as it was. Rows that share their bytes (a pitch shorter than a row),
// and a size the reader takes as negative, are damage too.
#include <qv/image/freeimage_parts_load.h>

#include <cstddef>
#include <optional>
#include <string>

namespace qv {

// Why the bytes of a DDS claim more than they hold, as a clause; empty when they don't, and for
// surfaces the reader refuses by itself before it allocates anything.
std::string dds_damage(const unsigned char* data, std::size_t size);

// A DDS in blocks whose sides are not multiples of 4: its true sides, and the patches that give
// its header the sides of its whole blocks, which its file holds. The reader decodes the whole
// blocks alone: given these sides it decodes them all, to be cropped to the true ones.
struct dds_block_sides {
    unsigned width = 0, height = 0;
    byte_patches patches;
};

// None for every other DDS.
std::optional<dds_block_sides> dds_sides_in_blocks(const unsigned char* data, std::size_t size);

}  // namespace qv
