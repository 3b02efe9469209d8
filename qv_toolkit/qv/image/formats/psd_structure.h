#pragma once
// A Photoshop document's composite picture measured against its file, as FreeImage's PSD reader
// reads it: the sections before it (colour mode data, image resources, layers and masks) lie
// within the file, and so do the picture's rows, stored raw or PackBits-coded (128 bytes from two
// at the most) as the list of the rows' sizes says; each PackBits row decodes to no more than a
// row, its runs within its bytes (the reader would write, or read, on past them).
#include <qv/image/freeimage_parts_load.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

// Why the bytes of a Photoshop document (PSD or PSB) claim more than they hold, as a clause; empty
// when they don't, and for documents the reader refuses by itself before it allocates the picture.
std::string psd_damage(const unsigned char* data, std::size_t size);

// Why a Photoshop document is of a kind that is not supported, as a clause: CMYK whose merged
// picture has transparency (its layer count below 0), which the reader leaves out; empty for
// every other document.
std::string psd_kind_not_supported(const unsigned char* data, std::size_t size);

// An indexed document's colours, which the reader does not take: it shows the indices as greys
// ("Indexed image has no palette"). Its colour mode data holds its colour table, 256 reds, then 256
// greens, then 256 blues, and its image resource 1047 the index that is transparent, where one is.
// The reader is handed such a document as one in grey (its colour mode patched), whose pixels it
// decodes index for index without a word, and the decoded picture is given the table's colours and
// its transparent index. All empty (the index -1) for every other document.
struct psd_indexed_colours {
    byte_patches patches;
    std::vector<std::array<std::uint8_t, 3>> palette;
    int transparent_index = -1;
};
psd_indexed_colours psd_indexed_colours_put_right(const unsigned char* data, std::size_t size);

}  // namespace qv
