#pragma once
// Files of the older raster formats FreeImage reads (GIF, Targa, PCX, ICO, SGI, Sun raster, XPM,
// XBM, WBMP, IFF, KOALA, Photo CD, Dr. Halo CUT, DDS), made in code: headers that claim far
// more than the file holds, structures a decoder that believes them would run away on, and legal
// pictures of the formats no tool here writes.
#include "fixtures.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fixtures {

// A GIF whose first frame declares `width` × `height` and holds one LZW code that ends it.
bytes gif_claiming_pixels(std::uint16_t width, std::uint16_t height);
// `gif` with one more frame after its others, which declares `width` × `height` and holds one LZW
// code that ends it.
bytes gif_with_frame_after(const bytes& gif, std::uint16_t width, std::uint16_t height);

// A Targa of `width` × `height` pixels of `depth` bits, of `image_type` (2 uncompressed true
// colour, 10 RLE true colour), `data` as its pixels.
bytes targa(std::uint16_t width, std::uint16_t height, std::uint8_t depth, std::uint8_t image_type, const bytes& data);
// `targa` with a TGA 2.0 extension area and footer whose postage stamp declares `stamp_width` ×
// `stamp_height` pixels and holds the `stamp` bytes.
bytes targa_with_postage_stamp(const bytes& targa, std::uint8_t stamp_width, std::uint8_t stamp_height, const bytes& stamp);

// An RLE PCX of three 8-bit planes, `width` × `height`, holding no pixels.
bytes pcx_claiming_pixels(std::uint16_t width, std::uint16_t height);
// A PCX of `width` × `height` in four flat quarters of picture_formats' source colours: in one
// plane of 8 bits with its palette after the rows (as Pillow and ImageMagick write a palette
// picture), or in three planes of 8 bits (as ImageMagick writes true colour); its rows RLE-coded
// in runs of up to 63 bytes, or stored.
bytes pcx_quarters(std::uint16_t width, std::uint16_t height, bool palette, bool rle);
// A PCX of 16 colours in four planes of a bit, `width` × `height`, in the same four quarters
// (entries 1 to 4 of its header's palette; entry 0 is black), its rows as pcx_quarters writes them.
bytes pcx_sixteen_colour_quarters(std::uint16_t width, std::uint16_t height, bool rle);

// An icon whose one BMP image declares `width` × `height` pixels of `bits` and holds `data`.
bytes ico(std::int32_t width, std::int32_t height, std::uint16_t bits, const bytes& data);

// An SGI image of `width` × `height` × `channels`, uncompressed, holding no pixels.
bytes sgi_claiming_pixels(std::uint16_t width, std::uint16_t height, std::uint16_t channels);
// A grey RLE SGI image of `width` × `height` whose rows all start at one run of runs that fills a
// row: a few hundred bytes of runs behind its row tables.
bytes sgi_rows_sharing_one_run(std::uint16_t width, std::uint16_t height);

// A Sun raster of `width` × `height` pixels of `depth` bits with `map_type` (0 none, 1 equal RGB)
// and a colour map of `map` bytes, holding no pixels.
bytes sun_raster(std::uint32_t width, std::uint32_t height, std::uint32_t depth, std::uint32_t map_type = 0,
                 const bytes& map = {});
// A Sun raster of `width` × `height` pixels of 32 bits, each `pixel(x, y)` (0xPPRRGGBB): its pad
// byte P, then blue, green and red, or red, green and blue where `type` is 3 (RGB); the pixels
// stored (`type` 1 or 3) or RLE-coded (2), in runs of up to 256 bytes that go on over rows.
bytes sun_raster_32(std::uint32_t width, std::uint32_t height, std::uint32_t type,
                    const std::function<std::uint32_t(int, int)>& pixel);

// An XPM whose values declare `width` × `height` pixels of one character each, with one colour,
// holding the `rows` it gives.
bytes xpm(const std::string& values, const std::vector<std::string>& rows);

// An XBM whose defines say `width` and `height`, with `values` hexadecimal bytes; or, in the
// older version (`shorts`), 16-bit values.
bytes xbm(std::int64_t width, std::int64_t height, std::size_t values, bool shorts = false);

// A WBMP of `width` × `height` holding no pixels.
bytes wbmp_claiming_pixels(std::uint16_t width, std::uint16_t height);
// A WBMP whose extension headers go on up to the file's end, each saying another follows.
bytes wbmp_with_endless_header();

// An ILBM of `width` × `height` in `planes` planes, PackBits-coded, whose BODY holds `body`.
bytes ilbm(std::uint16_t width, std::uint16_t height, std::uint8_t planes, const bytes& body);
// A chunky IFF picture (PBM) of `width` × `height` at 8 bits, its rows stored or PackBits-coded,
// whose BODY holds `body`.
bytes iff_pbm(std::uint16_t width, std::uint16_t height, bool packbits, const bytes& body);
// A chunky IFF picture (PBM) of `width` × `height` in four flat quarters of the four colours of
// its colour map, as the quarters of picture_formats' source.
bytes iff_pbm_quarters(std::uint16_t width, std::uint16_t height);

// A KOALA picture of four flat quarters (red, green, blue and yellow of the C64's colours), or
// its first `cut_to` bytes.
bytes koala_quarters(std::size_t cut_to = 0);

// A Dr. Halo CUT of `width` × `height` whose rows are `rows` (each its run codes and the zero that
// ends it).
bytes halo_cut(std::uint16_t width, std::uint16_t height, const bytes& rows);
// A Dr. Halo CUT of four flat quarters of grey levels 40, 100, 160 and 220.
bytes halo_cut_quarters(std::uint16_t width, std::uint16_t height);

// A DDS of `width` × `height` in DXT1, holding `blocks` bytes of blocks.
bytes dds_dxt1(std::uint32_t width, std::uint32_t height, std::size_t blocks);
// A DDS of `width` × `height` RGB pixels of 32 bits, its rows `pitch` bytes apart where the
// pitch is given (0: none given), holding `data` bytes of pixels.
bytes dds_rgb32(std::uint32_t width, std::uint32_t height, std::uint32_t pitch, std::size_t data);

}  // namespace fixtures
