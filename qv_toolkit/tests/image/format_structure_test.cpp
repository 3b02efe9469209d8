// The formats beside JPEG, PNG and TIFF that loading takes (BMP, Photoshop documents, the Netpbm
// formats, WebP), each measured against its file as its decoder reads it: files that claim more
// than they hold are damaged, sound files as FreeImage and ImageMagick write them pass, and the
// formats loading does not take are refused by their name, also under a JPEG's.
#include "fixtures.h"
#include "format_fixtures.h"
#include "older_format_fixtures.h"

#include <qv/image/formats/decode_cost.h>
#include <qv/image/formats/format_structure.h>
#include <qv/image/formats/image_format.h>
#include <qv/image/freeimage_parts_load.h>
#include <qv/image/image_freeimage.h>
#include <qv/image/stored_pixel_size.h>

#include <QByteArray>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

namespace {

using fixtures::bytes;

// The damage of `file` as it is decoded: its format told by its contents, or by `name`.
std::string damage_of(const bytes& file, const QString& name = QString()) {
    return qv::format_damage(qv::format_of(file.data(), file.size(), name), file.data(), file.size());
}

// Loads `file` into `image` as the program loads a photograph's bytes, under the name `name`.
bool load_bytes(qv::image_freeimage& image, const bytes& file, const QString& name) {
    return image.load_contents(QByteArray(reinterpret_cast<const char*>(file.data()), int(file.size())), name,
                               qv::metadata_source([]() -> const qv::metadata_map& {
                                   static const qv::metadata_map none;
                                   return none;
                               }));
}

bytes rows_of(std::size_t count, std::size_t row_bytes) {
    return bytes(count * row_bytes, 0x80);
}

bytes text(const std::string& contents) {
    return bytes(contents.begin(), contents.end());
}

// Files written from one photograph of 300 × 200, by FreeImage and by ImageMagick.
TEST(FormatStructure, FilesThatClaimMoreThanTheyHoldAreDamaged) {
    bytes webp_cut = fixtures::white_lossless_webp(64, 64);
    webp_cut.resize(webp_cut.size() - 4);
    const struct {
        const char* what;
        bytes file;
        const char* named;  // what the clause names
    } cases[] = {
        {"a BMP of 54 bytes", fixtures::bmp_claiming_pixels(20000, 20000), "(0 bytes) can't hold the 20000 × 20000 pixels"},
        // Rows of 100 pixels of 24 bits are padded to 300 bytes.
        {"a 24-bit BMP a byte short", [] { bytes b = fixtures::bmp(100, 100, 24, 0, rows_of(100, 300)); b.pop_back(); return b; }(),
         "100 × 100 pixels"},
        {"a top-down 8-bit BMP a row short", fixtures::bmp(100, -100, 8, 0, rows_of(99, 100)), "100 × 100 pixels"},
        // Its embedded profile follows the pixels, which are all there.
        {"a V5 BMP whose profile runs past the end",
         [] {
             bytes b = fixtures::bmp_with_newer_header({124, 4, 4, 24, 0, bytes(600, 7)}, [](int, int) { return 0xFF808080u; });
             b.resize(b.size() - 1);
             return b;
         }(),
         "its colour profile claims 600 bytes"},
        // The reader takes 8-bit rows as stored for a compression it does not apply at that depth.
        {"an 8-bit BMP that names bit fields", fixtures::bmp(20000, 20000, 8, 3, {}), "20000 × 20000 pixels"},
        {"a blank RLE8 BMP of 30000 × 30000", fixtures::blank_rle8_bmp(30000, 30000), "it is too large to load: its "},
        {"a binary PPM of one row", fixtures::ppm_claiming_pixels(20000, 20000), "20000 × 20000 pixels"},
        {"a 16-bit PGM a byte short", [] { bytes b = text("P5 10 10 65535\n"); b.resize(b.size() + 199); return b; }(),
         "10 × 10 pixels"},
        {"a binary PBM a row short", [] { bytes b = text("P4\n# a comment\n100 10\n"); b.resize(b.size() + 9 * 13); return b; }(),
         "100 × 10 pixels"},
        {"a plain PPM of a few samples", text("P3\n4000 3000\n255\n1 2 3 4 5 6\n"), "4000 × 3000 pixels"},
        {"a raw Photoshop document", fixtures::psd_claiming_pixels(20000, 20000, 0), "20000 × 20000 pixels"},
        {"a Photoshop document whose rows are not there", fixtures::psd_claiming_pixels(200, 200, 1, 100),
         "its rows claim 60000 bytes, more than the 0 left"},
        {"a Photoshop document of one PackBits run a row", [] {
             bytes psd = fixtures::psd_claiming_pixels(20000, 20000, 1, 2);
             psd.resize(psd.size() + 3 * 20000 * 2, 0x81);
             return psd;
         }(),
         "20000 × 20000 pixels"},
        // Rows that decode to more than a row, or whose runs reach beyond their row's data: the
        // reader writes past the row's buffer, or reads past the rows' data, and on.
        {"a Photoshop document whose PackBits rows decode to more than a row",
         fixtures::psd_with_packbits_rows(64, 64, {0x81, 0x80, 0x81, 0x80}), "its row 1 of 192 decodes to more than its 64 bytes"},
        {"a Photoshop document whose literal runs reach beyond their rows",
         fixtures::psd_with_packbits_rows(64, 64, {0x7F, 0x80}), "its row 1 of 192 reaches beyond its 2 bytes"},
        // A depth the reader takes for 8 bits a pixel where it reads rows of 3072 bytes a pixel.
        {"a Photoshop document of 24576 bits a channel", fixtures::psd_of_depth(8, 8, 24576), "24576 bits a channel"},
        // The reader reads a length the file cuts short and allocates what its bytes make of it.
        {"a Photoshop document cut inside its colour mode data's length",
         [] { bytes psd = fixtures::psd_claiming_pixels(16, 16, 0); psd.resize(29); return psd; }(), "colour mode data"},
        // The reader takes the sides as signed, and refuses only a positive one beyond 30000: it
        // would go on to allocate the 1.2 GB its colour mode data claims.
        {"a Photoshop document of a side beyond 2^31", [] {
             bytes psd = fixtures::psd_claiming_pixels(16, 0xFFFFFF03u, 0);
             psd[26] = 0x49;
             return psd;
         }(),
         "16 × 4294967043 pixels"},
        // 16 bytes a pixel (four channels of 32 bits) of 268468226 × 4294443040 wrap 64 bits to 1024.
        {"a large document whose pixel bytes wrap 64 bits", [] {
             bytes psb = fixtures::psd_claiming_pixels(268'468'226, 4'294'443'040u, 0);
             psb[5] = 2;  // a PSB: its layer section's length takes 8 bytes
             psb[13] = 4;  // channels
             psb[23] = 32;  // bits a channel
             psb.insert(psb.begin() + 34, 4, 0);
             psb.resize(psb.size() + 1024, 0x80);
             return psb;
         }(),
         "268468226 × 4294443040 pixels"},
        {"a Photoshop document whose colour mode data is beyond its end",
         [] { bytes psd = fixtures::psd_claiming_pixels(10, 10, 0); psd[29] = 0xFF; return psd; }(), "colour mode data claims"},
        {"a blank lossless WebP of 16384 × 16384", fixtures::white_lossless_webp(16384, 16384), "it is too large to load: its "},
        {"a WebP cut short", webp_cut, "VP8L chunk claims 12 bytes, more than the 8 left"},
    };
    for (const auto& c : cases) {
        const std::string damage = damage_of(c.file);
        // A legal picture too large to load is refused for its cost, in those words, not as damaged.
        const bool for_cost = std::string(c.named).rfind(qv::too_large_to_load, 0) == 0;
        EXPECT_EQ(damage.rfind(for_cost ? qv::too_large_to_load : "the file is damaged: ", 0), 0u) << c.what << ": " << damage;
        EXPECT_NE(damage.find(c.named), std::string::npos) << c.what << ": " << damage;
    }
}

// The older raster formats, each as its FreeImage reader reads it: pixels their data can't hold,
// and the structures that would have the reader run on, or write or read past its buffers.
TEST(FormatStructure, OlderFormatsThatClaimMoreThanTheyHoldAreDamaged) {
    using namespace fixtures;
    const auto with = [](bytes file, std::size_t at, std::initializer_list<unsigned char> replaced) {
        std::copy(replaced.begin(), replaced.end(), file.begin() + std::ptrdiff_t(at));
        return file;
    };
    bytes runs;  // 128 pixels of 32 bits in each run of five bytes
    for (int run = 0; run < 1000; ++run)
        runs.insert(runs.end(), {0xFF, 1, 2, 3, 4});
    const struct {
        const char* what;
        bytes file;
        const char* name;   // the file's name, for the formats told by it alone
        const char* named;  // what the clause names
    } cases[] = {
        {"a GIF of 65535 × 65535 in one code", gif_claiming_pixels(65535, 65535), "", "(1 bytes) can't hold the 65535 × 65535 pixels"},
        {"a 24-bit Targa a byte short", targa(100, 100, 24, 2, bytes(29999)), "", "100 × 100 pixels"},
        {"an RLE Targa of 1000 runs for 30000 × 30000", targa(30000, 30000, 32, 10, runs), "", "30000 × 30000 pixels"},
        {"a Targa of an unknown type", targa(20000, 20000, 8, 7, {}), "picture.tga", "20000 × 20000 pixels"},
        {"an RLE PCX without rows", pcx_claiming_pixels(20000, 20000), "", "(0 bytes) can't hold the 20000 × 20000 pixels"},
        {"a PCX whose planes' rows are shorter than its width", with(pcx_claiming_pixels(200, 10), 66, {100, 0}), "",
         "rows of 100 bytes a plane are shorter than its 200 pixels"},
        {"a PCX of 24 planes of a bit", with(with(pcx_claiming_pixels(200, 10), 3, {1}), 65, {24}), "", "24 planes of 1 bits"},
        {"an icon without pixels", ico(20000, 20000, 32, {}), "", "(0 bytes) can't hold the 20000 × 20000 pixels"},
        {"an icon of 64 bits a pixel", ico(16, 16, 64, bytes(2048)), "", "depth of 64 bits"},
        {"an icon of a negative width", ico(-16, 16, 8, bytes(2048)), "", "negative size"},
        {"an icon whose directory runs past the end", with(ico(16, 16, 8, {}), 4, {0xE8, 0x03}), "", "directory of 1000 images"},
        {"an icon whose image is beyond the end", with(ico(16, 16, 8, {}), 18, {0xFF, 0xFF, 0, 0}), "", "header runs past the end"},
        {"an SGI image without pixels", sgi_claiming_pixels(20000, 20000, 3), "", "20000 × 20000 pixels"},
        {"an RLE SGI image whose rows share one run", sgi_rows_sharing_one_run(30000, 30000), "", "it is too large to load: its "},
        {"an RLE SGI image whose row starts beyond the end", with(sgi_rows_sharing_one_run(100, 100), 512, {0, 1, 0, 0}), "",
         "row 0 starts beyond the end"},
        // The reader allocates the row tables before it reads them (360 MB for 22016 rows of 4096
        // channels, as the load road's fuzzing found in 1.2 KB), also for a count of channels it refuses.
        {"an RLE SGI image whose row tables run past the end",
         with(sgi_rows_sharing_one_run(100, 100), 4, {0, 3, 0, 100, 0x56, 0, 0x10, 0}), "",
         "row tables claim 721420288 bytes, more than the "},
        {"a Sun raster without pixels", sun_raster(20000, 20000, 24), "", "20000 × 20000 pixels"},
        {"a Sun raster wider than its reader counts", sun_raster(70000, 1, 8, 0, bytes(70000)), "", "65535 each way"},
        {"a 24-bit Sun raster with an RGB colour map", sun_raster(4, 4, 24, 1, bytes(30)), "", "colour map for pixels of 24 bits"},
        {"an XPM of one row", xpm("20000 20000 1 1", {std::string(20000, 'a')}), "", "20000 × 20000 pixels"},
        {"an XPM whose rows are shorter than its width", xpm("100 2 1 1", {"a", std::string(200, 'a')}), "",
         "row 0 holds 1 characters, fewer than its 100 pixels"},
        {"an XBM of a negative size", xbm(-7, -2147483647, 0), "", "size of -7 × -2147483647"},
        {"an XBM whose bytes wrap round its reader's count", xbm(8 * 65536, 65537, 1), "", "more bytes than its reader counts"},
        {"an XBM with a header line too long", [] { bytes b = xbm(8, 1, 1); b.insert(b.begin(), 600, ' '); return b; }(), "x.xbm",
         "longer than its reader takes"},
        // The reader takes a header line into its buffer byte by byte, whatever zero bytes it holds.
        {"an XBM with a header line too long after a zero byte",
         [] { bytes b = xbm(8, 1, 1); b.insert(b.begin(), 600, ' '); b[1] = 0; return b; }(), "x.xbm",
         "longer than its reader takes"},
        // Values fewer than declared: the reader would read on past the end for ever.
        {"an XBM of one value for 16 × 16", text("#define t_width 16\n#define t_height 16\nstatic char t_bits[] = {\n0x00 };\n"),
         "", "(8 bytes) can't hold the 16 × 16 pixels"},
        {"an XBM of half its values", xbm(600, 400, 15000), "", "can't hold the 600 × 400 pixels"},
        {"an XBM of half its 16-bit values", xbm(600, 400, 7600, true), "", "can't hold the 600 × 400 pixels"},
        {"an XBM whose last value ends with the file",
         [] { bytes b = xbm(8, 2, 2); b.resize(b.size() - 3); return b; }(), "", "can't hold the 8 × 2 pixels"},
        {"an XBM whose values are all on its declaration's line", text("#define a_width 8\n#define a_height 1\nstatic char a_bits[] = { 0x5a };\n"),
         "", "can't hold the 8 × 1 pixels"},
        // The reader throws without freeing a colour string shorter than a pixel's characters.
        {"an XPM colour shorter than a pixel's characters", text("/* XPM */\nstatic char *x[] = {\n\"2 1 1 2\",\n\"a\",\n\"aaaa\"\n};\n"),
         "", "its colour 0 holds fewer characters than the 2 of a pixel"},
        // The reader names an unknown colour in a message of 256 bytes, with the whole entry.
        {"an XPM colour of a long unknown name",
         text("/* XPM */\nstatic char *x[] = {\n\"2 1 1 1\",\n\"a c " + std::string(300, 'z') + "\",\n\"aa\"\n};\n"), "",
         "colour 0 is named at more length than its reader takes"},
        {"a true-colour PCX cut at half", [] { bytes b = pcx_quarters(600, 400, false, true); b.resize(b.size() / 2); return b; }(),
         "", "can't hold the 600 × 400 pixels"},
        {"a palette PCX cut at 90 %", [] { bytes b = pcx_quarters(600, 400, true, true); b.resize(b.size() * 9 / 10); return b; }(),
         "", "can't hold the 600 × 400 pixels"},
        {"a stored palette PCX cut at 90 %", [] { bytes b = pcx_quarters(600, 400, true, false); b.resize(b.size() * 9 / 10); return b; }(),
         "", "can't hold the 600 × 400 pixels"},
        {"a palette PCX whose palette is cut", [] { bytes b = pcx_quarters(600, 400, true, true); b.resize(b.size() - 300); return b; }(),
         "", "palette is cut short (469 of its 769 bytes)"},
        // Cut exactly before it, RLE and stored; and rows followed by as many bytes without its mark.
        {"a palette PCX without its palette", [] { bytes b = pcx_quarters(600, 400, true, true); b.resize(b.size() - 769); return b; }(),
         "", "its colour palette is missing"},
        {"a stored palette PCX without its palette",
         [] { bytes b = pcx_quarters(601, 401, true, false); b.resize(b.size() - 769); return b; }(), "", "its colour palette is missing"},
        {"a palette PCX whose palette has no mark", [] { bytes b = pcx_quarters(600, 400, true, true); b[b.size() - 769] = 0; return b; }(),
         "", "its colour palette is missing"},
        {"an RLE Sun raster cut at half",
         [] { bytes b = sun_raster(600, 400, 8); b[23] = 2; b.insert(b.end(), 600 * 200, 0x40); return b; }(), "",
         "can't hold the 600 × 400 pixels"},
        // A run of 6 for a row of 2 pixels: its reader would carry the rest into the next raster it reads.
        {"an RLE Sun raster whose last run goes on past its pixels",
         [] { bytes b = sun_raster(2, 1, 8); b[23] = 2; b.insert(b.end(), {0x80, 0x05, 0x40}); return b; }(), "",
         "its last run goes on past its pixels"},
        {"a plain PBM of fewer digits than pixels", text("P1\n10 10\n" + std::string(99, '1')), "", "10 × 10 pixels"},
        {"a plain PBM of fewer digits than pixels, spaced", [] { std::string t = "P1\n10 10\n"; for (int i = 0; i < 60; ++i) t += "1 "; return text(t); }(),
         "", "10 × 10 pixels"},
        {"a WBMP without rows", wbmp_claiming_pixels(65535, 65535), "pixels.wbmp", "(0 bytes) can't hold the 65535 × 65535 pixels"},
        {"a WBMP whose extension headers never end", wbmp_with_endless_header(), "endless.wbmp", "run on past the end"},
        {"a WBMP of its type alone", {0x00}, "type.wbmp", "header ends before its size"},
        {"an ILBM without rows", ilbm(20000, 20000, 24, {}), "", "(0 bytes) can't hold the 20000 × 20000 pixels"},
        {"an ILBM of no planes", ilbm(20000, 20000, 0, {}), "", "20000 × 20000 pixels"},
        // Rows of 4 bytes: a run of 6, then one of 2.
        {"a chunky IFF whose run crosses a row's end", iff_pbm(4, 2, true, {0xFB, 0x07, 0xFF, 0x01}), "", "crosses the row's end"},
        {"a chunky IFF whose runs end before its rows", iff_pbm(4, 2, true, {0xFD, 0x07}), "", "4 × 2 pixels"},
        // Its BODY renamed: the reader walks past it.
        {"an IFF whose bitmap has no BODY", with(iff_pbm(4, 2, false, bytes(8)), 40, {'A', 'N', 'N', 'O'}), "",
         "(0 bytes) can't hold the 4 × 2 pixels"},
        {"an IFF whose FORM claims more than the file",
         with(with(iff_pbm(4, 2, false, bytes(8)), 40, {'A', 'N', 'N', 'O'}), 4, {0, 0, 1, 0}), "", "chunks claim"},
        {"a KOALA picture cut short", koala_quarters(100), "", "(98 bytes) can't hold the 320 × 200 pixels"},
        {"a Photo CD image cut short", bytes(300000), "short.pcd", "(103392 bytes) can't hold the 768 × 512 pixels"},
        {"a Dr. Halo CUT of one run", halo_cut(30000, 30000, {0x81, 0x10}), "pixels.cut", "30000 × 30000 pixels"},
        {"a Dr. Halo CUT that ends more rows than it has", halo_cut(4, 1, {0, 0, 0, 0x84, 0x41}), "rows.cut", "more rows than its 1"},
        {"a Dr. Halo CUT whose run crosses a row's end", halo_cut(4, 2, {0x86, 0x41}), "run.cut", "crosses the end of a row"},
        {"a DXT1 DDS without blocks", dds_dxt1(30000, 30000, 0), "", "(0 bytes) can't hold the 30000 × 30000 pixels"},
        {"an RGB DDS whose rows lie closer than a row", dds_rgb32(100, 100, 4, 400), "", "rows of 400 bytes lie 4 bytes apart"},
        {"a DDS of a negative width", dds_dxt1(0x80000000u, 16, 64), "", "negative size"},
    };
    for (const auto& c : cases) {
        const std::string damage = damage_of(c.file, c.name);
        // A legal picture too large to load is refused for its cost, in those words, not as damaged.
        const bool for_cost = std::string(c.named).rfind(qv::too_large_to_load, 0) == 0;
        EXPECT_EQ(damage.rfind(for_cost ? qv::too_large_to_load : "the file is damaged: ", 0), 0u) << c.what << ": " << damage;
        EXPECT_NE(damage.find(c.named), std::string::npos) << c.what << ": " << damage;
    }
}

TEST(FormatStructure, SoundFilesOfEveryFormatPass) {
    const fixtures::photograph_files files;
    const qv::freeimage_bitmap& photo = files.photo();
    const qv::freeimage_bitmap grey(FreeImage_ConvertTo8Bits(photo.get()));
    const qv::freeimage_bitmap page(FreeImage_Threshold(photo.get(), 128));
    const auto written = [&files](FIBITMAP* dib, FREE_IMAGE_FORMAT fif, int flags = 0) { return files.by_freeimage(dib, fif, flags); };
    // ImageMagick's, from the photograph: its output's format last.
    const auto magick = [&files](const QStringList& arguments) { return files.by_imagemagick(arguments); };
    const struct {
        const char* what;
        bytes file;
    } cases[] = {
        {"FreeImage: BMP, 24 bits", written(photo.get(), FIF_BMP)},
        {"FreeImage: BMP, 8 bits", written(grey.get(), FIF_BMP)},
        {"FreeImage: BMP, RLE8", written(grey.get(), FIF_BMP, BMP_SAVE_RLE)},
        {"FreeImage: BMP, 1 bit", written(page.get(), FIF_BMP)},
        {"FreeImage: PPM, binary", written(photo.get(), FIF_PPMRAW)},
        {"FreeImage: PPM, plain", written(photo.get(), FIF_PPM, PNM_SAVE_ASCII)},
        {"FreeImage: PGM, binary", written(grey.get(), FIF_PGMRAW)},
        {"FreeImage: PGM, plain", written(grey.get(), FIF_PGM, PNM_SAVE_ASCII)},
        {"FreeImage: PBM, binary", written(page.get(), FIF_PBMRAW)},
        {"FreeImage: PBM, plain", written(page.get(), FIF_PBM, PNM_SAVE_ASCII)},
        {"FreeImage: WebP, lossy", written(photo.get(), FIF_WEBP)},
        {"FreeImage: WebP, lossless", written(photo.get(), FIF_WEBP, WEBP_LOSSLESS)},
        {"FreeImage: Photoshop", written(photo.get(), FIF_PSD)},
        {"ImageMagick: BMP, RLE8", magick({"-type", "Palette", "-compress", "RLE", "BMP3:"})},
        {"ImageMagick: PPM, 16 bits", magick({"-depth", "16", "PPM:"})},
        {"ImageMagick: Photoshop, PackBits", magick({"PSD:"})},
        {"ImageMagick: Photoshop, raw", magick({"-compress", "none", "PSD:"})},
        {"Photoshop, PackBits rows of a run of 64", fixtures::psd_with_packbits_rows(64, 64, {0xC1, 0x80})},
        {"ImageMagick: WebP, animated", magick({"-loop", "0", "WEBP:"})},
        {"ImageMagick: WebP, with alpha", magick({"-alpha", "set", "-channel", "A", "-fx", "0.5", "WEBP:"})},
        // Blank pictures of a camera's size, in a few bytes.
        {"a blank RLE8 BMP of 6000 × 4000", fixtures::blank_rle8_bmp(6000, 4000)},
        {"a blank lossless WebP of 12000 × 12000", fixtures::white_lossless_webp(12000, 12000)},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(c.file.empty()) << c.what;
        EXPECT_EQ(damage_of(c.file), "") << c.what;
    }

    // The blank WebP made in code is a picture libwebp decodes, white.
    const bytes small = fixtures::white_lossless_webp(64, 48);
    qv::image_freeimage decoded;
    ASSERT_TRUE(load_bytes(decoded, small, "blank.webp"));
    EXPECT_EQ(decoded.width(), 64);
    EXPECT_EQ(decoded.height(), 48);
    EXPECT_EQ(decoded.get(63, 47), 0xFFFFFFFFu);
}

// `file` loaded as a photograph, without tags, into `decoded`; whether it loaded.
bool load_without_tags(qv::image_freeimage& decoded, const bytes& file, const char* name) {
    testing::internal::CaptureStderr();
    const bool loaded = load_bytes(decoded, file, name);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(loaded) << name << ": " << said;
    return loaded;
}

// FreeImage's RLE8 reader refuses a picture whose last row is ended before the picture is: the
// file it is handed is without that end of row, and only that. Rows of 8 pixels, bottom row first;
// the grey palette's entry n is grey n.
TEST(FormatStructure, Rle8BmpsDecodeEveryRowAsWritten) {
    const bytes bottom = {0x08, 0x10, 0x00, 0x00};  // a run of 16, the end of the row
    const struct {
        const char* what;
        bytes top_then_end;
        std::uint8_t top[8];
    } cases[] = {
        {"each row ended, then the picture, as ImageMagick and FreeImage write it",
         {0x08, 0x20, 0x00, 0x00, 0x00, 0x01}, {32, 32, 32, 32, 32, 32, 32, 32}},
        {"the last row's literal run ending in two zero pixels, then the picture's end",
         {0x04, 0x20, 0x00, 0x04, 0x30, 0x40, 0x00, 0x00, 0x00, 0x01}, {32, 32, 32, 32, 48, 64, 0, 0}},
        {"the last row's odd literal run ending in a zero pixel and its pad, then the picture's end",
         {0x05, 0x20, 0x00, 0x03, 0x30, 0x40, 0x00, 0x00, 0x00, 0x01}, {32, 32, 32, 32, 32, 48, 64, 0}},
    };
    for (const auto& c : cases) {
        bytes codes = bottom;
        codes.insert(codes.end(), c.top_then_end.begin(), c.top_then_end.end());
        const bytes file = fixtures::bmp(8, 2, 8, 1, codes);
        qv::image_freeimage decoded;
        if (!load_without_tags(decoded, file, "rle8.bmp"))
            continue;
        EXPECT_EQ(decoded.decoder_warnings(), "") << c.what;
        for (int x = 0; x < 8; ++x) {
            const std::uint32_t top = c.top[x];
            EXPECT_EQ(decoded.get(x, 0), 0xFF000000u | top << 16 | top << 8 | top) << c.what << ", top row, pixel " << x;
            EXPECT_EQ(decoded.get(x, 1), 0xFF101010u) << c.what << ", bottom row, pixel " << x;
        }
    }
}

TEST(FormatStructure, SoundFilesOfTheOlderFormatsPass) {
    const fixtures::photograph_files files;
    const qv::freeimage_bitmap& photo = files.photo();
    const qv::freeimage_bitmap palette(FreeImage_ColorQuantize(photo.get(), FIQ_WUQUANT));
    const qv::freeimage_bitmap page(FreeImage_Threshold(photo.get(), 128));
    const qv::freeimage_bitmap icon(FreeImage_Rescale(photo.get(), 64, 64));
    // Made as a palette picture, not quantized: FreeImage's Wu quantizer sums a channel of the
    // whole picture in an int, which overflows at this size (the sanitizer build reports it).
    const qv::freeimage_bitmap blank_palette(FreeImage_Allocate(6000, 4000, 8));
    FreeImage_GetPalette(blank_palette.get())[0] = RGBQUAD{255, 255, 255, 0};
    const auto written = [&files](FIBITMAP* dib, FREE_IMAGE_FORMAT fif, int flags = 0) { return files.by_freeimage(dib, fif, flags); };
    const auto magick = [&files](const QStringList& arguments) { return files.by_imagemagick(arguments); };
    // What a netpbm tool writes of the photograph as a PBM (a threshold of it) or a PPM.
    const fixtures::scratch scratch;
    fixtures::write_file(scratch.path("page.pbm"), magick({"-threshold", "50%", "PBM:"}));
    fixtures::write_file(scratch.path("pixmap.ppm"), magick({"-colors", "200", "PPM:"}));
    const auto netpbm = [&scratch](const char* tool, QStringList arguments, const char* input) {
        const std::optional<QByteArray> written = fixtures::tool_output(tool, arguments << scratch.path(input));
        return written ? fixtures::bytes(written->begin(), written->end()) : fixtures::bytes();
    };
    const struct {
        const char* what;
        fixtures::bytes file;
        const char* name;  // for the formats told by their name alone
        FREE_IMAGE_FORMAT fif;
    } cases[] = {
        {"FreeImage: GIF", written(palette.get(), FIF_GIF), "", FIF_GIF},
        {"FreeImage: GIF, blank, of 6000 × 4000", written(blank_palette.get(), FIF_GIF), "", FIF_GIF},
        {"FreeImage: Targa", written(photo.get(), FIF_TARGA), "", FIF_TARGA},
        {"FreeImage: Targa, RLE", written(photo.get(), FIF_TARGA, TARGA_SAVE_RLE), "", FIF_TARGA},
        {"FreeImage: ICO", written(icon.get(), FIF_ICO), "", FIF_ICO},
        {"FreeImage: XPM", written(photo.get(), FIF_XPM), "", FIF_XPM},
        {"FreeImage: XPM, a palette", written(palette.get(), FIF_XPM), "", FIF_XPM},
        {"FreeImage: WBMP", written(page.get(), FIF_WBMP), "page.wbmp", FIF_WBMP},
        {"ImageMagick: GIF", magick({"GIF:"}), "", FIF_GIF},
        {"ImageMagick: Targa, RLE", magick({"-compress", "RLE", "TGA:"}), "", FIF_TARGA},
        {"ImageMagick: PCX", magick({"PCX:"}), "", FIF_PCX},
        {"ImageMagick: PCX, a palette", magick({"-colors", "200", "PCX:"}), "", FIF_PCX},
        {"ImageMagick: ICO", magick({"-resize", "64x64", "ICO:"}), "", FIF_ICO},
        {"ImageMagick: ICO, PNG", magick({"-resize", "256x256!", "ICO:"}), "", FIF_ICO},
        {"ImageMagick: SGI, RLE", magick({"SGI:"}), "", FIF_SGI},
        {"ImageMagick: SGI, stored", magick({"-compress", "none", "SGI:"}), "", FIF_SGI},
        {"ImageMagick: Sun raster", magick({"SUN:"}), "", FIF_RAS},
        {"ImageMagick: Sun raster, RLE", magick({"-compress", "RLE", "SUN:"}), "", FIF_RAS},
        {"ImageMagick: Sun raster, 8 bits", magick({"-colors", "100", "SUN:"}), "", FIF_RAS},
        {"ImageMagick: XPM", magick({"-colors", "16", "XPM:"}), "", FIF_XPM},
        {"ImageMagick: XBM", magick({"XBM:"}), "", FIF_XBM},
        {"ImageMagick: WBMP", magick({"WBMP:"}), "picture.wbmp", FIF_WBMP},
        {"ImageMagick: DDS, DXT1", magick({"-define", "dds:compression=dxt1", "DDS:"}), "", FIF_DDS},
        {"ImageMagick: DDS, DXT5", magick({"-define", "dds:compression=dxt5", "DDS:"}), "", FIF_DDS},
        {"ImageMagick: DDS, stored", magick({"-define", "dds:compression=none", "DDS:"}), "", FIF_DDS},
        {"ImageMagick: Photo CD", magick({"PCD:"}), "picture.pcd", FIF_PCD},
        {"netpbm: plain PBM, rows of digits", netpbm("pnmtoplainpnm", {}, "page.pbm"), "", FIF_PBM},
        {"netpbm: Sun raster, 1 bit", netpbm("pnmtorast", {"-standard"}, "page.pbm"), "", FIF_RAS},
        {"netpbm: Sun raster, 1 bit, RLE", netpbm("pnmtorast", {"-rle"}, "page.pbm"), "", FIF_RAS},
        {"netpbm: Sun raster, 8 bits", netpbm("pnmtorast", {"-standard"}, "pixmap.ppm"), "", FIF_RAS},
        {"netpbm: Sun raster, 8 bits, RLE", netpbm("pnmtorast", {"-rle"}, "pixmap.ppm"), "", FIF_RAS},
        {"netpbm: XBM", netpbm("pbmtoxbm", {}, "page.pbm"), "", FIF_XBM},
        {"netpbm: XBM, X10", netpbm("pbmtoxbm", {"-x10"}, "page.pbm"), "", FIF_XBM},
        {"a PCX, a palette, RLE", fixtures::pcx_quarters(600, 400, true, true), "", FIF_PCX},
        {"a PCX, a palette, stored", fixtures::pcx_quarters(600, 400, true, false), "", FIF_PCX},
        {"a PCX, true colour, RLE", fixtures::pcx_quarters(600, 400, false, true), "", FIF_PCX},
        {"a PCX, true colour, stored", fixtures::pcx_quarters(601, 401, false, false), "", FIF_PCX},
        {"a chunky IFF", fixtures::iff_pbm_quarters(600, 400), "", FIF_IFF},
        {"an ILBM of blank rows", fixtures::ilbm(16, 4, 8, fixtures::bytes(4 * 8 * 2, 0)), "", FIF_IFF},
        {"a KOALA picture", fixtures::koala_quarters(), "", FIF_KOALA},
        {"a Dr. Halo CUT", fixtures::halo_cut_quarters(600, 400), "picture.cut", FIF_CUT},
        {"a GIF whose second frame claims 65535 × 65535", fixtures::gif_with_frame_after(written(palette.get(), FIF_GIF), 65535, 65535),
         "", FIF_GIF},
        {"a Targa whose postage stamp claims more than it holds",
         fixtures::targa_with_postage_stamp(fixtures::targa(2, 2, 24, 2, fixtures::bytes(12)), 255, 255, {1, 2, 3}), "", FIF_TARGA},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qv::format_of(c.file.data(), c.file.size(), c.name), c.fif) << c.what;
        EXPECT_EQ(damage_of(c.file, c.name), "") << c.what;
    }
}

// Pictures whose colours FreeImage's readers get wrong, or refuse, as their formats define them
// (and netpbm and ImageMagick read them), shown right: 1-bit Sun rasters without a colour map,
// whose set bits are black; Sun rasters whose colour map holds every entry, each pixel the entry
// of its value, as one of fewer entries is read; plain PBMs, whose digits may stand without
// spaces between them; PCX files whose rows are stored, 8-bit ones with more after their palette,
// and 16-colour ones of an odd width.
TEST(FormatStructure, PicturesShowTheColoursTheirFormatsDefine) {
    using fixtures::sun_raster;
    constexpr std::uint32_t black = 0xFF000000, white = 0xFFFFFFFF, red = 0xFFFF0000, blue = 0xFF0000FF, green = 0xFF00FF00;
    const auto rle = [](bytes raster) { raster[23] = 2; return raster; };
    const auto with_pixels = [](bytes raster, const bytes& pixels) {
        raster.insert(raster.end(), pixels.begin(), pixels.end());
        return raster;
    };
    bytes greys(768);  // entry i: red i, green 255 - i, blue 0
    for (int i = 0; i < 256; ++i) {
        greys[std::size_t(i)] = std::uint8_t(i);
        greys[std::size_t(256 + i)] = std::uint8_t(255 - i);
    }
    const bytes one_row_of_bits = {0xF0, 0x00};  // four set bits, four clear ones, and the row's pad
    struct pixel {
        int x, y;
        std::uint32_t argb;
    };
    const struct {
        const char* what;
        bytes file;
        const char* name;
        std::vector<pixel> shown;
    } cases[] = {
        {"a 1-bit Sun raster", with_pixels(sun_raster(8, 1, 1), one_row_of_bits), "bits.ras", {{0, 0, black}, {7, 0, white}}},
        {"a 1-bit Sun raster, RLE", with_pixels(rle(sun_raster(8, 1, 1)), one_row_of_bits), "bits.ras", {{0, 0, black}, {7, 0, white}}},
        {"a 1-bit Sun raster with a map of both colours", with_pixels(sun_raster(8, 1, 1, 1, {255, 0, 0, 0, 0, 255}), one_row_of_bits),
         "map.ras", {{0, 0, blue}, {7, 0, red}}},
        {"a 1-bit Sun raster with a map of one colour", with_pixels(sun_raster(8, 1, 1, 1, {0, 255, 0}), {0x00, 0x00}), "one.ras",
         {{0, 0, green}, {7, 0, green}}},
        {"an 8-bit Sun raster with a map of 256 colours", with_pixels(sun_raster(4, 1, 8, 1, greys), {0, 1, 200, 255}), "map.ras",
         {{0, 0, 0xFF00FF00}, {1, 0, 0xFF01FE00}, {2, 0, 0xFFC83700}, {3, 0, 0xFFFF0000}}},
        {"an 8-bit Sun raster with a map of 256 colours, RLE", with_pixels(rle(sun_raster(4, 1, 8, 1, greys)), {0x80, 0x03, 200}),
         "map.ras", {{0, 0, 0xFFC83700}, {3, 0, 0xFFC83700}}},
        {"a plain PBM of digits without spaces", text("P1\n8 2\n11110000\n00001111\n"), "rows.pbm",
         {{0, 0, black}, {7, 0, white}, {0, 1, white}, {7, 1, black}}},
        {"a plain PBM of spaced digits and comments", text("P1\n# made here\n8 2\n1 1 1 1 0 0 0 0\n# a row\n0 0 0 0 1 1 1 1\n"),
         "spaced.pbm", {{0, 0, black}, {7, 0, white}, {0, 1, white}, {7, 1, black}}},
        {"a plain PBM of rows split anywhere", text("P1 8 2 111\n1000000\n00111\n1"), "split.pbm",
         {{0, 0, black}, {7, 0, white}, {0, 1, white}, {7, 1, black}}},
        {"a stored palette PCX", fixtures::pcx_quarters(7, 4, true, false), "palette.pcx",
         {{0, 0, 0xFFE05020}, {6, 0, 0xFF28AA5A}, {0, 3, 0xFF2850C8}, {6, 3, 0xFFFAE678}}},
        {"a stored true-colour PCX", fixtures::pcx_quarters(7, 4, false, false), "colour.pcx",
         {{0, 0, 0xFFE05020}, {6, 0, 0xFF28AA5A}, {0, 3, 0xFF2850C8}, {6, 3, 0xFFFAE678}}},
        // More after the palette: pcxtoppm and ImageMagick take the palette after the rows.
        {"a palette PCX with more after its palette", [] { bytes b = fixtures::pcx_quarters(7, 4, true, true); b.resize(b.size() + 1000); return b; }(),
         "more.pcx", {{0, 0, 0xFFE05020}, {6, 0, 0xFF28AA5A}, {0, 3, 0xFF2850C8}, {6, 3, 0xFFFAE678}}},
        {"a stored palette PCX with more after its palette", [] { bytes b = fixtures::pcx_quarters(7, 4, true, false); b.resize(b.size() + 1000); return b; }(),
         "more.pcx", {{0, 0, 0xFFE05020}, {6, 0, 0xFF28AA5A}, {0, 3, 0xFF2850C8}, {6, 3, 0xFFFAE678}}},
        // Its reader sets pixels two at a time: the last of an odd width is decoded too.
        {"a 16-colour PCX of odd width", fixtures::pcx_sixteen_colour_quarters(9, 4, true), "sixteen.pcx",
         {{0, 0, 0xFFE05020}, {8, 0, 0xFF28AA5A}, {0, 3, 0xFF2850C8}, {8, 3, 0xFFFAE678}}},
        {"a stored 16-colour PCX of odd width", fixtures::pcx_sixteen_colour_quarters(7, 4, false), "sixteen.pcx",
         {{0, 0, 0xFFE05020}, {6, 0, 0xFF28AA5A}, {0, 3, 0xFF2850C8}, {6, 3, 0xFFFAE678}}},
        {"a 16-colour PCX of even width", fixtures::pcx_sixteen_colour_quarters(10, 4, true), "sixteen.pcx",
         {{0, 0, 0xFFE05020}, {9, 0, 0xFF28AA5A}, {0, 3, 0xFF2850C8}, {9, 3, 0xFFFAE678}}},
        // Stored SGI rows, each channel's in turn, the bottom row first (decoded here, not by
        // FreeImage, which steps through a row table they have none of).
        {"a stored grey SGI image", with_pixels(fixtures::sgi_claiming_pixels(2, 2, 1), {10, 20, 30, 40}), "grey.sgi",
         {{0, 0, 0xFF1E1E1E}, {1, 0, 0xFF282828}, {0, 1, 0xFF0A0A0A}}},
        {"a stored grey SGI image with alpha", with_pixels(fixtures::sgi_claiming_pixels(2, 2, 2), {10, 20, 30, 40, 255, 255, 128, 255}),
         "alpha.sgi", {{0, 0, 0x801E1E1E}, {1, 0, 0xFF282828}, {0, 1, 0xFF0A0A0A}}},
        {"a stored RGB SGI image", with_pixels(fixtures::sgi_claiming_pixels(2, 2, 3), {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120}),
         "colour.sgi", {{0, 0, 0xFF1E466E}, {1, 0, 0xFF285078}, {0, 1, 0xFF0A325A}}},
        {"a stored RGBA SGI image",
         with_pixels(fixtures::sgi_claiming_pixels(2, 2, 4), {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 255, 255, 64, 255}),
         "rgba.sgi", {{0, 0, 0x401E466E}, {1, 0, 0xFF285078}, {0, 1, 0xFF0A325A}}},
    };
    for (const auto& c : cases) {
        qv::image_freeimage decoded;
        if (!load_without_tags(decoded, c.file, c.name))
            continue;
        for (const pixel& p : c.shown)
            EXPECT_EQ(decoded.get(p.x, p.y), p.argb) << c.what << ", pixel " << p.x << ", " << p.y;
    }
}

// 32-bit Sun rasters, whose rows are whole 16-bit words at every width and whose pixels each
// begin with a pad byte (no alpha, as the format defines it and netpbm reads it): stored in BGR and
// RGB order, and RLE-coded, also in runs that go on over many rows and in runs of the mark byte
// itself, show every pixel's colour, opaque; one a byte short is damaged.
TEST(FormatStructure, SunRastersOf32BitsShowTheirColoursAtEveryWidth) {
    constexpr std::uint32_t stored = 1, rle = 2, rgb_order = 3;
    const struct {
        const char* what;
        std::function<std::uint32_t(int, int)> pixel;  // 0xPPRRGGBB
    } pictures[] = {
        {"varied", [](int x, int y) { return std::uint32_t(x) * 0x01030507u + std::uint32_t(y) * 0x0B0D1113u + 0x40u; }},
        {"of runs over rows", [](int x, int y) { return x == 2 && y == 39 ? 0x80FF0000u : 0x80808080u; }},
        {"of runs of grey, pads 0", [](int x, int y) { return x == 0 && y == 0 ? 0x000000FFu : 0x00404040u; }},
    };
    for (const auto& picture : pictures)
        for (const std::uint32_t type : {stored, rle, rgb_order})
            for (const int width : {1, 3, 4, 299}) {
                const int height = 40;
                const bytes raster = fixtures::sun_raster_32(std::uint32_t(width), height, type, picture.pixel);
                const std::string what = std::string(picture.what) + ", type " + std::to_string(type) + ", " +
                                         std::to_string(width) + " wide";
                qv::image_freeimage decoded;
                if (!load_without_tags(decoded, raster, "pixels.ras")) {
                    ADD_FAILURE() << what;
                    continue;
                }
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x)
                        ASSERT_EQ(decoded.get(x, y), 0xFF000000u | picture.pixel(x, y)) << what << ", pixel " << x << ", " << y;
                EXPECT_NE(damage_of(bytes(raster.begin(), raster.end() - 1)).find(std::to_string(width) + " × 40 pixels"),
                          std::string::npos)
                    << what << ", a byte short";
            }
}

// A TGA 2.0 file's postage stamp is a thumbnail FreeImage decodes on every load, reading as many
// bytes as it declares: the decoder is handed the file without the link to it.
TEST(FormatStructure, ATargasPostageStampIsNotDecoded) {
    const fixtures::bytes stamp_whole = fixtures::targa_with_postage_stamp(
        fixtures::targa(2, 2, 24, 2, fixtures::bytes(12, 0x40)), 2, 2, fixtures::bytes(12, 0x80));
    const fixtures::bytes stamp_claiming_more = fixtures::targa_with_postage_stamp(
        fixtures::targa(2, 2, 24, 2, fixtures::bytes(12, 0x40)), 255, 255, {1, 2, 3});
    const auto decoded = [](const fixtures::bytes& file, bool whole_file) {
        qv::image_freeimage::init();
        const qv::freeimage_memory memory(FreeImage_OpenMemory(const_cast<BYTE*>(file.data()), DWORD(file.size())));
        return whole_file ? qv::freeimage_bitmap(FreeImage_LoadFromMemory(FIF_TARGA, memory.get(), 0))
                          : qv::load_main_picture(FIF_TARGA, memory.get(), file.data(), file.size(), 0);
    };
    // The fixture's stamp is one FreeImage decodes.
    const qv::freeimage_bitmap plain = decoded(stamp_whole, true);
    ASSERT_TRUE(plain);
    EXPECT_NE(FreeImage_GetThumbnail(plain.get()), nullptr);
    for (const fixtures::bytes* file : {&stamp_whole, &stamp_claiming_more}) {
        const qv::freeimage_bitmap picture = decoded(*file, false);
        ASSERT_TRUE(picture);
        EXPECT_EQ(FreeImage_GetThumbnail(picture.get()), nullptr);
        EXPECT_EQ(FreeImage_GetWidth(picture.get()), 2u);
        EXPECT_EQ(FreeImage_GetScanLine(picture.get(), 0)[0], 0x40);
    }
}

// A BMP the reader refuses, or would decode with other colours than the file's (it takes 16-bit
// pixels in fields of 5, 6 and 5 or 5 each, and 32-bit ones as bytes of blue, green, red and
// alpha, whatever masks the file gives), is named with what it is; bit fields with alpha
// (compression 6), which the reader refuses by that number, are read as the bit fields they are.
TEST(FormatStructure, BmpsOfKindsTheReaderMisreadsAreNamed) {
    fixtures::scratch files;
    const auto grey = [](int, int) { return 0xFF808080u; };
    const auto with = [](bytes file, std::size_t at, std::initializer_list<unsigned char> values) {
        std::copy(values.begin(), values.end(), file.begin() + std::ptrdiff_t(at));
        return file;
    };
    const bytes v5 = fixtures::bmp_with_newer_header({124, 4, 4, 24, 0, {}}, grey);
    const bytes v5_32 = fixtures::bmp_with_newer_header({124, 4, 4, 32, 0xFF000000, {}}, grey);
    // Compression at 30; the masks of red, green, blue and alpha at 54, 58, 62 and 66.
    const struct {
        const char* what;
        bytes file;
        const char* named;
    } cases[] = {
        {"pixels in JPEG", with(v5, 30, {4}), "it is a BMP holding a JPEG, a kind of picture that is not supported"},
        {"pixels in PNG", with(v5, 30, {5}), "it is a BMP holding a PNG"},
        {"CMYK", with(v5, 30, {12}), "it is a CMYK BMP"},
        {"a compression of no known kind", with(v5, 30, {9}), "compression of number 9, which is of no known kind"},
        {"a header of 100 bytes", with(v5, 14, {100}), "a BMP whose header of 100 bytes is of no known version"},
        {"RLE8 stored top first", fixtures::bmp(8, -2, 8, 1, {0, 1}), "a run-length coded BMP whose rows are stored top first"},
        {"RLE8 at 4 bits a pixel", fixtures::bmp(8, 2, 4, 1, {0, 1}), "a BMP in RLE8 at 4 bits a pixel"},
        {"32-bit masks of red, green, blue, alpha from the top byte down",
         with(v5_32, 54, {0, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0}),
         "a BMP of 32-bit pixels in bit fields of red, green, blue and alpha masks FF000000, 00FF0000, 0000FF00 and 000000FF"},
        {"16-bit fields of 4 bits",
         with(fixtures::bmp_with_newer_header({124, 4, 4, 16, 0, {}}, grey), 54, {0, 0x0F, 0, 0, 0xF0, 0, 0, 0, 0x0F}),
         "a BMP of 16-bit pixels in bit fields"},
    };
    for (const auto& c : cases) {
        qv::image_freeimage image;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(load_bytes(image, c.file, "kind.bmp")) << c.what;
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(image.load_failure().toStdString().find(c.named) != std::string::npos)
            << c.what << ": " << image.load_failure().toStdString();
        // Nor is its header's size believed.
        const QString path = files.path("kind.bmp");
        fixtures::write_file(path, c.file);
        EXPECT_FALSE(qv::stored_pixel_size(path)) << c.what;
    }

    // Two pixels, red and green, of 32 bits: after a 40-byte header, four masks (the last
    // alpha's) and the red one half transparent; without bit fields, the fourth byte reserved
    // (0, as Windows writes it: the picture is opaque) or holding alpha where any is not 0. Bit
    // fields without an alpha mask (three masks after a 40-byte header, a 52-byte header) give the
    // fourth byte no meaning; an alpha mask whose alpha is 0 everywhere is an unused channel.
    const bytes fields = {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0xFF};
    bytes with_fields = {0, 0, 0xFF, 0x80, 0, 0xFF, 0, 0xFF};
    with_fields.insert(with_fields.begin(), fields.begin(), fields.end());
    bytes with_three_fields = {0, 0, 0xFF, 0x80, 0, 0xFF, 0, 0};
    with_three_fields.insert(with_three_fields.begin(), fields.begin(), fields.begin() + 12);
    const auto red_and_green = [](int x, int) { return x == 0 ? 0x00FF0000u : 0x0000FF00u; };
    // The fourth byte of the first pixel after a 52-byte header set.
    const auto fourth_byte_set = [&with](bytes v2) { return with(v2, 14 + 52 + 3, {0x80}); };
    const struct {
        const char* what;
        bytes file;
        std::uint32_t red, green;
    } decoded_cases[] = {
        {"bit fields with alpha after a 40-byte header", with(fixtures::bmp(2, 1, 32, 6, with_fields), 10, {14 + 40 + 16}),
         0x80FF0000u, 0xFF00FF00u},
        {"reserved bytes after a 40-byte header", fixtures::bmp(2, 1, 32, 0, {0, 0, 0xFF, 0, 0, 0xFF, 0, 0}), 0xFFFF0000u,
         0xFF00FF00u},
        {"reserved bytes after a V5 header", with(fixtures::bmp_with_newer_header({124, 2, 1, 32, 0, {}}, red_and_green), 30, {0}),
         0xFFFF0000u, 0xFF00FF00u},
        {"alpha without bit fields", fixtures::bmp(2, 1, 32, 0, {0, 0, 0xFF, 0x80, 0, 0xFF, 0, 0}), 0x80FF0000u, 0x0000FF00u},
        {"bit fields without an alpha mask after a 40-byte header",
         with(fixtures::bmp(2, 1, 32, 3, with_three_fields), 10, {14 + 40 + 12}), 0xFFFF0000u, 0xFF00FF00u},
        {"bit fields after a 52-byte header", fourth_byte_set(fixtures::bmp_with_newer_header({52, 2, 1, 32, 0, {}}, red_and_green)),
         0xFFFF0000u, 0xFF00FF00u},
        {"alpha 0 everywhere after a 56-byte header", fixtures::bmp_with_newer_header({56, 2, 1, 32, 0xFF000000, {}}, red_and_green),
         0xFFFF0000u, 0xFF00FF00u},
        {"alpha 0 everywhere after a V5 header", fixtures::bmp_with_newer_header({124, 2, 1, 32, 0xFF000000, {}}, red_and_green),
         0xFFFF0000u, 0xFF00FF00u},
    };
    for (const auto& c : decoded_cases) {
        qv::image_freeimage decoded;
        testing::internal::CaptureStderr();
        const bool loaded = load_bytes(decoded, c.file, "alpha.bmp");
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(loaded) << c.what << ": " << decoded.load_failure().toStdString();
        EXPECT_EQ(decoded.get(0, 0), c.red) << c.what;
        EXPECT_EQ(decoded.get(1, 0), c.green) << c.what;
    }
}

// A file of a format loading does not take is refused by its format's name, before any decoder
// sees it: by the load, also under a JPEG's name, and by the header's size. So is a kind of a
// format taken that its reader can't show as its file does, named as not supported: Sun rasters of
// 1 and 8 bits whose colour map is raw (the format does not say how such a map reads; the reader
// skipped it and showed every pixel black), and SGI images of 16 bits a channel (which the reader
// refuses), and lossless and hierarchical JPEGs (which libjpeg refuses: "Unsupported JPEG process").
// TIFFs of kinds FreeImage's reader took for others are decoded now, by libtiff.
TEST(FormatStructure, FormatsNotTakenAndKindsNotSupportedAreRefusedByName) {
    fixtures::scratch files;
    const fixtures::photograph_files written;
    constexpr std::uint32_t raw_map = 2;
    const bytes lossless = fixtures::lossless_jpeg(8, 4, [](int x, int y) { return std::uint32_t(x * 0x200810 + y * 0x40); });
    // A DHP marker segment, whose body is a frame header's, before the frame: a hierarchical file.
    bytes hierarchical = lossless;
    const bytes progression = {0xFF, 0xDE, 0, 17, 8, 0, 4, 0, 8, 3, 1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0};
    hierarchical.insert(hierarchical.begin() + 2, progression.begin(), progression.end());
    const auto tiff_of = [](const fixtures::tiff_sample_layout& layout) { return fixtures::tiff_of_samples(layout); };
    const auto with_pixels = [](bytes raster, const bytes& pixels) {
        raster.insert(raster.end(), pixels.begin(), pixels.end());
        return raster;
    };
    const struct {
        const char* name;
        bytes file;
        const char* named;
    } cases[] = {
        // FreeImage tells a PICT by its name alone.
        {"picture.pct", written.by_imagemagick({"PICT:"}), "it is a PICT picture, a format that is not taken"},
        // FreeImage as built here decodes no JPEG XR file (it writes none either): its container
        // is told by its signature.
        {"picture.jxr", bytes{'I', 'I', 0xBC, 0x01, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         "it is a JPEG-XR picture, a format that is not taken (FreeImage as built here decodes none"},
        {"raw.ras", with_pixels(fixtures::sun_raster(4, 2, 8, raw_map, bytes(768, 0x80)), bytes(8, 7)),
         "it is a Sun raster of 8 bits a pixel with a raw colour map, a kind of picture that is not supported"},
        {"bits.ras", with_pixels(fixtures::sun_raster(8, 2, 1, raw_map, {1, 2, 3, 4, 5, 6}), bytes(4, 0xF0)),
         "it is a Sun raster of 1 bit a pixel with a raw colour map, a kind of picture that is not supported"},
        {"deep.sgi", written.by_imagemagick({"-depth", "16", "SGI:"}),
         "it is an SGI image of 16 bits a channel, a kind of picture that is not supported"},
        // TIFFs of kinds no rule shows (tiff_plan.h).
        {"signed_indexed.tif", tiff_of({PHOTOMETRIC_PALETTE, 8, 1, false, SAMPLEFORMAT_INT}), "it is a TIFF in indexed colours in signed integers at 8 bits a channel"},
        {"two_inks.tif", tiff_of({PHOTOMETRIC_SEPARATED, 8, 2, true}), "it is a TIFF in inks other than CMYK (2 inks) at 8 bits a channel"},
        {"lossless.jpg", lossless, "it is a lossless JPEG, a kind of picture that is not supported"},
        {"hierarchical.jpg", hierarchical, "it is a hierarchical JPEG, a kind of picture that is not supported"},
    };
    for (const auto& c : cases) {
        const QString path = files.path(c.name);
        fixtures::write_file(path, c.file);
        qv::image_freeimage image;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(image.load(path, qv::metadata_map()));
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(image.load_failure().startsWith(c.named)) << c.name << ": " << image.load_failure().toStdString();
        EXPECT_FALSE(qv::stored_pixel_size(path)) << c.name;
    }
    // TIFFs whose samples FreeImage's reader took for others (it stopped the program on an
    // assertion or a bad address, showed an indexed picture with alpha all black) or refused, named
    // before: libtiff's road decodes them, and their header gives their size.
    const struct {
        const char* name;
        bytes file;
    } decoded[] = {
        {"samples.tif", tiff_of({PHOTOMETRIC_MINISBLACK, 1, 32, false, SAMPLEFORMAT_UINT, false})},
        {"planes.tif", tiff_of({PHOTOMETRIC_MINISWHITE, 1, 1, true})},
        {"planes4.tif", tiff_of({PHOTOMETRIC_MINISBLACK, 4, 2, true})},
        {"indexed4.tif", tiff_of({PHOTOMETRIC_PALETTE, 4, 4})},
        {"indexed_alpha.tif", written.by_imagemagick({"-blur", "0x4", "-alpha", "set", "-colors", "200", "-type", "PaletteAlpha", "TIFF:"})},
        {"float_cmyk.tif", tiff_of({PHOTOMETRIC_SEPARATED, 32, 4, false, SAMPLEFORMAT_IEEEFP})},
        {"half_cmyk.tif", tiff_of({PHOTOMETRIC_SEPARATED, 16, 4, false, SAMPLEFORMAT_IEEEFP})},
    };
    for (const auto& c : decoded) {
        const QString path = files.path(c.name);
        fixtures::write_file(path, c.file);
        qv::image_freeimage image;
        testing::internal::CaptureStdout();
        EXPECT_TRUE(image.load(path, qv::metadata_map())) << c.name << ": " << image.load_failure().toStdString();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(qv::stored_pixel_size(path), QSize(image.width(), image.height())) << c.name;
    }
}

// A raw colour map is skipped where the pixels hold their colours.
TEST(FormatStructure, ARawColourMapIsSkippedBeforeTrueColour) {
    constexpr std::uint32_t raw_map = 2;
    bytes raster = fixtures::sun_raster(2, 1, 24, raw_map, bytes(9, 1));
    raster.insert(raster.end(), {10, 20, 30, 40, 50, 60});
    qv::image_freeimage true_colour;
    ASSERT_TRUE(load_without_tags(true_colour, raster, "colour.ras"));
    EXPECT_EQ(true_colour.get(0, 0), 0xFF1E140Au);
}

}  // namespace
