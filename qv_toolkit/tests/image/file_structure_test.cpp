// A photograph's structure against its size: files that claim more than they hold are damaged,
// and every road into the library (the load of the export and the preview, the thumbnail's, the
// header's size, the PNG profile reader) refuses them before a decoder allocates what they
// claim; sound files of every kind the decoders meet, the most compressed among them, as this
// library's encoders and other tools write them, pass.
#include "fixtures.h"
#include "format_fixtures.h"

#include <qv/image/formats/decode_cost.h>
#include <qv/image/formats/file_structure.h>
#include <qv/image/formats/format_structure.h>
#include <qv/image/formats/image_format.h>
#include <qv/image/image_freeimage.h>
#include <qv/image/image_load_reduced.h>
#include <qv/image/png_in_memory.h>
#include <qv/image/stored_pixel_size.h>

#include <QByteArray>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <numeric>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using fixtures::bytes;
using qv::image_freeimage;

std::string damage_of(const bytes& file) {
    return qv::structure_damage(file.data(), file.size());
}

// The damage of `file` as it is decoded: its format told by its contents.
std::string format_damage_of(const bytes& file) {
    return qv::format_damage(qv::format_of(file.data(), file.size(), QString()), file.data(), file.size());
}

bytes cut(bytes file, std::size_t size) {
    file.resize(size);
    return file;
}

// `dib` encoded by FreeImage as `fif` with `flags`.
bytes encoded(FIBITMAP* dib, FREE_IMAGE_FORMAT fif, int flags = 0) {
    fixtures::scratch files;
    fixtures::save(dib, fif, files.path("picture"), flags);
    return fixtures::read_file(files.path("picture"));
}

qv::freeimage_bitmap flat(int width, int height) {
    return fixtures::rgb24(width, height, [](int, int) { return 0x808080u; });
}

// A TIFF written with libtiff whose first strip or tile holds `data_bytes` bytes written raw, compressed
// as `compression` says, for `width` × `height` grey pixels of `bits`: one strip, or tiles of `tile_side`.
bytes tiff_with_raw_strile(int width, int height, std::uint16_t compression, std::size_t data_bytes, int tile_side = 0,
                           std::uint16_t bits = 8) {
    fixtures::scratch files;
    const QString path = files.path("raw.tif");
    TIFF* tif = TIFFOpen(path.toUtf8().constData(), "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, std::uint32_t(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, std::uint32_t(height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, std::uint16_t(1));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    if (tile_side > 0) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, std::uint32_t(tile_side));
        TIFFSetField(tif, TIFFTAG_TILELENGTH, std::uint32_t(tile_side));
    } else {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, std::uint32_t(height));
    }
    const bytes data(data_bytes, 0);
    if (tile_side > 0)
        TIFFWriteRawTile(tif, 0, const_cast<unsigned char*>(data.data()), tmsize_t(data.size()));
    else
        TIFFWriteRawStrip(tif, 0, const_cast<unsigned char*>(data.data()), tmsize_t(data.size()));
    TIFFClose(tif);
    return fixtures::read_file(path);
}

TEST(FileStructure, FilesThatClaimMoreThanTheyHoldAreDamaged) {
    const bytes png = encoded(fixtures::rgb24(64, 64, [](int x, int y) { return std::uint32_t(x * 977 + y * 131); }).get(), FIF_PNG);
    const bytes jpeg = encoded(flat(64, 64).get(), FIF_JPEG, 90);
    const struct {
        const char* what;
        bytes file;
        const char* named;  // what the clause names
    } cases[] = {
        {"a PNG text chunk of 1.6 GB", fixtures::png_with_chunk_claiming("tEXt", 1'600'000'000, 16384), "tEXt chunk claims 1600000000 bytes"},
        {"a PNG cut inside its image data", cut(png, png.size() / 2), "IDAT chunk claims"},
        {"a PNG cut inside its end chunk", cut(png, png.size() - 2), "IEND chunk claims 0 bytes"},
        {"PNG pixels over a row of data", fixtures::png_claiming_pixels(20000, 20000), "20000 × 20000 pixels"},
        {"a JPEG cut inside a marker segment", cut(jpeg, 30), "marker segment claims"},
        {"JPEG pixels over a few bytes", fixtures::jpeg_claiming_pixels(20000, 20000), "20000 × 20000 pixels"},
        {"TIFF strips beyond the end", fixtures::tiff_claiming_pixels(20000, 20000, false), "strip 1 of 1250 claims"},
        {"TIFF tiles beyond the end", fixtures::tiff_claiming_pixels(20000, 20000, true), "tile 1 of 6241 claims"},
        {"deflated TIFF pixels over a few bytes", tiff_with_raw_strile(20000, 20000, COMPRESSION_ADOBE_DEFLATE, 64), "20000 × 20000 pixels"},
        {"LZW TIFF pixels over a few bytes", tiff_with_raw_strile(20000, 20000, COMPRESSION_LZW, 64), "20000 × 20000 pixels"},
        // The decoder fills whole tiles, also where they reach beyond the picture.
        {"a small picture in a huge LZW tile", tiff_with_raw_strile(20, 10, COMPRESSION_LZW, 64, 32768), "20 × 10 pixels"},
    };
    for (const auto& c : cases) {
        const std::string damage = damage_of(c.file);
        EXPECT_EQ(damage.rfind("the file is damaged: ", 0), 0u) << c.what << ": " << damage;
        EXPECT_NE(damage.find(c.named), std::string::npos) << c.what << ": " << damage;
    }
}

// A JPEG of one frame of `marker`, `width` × `height` pixels of `components` samples of
// `precision` bits, whose scan is `scan_bytes` bytes (no end marker follows them).
bytes jpeg_frame(unsigned char marker, std::uint16_t width, std::uint16_t height, int components, int precision,
                 std::size_t scan_bytes) {
    const auto put_16 = [](bytes& out, std::size_t value) {
        out.push_back(static_cast<unsigned char>(value >> 8));
        out.push_back(static_cast<unsigned char>(value));
    };
    bytes jpeg = {0xFF, 0xD8, 0xFF, marker};
    put_16(jpeg, 8 + 3 * std::size_t(components));
    jpeg.push_back(static_cast<unsigned char>(precision));
    put_16(jpeg, height);
    put_16(jpeg, width);
    jpeg.push_back(static_cast<unsigned char>(components));
    for (int c = 0; c < components; ++c)
        jpeg.insert(jpeg.end(), {static_cast<unsigned char>(c + 1), 0x11, 0});
    jpeg.insert(jpeg.end(), {0xFF, 0xDA});
    put_16(jpeg, 6 + 2 * std::size_t(components));
    jpeg.push_back(static_cast<unsigned char>(components));
    for (int c = 0; c < components; ++c)
        jpeg.insert(jpeg.end(), {static_cast<unsigned char>(c + 1), 0});
    jpeg.insert(jpeg.end(), {0, 63, 0});
    jpeg.resize(jpeg.size() + scan_bytes, 0x2A);
    return jpeg;
}

// libjpeg looks for the next marker past bytes that are none (0x00 and the like, with a warning),
// past fill bytes (0xFF) and stuffed zeros (0xFF 0x00), and past the two bytes of an application
// segment's length that is too short to be one: the check reads the segments as it does, so the
// frame behind them is measured, and a sound picture behind them still passes and decodes.
TEST(FileStructure, MarkersAreFoundAsLibjpegFindsThem) {
    const struct {
        const char* what;
        bytes after_frame;
    } cases[] = {
        {"a stray zero", {0x00}},
        {"stray bytes", {0x00, 0x12, 0x34, 0xD9}},
        {"a stuffed zero", {0xFF, 0x00}},
        {"fill bytes", {0xFF, 0xFF, 0xFF}},
        {"stray bytes, fill bytes and a stuffed zero", {0x07, 0xFF, 0x00, 0x09, 0xFF, 0xFF}},
        {"an application segment of length 0", {0xFF, 0xE5, 0x00, 0x00}},
        {"a comment of length 1, then a stray byte", {0xFF, 0xFE, 0x00, 0x01, 0x00}},
    };
    for (const auto& c : cases) {
        const std::string damage = damage_of(fixtures::jpeg_claiming_pixels(30000, 30000, c.after_frame));
        EXPECT_NE(damage.find("30000 × 30000 pixels"), std::string::npos) << c.what << ": " << damage;

        const bytes sound = fixtures::jpeg_claiming_pixels(64, 64, c.after_frame);
        EXPECT_EQ(damage_of(sound), "") << c.what;
        image_freeimage decoded;
        testing::internal::CaptureStderr();
        const QByteArray contents(reinterpret_cast<const char*>(sound.data()), int(sound.size()));
        EXPECT_TRUE(decoded.load_contents(contents, "sound.jpg", qv::metadata_source([]() -> const qv::metadata_map& {
                                              static const qv::metadata_map none;
                                              return none;
                                          })))
            << c.what << ": " << decoded.load_failure().toStdString();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(decoded.width(), 64) << c.what;
    }
}

// A TIFF strip's bytes hold its pixels once, however many strips point at them: what the strips
// or tiles can hold is the bytes of the file they cover, each byte once, in whatever order they
// are listed.
TEST(FileStructure, StripsThatShareTheirBytesCountThemOnce) {
    for (const bool out_of_order : {false, true})
        EXPECT_NE(damage_of(fixtures::tiff_sharing_one_strip(20000, 20000, out_of_order)).find("20000 × 20000 pixels"),
                  std::string::npos)
            << (out_of_order ? "listed out of order" : "listed in order");

    // The strips of white rows, deflated as far as zlib goes (near deflate's greatest ratio, so
    // that one strip left out would make the picture more than its data could hold), written in
    // these orders: each strip lies beside the others, listed as written.
    constexpr std::uint32_t width = 4000, height = 1200, strip_rows = 100, strips = height / strip_rows;
    const auto in_order = [] {
        std::vector<std::uint32_t> order(strips);
        std::iota(order.begin(), order.end(), 0u);
        return order;
    };
    const struct {
        const char* what;
        std::vector<std::uint32_t> written;
    } orders[] = {
        {"in order", in_order()},
        {"last to first", [&] { auto o = in_order(); std::reverse(o.begin(), o.end()); return o; }()},
        {"in order but the last two", [&] { auto o = in_order(); std::swap(o[strips - 2], o[strips - 1]); return o; }()},
        {"the first written last", [&] { auto o = in_order(); std::rotate(o.begin(), o.begin() + 1, o.end()); return o; }()},
    };
    fixtures::scratch files;
    const bytes white(std::size_t(width) * 3 * strip_rows, 0xFF);
    for (const auto& o : orders) {
        TIFF* tif = TIFFOpen(files.utf8("white.tif").c_str(), "w");
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, std::uint16_t(8));
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, std::uint16_t(3));
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
        TIFFSetField(tif, TIFFTAG_ZIPQUALITY, 9);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, strip_rows);
        for (const std::uint32_t strip : o.written)
            TIFFWriteEncodedStrip(tif, strip, const_cast<unsigned char*>(white.data()), tmsize_t(white.size()));
        TIFFClose(tif);
        const bytes file = fixtures::read_file(files.path("white.tif"));
        EXPECT_EQ(damage_of(file), "") << o.what;

        tif = TIFFOpen(files.utf8("white.tif").c_str(), "r");
        std::uint64_t data = 0, least = UINT64_MAX;
        std::vector<std::uint64_t> offsets;
        for (std::uint32_t strip = 0; strip < strips; ++strip) {
            data += TIFFGetStrileByteCount(tif, strip);
            least = std::min<std::uint64_t>(least, TIFFGetStrileByteCount(tif, strip));
            offsets.push_back(TIFFGetStrileOffset(tif, strip));
        }
        TIFFClose(tif);
        EXPECT_LT((data - least) * 1032, std::uint64_t(width) * 3 * height) << o.what << ": one strip less is too little";
        EXPECT_EQ(std::is_sorted(offsets.begin(), offsets.end()), o.written == in_order()) << o.what;
    }
}

// Where a coding has no known greatest ratio, a picture no larger than cameras make (160 million
// pixels) passes whatever its data; a larger one while its data is at least a 1032nd of the memory
// its decode takes, and no more: the TIFF road's 32-bit bitmap and the strip beside it (a row of it
// where the strip is larger than 128 MB), or libtiff's RGBA reading's strip and band of pixels;
// the other readers fill a bitmap at the file's own depth, laid out into a 32-bit one (64 bits
// first where the samples are deeper than 8 bits); whole tiles included.
TEST(FileStructure, CodingsWithoutAKnownRatioCostNoMoreThanAPhotograph) {
    // 20000 × 8001 pixels are just past a camera's.
    constexpr int wide = 20000, rows = 8001;
    // 12000 × 13333 pixels are just within a camera's, and pass in a few bytes.
    constexpr int camera_wide = 12000, camera_rows = 13333;
    constexpr std::uint64_t band_bound = std::uint64_t(128) << 20;
    const auto grey_8 = [](std::uint64_t w, std::uint64_t h) { return (w + 4 * w) * h; };
    // One strip of 8-bit grey, larger than the bound: read a row at a time.
    const auto tiff_grey_8 = [](std::uint64_t w, std::uint64_t h) { return 4 * w * h + w; };
    const auto tiff_bilevel = [](std::uint64_t w, std::uint64_t h) { return 4 * w * h + (w + 7) / 8 * h; };
    const auto tiff_rgba_reading = [&](std::uint64_t w, std::uint64_t h) { return 4 * w * h + w * h + band_bound; };
    const struct {
        const char* coding;
        std::function<bytes(int width, int height, std::size_t data)> file;
        std::function<std::uint64_t(std::uint64_t width, std::uint64_t height)> cost;  // of the decode
    } cases[] = {
        {"TIFF, JPEG", [](int w, int h, std::size_t d) { return tiff_with_raw_strile(w, h, COMPRESSION_JPEG, d); }, tiff_grey_8},
        {"TIFF, old-style JPEG", [](int w, int h, std::size_t d) { return tiff_with_raw_strile(w, h, COMPRESSION_OJPEG, d); },
         tiff_rgba_reading},
        {"TIFF, CCITT RLE", [](int w, int h, std::size_t d) { return tiff_with_raw_strile(w, h, COMPRESSION_CCITTRLE, d, 0, 1); },
         tiff_bilevel},
        {"TIFF, CCITT group 3", [](int w, int h, std::size_t d) { return tiff_with_raw_strile(w, h, COMPRESSION_CCITTFAX3, d, 0, 1); },
         tiff_bilevel},
        {"TIFF, CCITT group 4", [](int w, int h, std::size_t d) { return tiff_with_raw_strile(w, h, COMPRESSION_CCITTFAX4, d, 0, 1); },
         tiff_bilevel},
        {"TIFF, JBIG", [](int w, int h, std::size_t d) { return tiff_with_raw_strile(w, h, COMPRESSION_JBIG, d, 0, 1); }, tiff_bilevel},
        {"TIFF, LZMA", [](int w, int h, std::size_t d) { return tiff_with_raw_strile(w, h, COMPRESSION_LZMA, d); }, tiff_grey_8},
        {"TIFF, ZSTD", [](int w, int h, std::size_t d) { return tiff_with_raw_strile(w, h, COMPRESSION_ZSTD, d); }, tiff_grey_8},
        {"TIFF, WebP", [](int w, int h, std::size_t d) { return tiff_with_raw_strile(w, h, COMPRESSION_WEBP, d); }, tiff_grey_8},
        {"JPEG, arithmetic", [](int w, int h, std::size_t d) { return jpeg_frame(0xC9, std::uint16_t(w), std::uint16_t(h), 1, 8, d); }, grey_8},
        {"JPEG, arithmetic, progressive",
         [](int w, int h, std::size_t d) { return jpeg_frame(0xCA, std::uint16_t(w), std::uint16_t(h), 1, 8, d); }, grey_8},
        {"JPEG, lossless", [](int w, int h, std::size_t d) { return jpeg_frame(0xC3, std::uint16_t(w), std::uint16_t(h), 1, 8, d); }, grey_8},
        {"JPEG, hierarchical", [](int w, int h, std::size_t d) { return jpeg_frame(0xC5, std::uint16_t(w), std::uint16_t(h), 1, 8, d); }, grey_8},
        // Its bitmap of a byte a pixel, also at 4 bits.
        {"BMP, RLE8", [](int w, int h, std::size_t d) { return fixtures::bmp(w, h, 8, 1, bytes(d, 0)); }, grey_8},
        {"BMP, RLE4", [](int w, int h, std::size_t d) { return fixtures::bmp(w, h, 4, 2, bytes(d, 0)); }, grey_8},
    };
    for (const auto& c : cases) {
        const std::size_t least = (c.cost(wide, rows) + 1031) / 1032;
        EXPECT_EQ(format_damage_of(c.file(camera_wide, camera_rows, 16)), "") << c.coding << ", a camera's picture in 16 bytes";
        EXPECT_EQ(format_damage_of(c.file(wide, rows, least)), "") << c.coding << ", past a camera's, at the bound";
        for (const auto& [what, file] : {std::pair{"a byte less", c.file(wide, rows, least - 1)},
                                         std::pair{"a row more", c.file(wide, rows + 1, least)}}) {
            const std::string past = format_damage_of(file);
            EXPECT_EQ(past.rfind(qv::too_large_to_load, 0), 0u) << c.coding << ", " << what << ": " << past;
        }
    }

    // What the decoder fills counts: whole tiles beyond a small picture, and samples deeper than
    // 8 bits (12 bits in three, 4.5 bytes a pixel, laid out at 64 bits and then 32).
    constexpr std::uint64_t tile_side = 12800;  // 163,840,000 pixels
    constexpr std::size_t tile_least = (tile_side * tile_side * (1 + 4) + 1031) / 1032;
    EXPECT_EQ(format_damage_of(tiff_with_raw_strile(20, 10, COMPRESSION_ZSTD, tile_least, tile_side)), "");
    EXPECT_NE(format_damage_of(tiff_with_raw_strile(20, 10, COMPRESSION_ZSTD, tile_least - 1, tile_side)), "");
    const std::size_t deep_least = (std::uint64_t(wide) * rows * 3 * 12 / 8 + std::uint64_t(wide) * rows * (8 + 4) + 1031) / 1032;
    EXPECT_EQ(format_damage_of(jpeg_frame(0xC9, wide, rows, 3, 12, deep_least)), "");
    EXPECT_NE(format_damage_of(jpeg_frame(0xC9, wide, rows, 3, 12, deep_least - 1)), "");
}

// A TIFF whose rows no bitmap of FreeImage's holds (it counts a row's bits in 32 unsigned bits,
// and takes sides as ints) is too large to load, whatever its data: one of 1-bit pixels, laid out
// at 32 bits a pixel, up to 134,217,727 pixels wide, on every road.
TEST(FileStructure, TiffsNoBitmapHoldsAreTooLargeToLoad) {
    const auto bilevel = [](std::uint32_t width, std::uint32_t height) {
        return tiff_with_raw_strile(int(width), int(height), COMPRESSION_ZSTD, 16, 0, 1);
    };
    EXPECT_EQ(format_damage_of(bilevel(134'217'727, 1)), "");
    EXPECT_EQ(format_damage_of(bilevel(134'217'728, 1)),
              "it is too large to load: its 134217728 × 1 pixels are wider than a picture can be held (134217727 pixels)");
    fixtures::scratch files;
    fixtures::write_file(files.path("wide.tif"), bilevel(140'000'000, 1));
    qv::image_freeimage image;
    EXPECT_FALSE(image.load(files.path("wide.tif"), qv::metadata_map()));
    EXPECT_EQ(image.load_failure().toStdString().rfind(qv::too_large_to_load, 0), 0u) << image.load_failure().toStdString();
    EXPECT_FALSE(qv::stored_pixel_size(files.path("wide.tif")));
}

// FreeImage inflates a PNG's compressed texts (each up to 8 MB) and holds them, and the program
// takes no text from it (ExifTool reads the tags): it is given the file without them. Their
// inflated size is measured, up to 64 MB in all, no photograph's texts come near: more is damaged.
TEST(FileStructure, CompressedPngTextsAreMeasuredAndNotDecoded) {
    constexpr std::size_t most = std::size_t(64) << 20;
    const struct {
        const char* what;
        bytes file;
        bool damaged;
    } cases[] = {
        {"zTXt, 64 MB in all", fixtures::png_with_compressed_texts(16, most / 16), false},
        {"zTXt, a byte more", fixtures::png_with_compressed_texts(16, most / 16 + 1), true},
        {"iTXt, 64 MB in all", fixtures::png_with_compressed_texts(16, most / 16, true), false},
        {"iTXt, a byte more", fixtures::png_with_compressed_texts(16, most / 16 + 1, true), true},
        {"zTXt, 200 of 8 MB", fixtures::png_with_compressed_texts(200, 8'000'000), true},
    };
    for (const auto& c : cases) {
        const std::string damage = damage_of(c.file);
        if (c.damaged)
            EXPECT_TRUE(damage.rfind("the file is damaged: ", 0) == 0 && damage.find("compressed chunks (texts") != std::string::npos)
                << c.what << ": " << damage;
        else
            EXPECT_EQ(damage, "") << c.what;
    }

    // Within the bound: the same pixels and profile as without the texts, none of them inflated,
    // nor by the header's size (FreeImage reads a PNG's texts with its header).
    const bytes profile = fixtures::adobe_rgb_profile_bytes();
    const bytes plain = fixtures::png_with_compressed_texts(0, 0, false, profile);
    const bytes texts = fixtures::png_with_compressed_texts(16, (most - profile.size()) / 16, false, profile);
    const qv::metadata_map none;
    const qv::metadata_source no_tags([&none]() -> const qv::metadata_map& { return none; });
    image_freeimage from_plain, from_texts;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(from_plain.load_contents(QByteArray(reinterpret_cast<const char*>(plain.data()), int(plain.size())), "plain.png", no_tags));
    const QByteArray shared(reinterpret_cast<const char*>(texts.data()), int(texts.size()));
    const long peak = fixtures::peak_megabytes_during(
        [&] { ASSERT_TRUE(from_texts.load_contents(shared, "texts.png", no_tags)); });
    testing::internal::GetCapturedStdout();
    EXPECT_LT(peak, fixtures::resident_megabytes() + 32) << "MB at the peak";
    EXPECT_EQ(shared, QByteArray(reinterpret_cast<const char*>(texts.data()), int(texts.size()))) << "the bytes given";
    ASSERT_EQ(from_texts.size(), from_plain.size());
    EXPECT_EQ(std::memcmp(from_texts.data(), from_plain.data(), std::size_t(from_plain.size())), 0);
    const FIICCPROFILE* a = from_plain.get_icc_profile();
    const FIICCPROFILE* b = from_texts.get_icc_profile();
    ASSERT_TRUE(a && b && a->size > 0);
    EXPECT_EQ(bytes(static_cast<unsigned char*>(a->data), static_cast<unsigned char*>(a->data) + a->size),
              bytes(static_cast<unsigned char*>(b->data), static_cast<unsigned char*>(b->data) + b->size));
    EXPECT_EQ(qv::png_icc_profile(texts.data(), texts.size()), profile);

    fixtures::scratch files;
    fixtures::write_file(files.path("texts.png"), texts);
    std::optional<QSize> from_bytes, from_file;
    const long size_peak = fixtures::peak_megabytes_during([&] {
        from_bytes = qv::stored_pixel_size(shared, "texts.png");
        from_file = qv::stored_pixel_size(files.path("texts.png"));
    });
    EXPECT_LT(size_peak, fixtures::resident_megabytes() + 32) << "MB at the peak of the header's size";
    EXPECT_EQ(from_bytes, QSize(64, 64));
    EXPECT_EQ(from_file, QSize(64, 64));
}

// ExifTool inflates a PNG's compressed chunks whole to read its tags, without a bound: the
// profile, EXIF marked compressed and the texts, also past the end chunk and in MNG and JNG
// files, are measured together, 64 MB in all; what it does not inflate is not counted.
TEST(FileStructure, WhatExifToolInflatesIsMeasuredInAll) {
    constexpr std::uint64_t most = std::uint64_t(64) << 20;
    // A chunk of `type` whose data is `head`, then a stream of `zeros` zeros.
    const auto inflating = [](const char* type, bytes head, std::uint64_t zeros) {
        const bytes stream = fixtures::deflated_zeros(zeros);
        head.insert(head.end(), stream.begin(), stream.end());
        return fixtures::png_chunk{type, head};
    };
    const bytes text_head = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
    const bytes compressed_exif = {0, 0, 0, 0, 0};
    const auto with_signature = [](bytes png, const char* signature) {
        std::copy(signature, signature + 8, png.begin());
        return png;
    };
    const struct {
        const char* what;
        bytes file;
        bool damaged;
    } cases[] = {
        {"a profile of 64 MB", fixtures::png_with_chunks({fixtures::profile_inflating_to(most)}), false},
        {"a profile a byte larger", fixtures::png_with_chunks({fixtures::profile_inflating_to(most + 1)}), true},
        {"a profile of a gigabyte", fixtures::png_with_chunks({fixtures::profile_inflating_to(1'000'000'000)}), true},
        {"a text and a profile, 64 MB in all",
         fixtures::png_with_chunks({inflating("zTXt", text_head, most / 2), fixtures::profile_inflating_to(most / 2)}), false},
        {"a text and a profile, a byte more",
         fixtures::png_with_chunks({inflating("zTXt", text_head, most / 2), fixtures::profile_inflating_to(most / 2 + 1)}), true},
        {"compressed EXIF", fixtures::png_with_chunks({inflating("eXIf", compressed_exif, most + 1)}), true},
        {"compressed EXIF after an Exif header",
         fixtures::png_with_chunks({inflating("eXIf", {'E', 'x', 'i', 'f', 0, 0, 0, 0, 0, 0, 0}, most + 1)}), true},
        {"compressed EXIF in a chunk of another case", fixtures::png_with_chunks({inflating("EXIF", compressed_exif, most + 1)}), true},
        {"compressed EXIF in zxIf", fixtures::png_with_chunks({inflating("zxIf", compressed_exif, most + 1)}), true},
        {"EXIF not compressed", fixtures::png_with_chunks({{"eXIf", bytes(1 << 20, 'M')}}), false},
        {"a profile of a method ExifTool does not inflate",
         fixtures::png_with_chunks({inflating("iCCP", {'I', 'C', 'C', 0, 1}, 2 * most)}), false},
        {"a profile past the end chunk", fixtures::png_with_chunks({}, {fixtures::profile_inflating_to(most + 1)}), true},
        {"a text past the end chunk of an MNG's picture",
         with_signature(fixtures::png_with_chunks({}, {inflating("zTXt", text_head, most + 1)}), "\x8AMNG\r\n\x1A\n"), true},
        {"a profile in a JNG",
         with_signature(fixtures::png_with_chunks({fixtures::profile_inflating_to(most + 1)}), "\x8BJNG\r\n\x1A\n"), true},
    };
    for (const auto& c : cases) {
        const std::string damage = damage_of(c.file);
        if (c.damaged)
            EXPECT_TRUE(damage.rfind("the file is damaged: ", 0) == 0 &&
                        damage.find("inflate to more than 64 MB in all") != std::string::npos)
                << c.what << ": " << damage;
        else
            EXPECT_EQ(damage, "") << c.what;
    }
}

// A product photographed on a white ground, filling a tenth of the frame: noise over a gradient.
qv::freeimage_bitmap product_on_white(int width, int height) {
    return fixtures::rgb24(width, height, [width, height](int x, int y) {
        if (std::abs(x - width / 2) > width / 6 || std::abs(y - height / 2) > height / 6)
            return 0xFFFFFFu;
        const std::uint32_t noise = (std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u) % 24;
        const std::uint32_t red = 120 + std::uint32_t(x * 100 / width) + noise, green = 60 + noise,
                            blue = 40 + std::uint32_t(y * 80 / height) + noise;
        return red << 16 | green << 8 | blue;
    });
}

// A scanned page of 1 bit, white is zero: lines of letter-sized black marks.
void write_page(const QString& path, std::uint32_t width, std::uint32_t height) {
    TIFF* tif = TIFFOpen(path.toUtf8().constData(), "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, std::uint16_t(1));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
    bytes row((width + 7) / 8);
    for (std::uint32_t y = 0; y < height; ++y) {
        std::fill(row.begin(), row.end(), 0);
        if (y > height / 10 && y < height * 9 / 10 && y % 40 < 24)
            for (std::uint32_t x = width / 10; x < width * 9 / 10; ++x)
                if ((x * 7 + (y / 40) * 13) % 23 < 9 && (x / 97 + y / 40) % 6 != 0)  // letters, and spaces
                    row[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
        TIFFWriteScanline(tif, row.data(), y, 0);
    }
    TIFFClose(tif);
}

TEST(FileStructure, SoundFilesPassTheMostCompressedAmongThem) {
    fixtures::scratch files;
    // One grey, as compressed as each format gets it.
    const qv::freeimage_bitmap wide = flat(4000, 3000);
    const qv::freeimage_bitmap grey(FreeImage_ConvertTo8Bits(wide.get()));
    // Pictures for other tools: the flat grey, a product on white, a scanned page.
    fixtures::save(wide.get(), FIF_TIFF, files.path("flat.tif"), TIFF_NONE);
    fixtures::save(wide.get(), FIF_PPMRAW, files.path("flat.ppm"));
    const qv::freeimage_bitmap product = product_on_white(2000, 1500);
    fixtures::save(product.get(), FIF_TIFF, files.path("product.tif"), TIFF_NONE);
    fixtures::save(product.get(), FIF_PPMRAW, files.path("product.ppm"));
    write_page(files.path("page.tif"), 2480, 3508);
    // The bytes another tool writes to `output`, or to its standard output (kept as `output`) where
    // `output` is not among the arguments; "@name" stands for the scratch file of that name.
    const auto tool = [&files](const QString& program, QStringList arguments, const QString& output) {
        for (QString& argument : arguments)
            if (argument.startsWith('@'))
                argument = files.path(argument.mid(1));
        const std::optional<QByteArray> printed = fixtures::tool_output(program, arguments);
        if (printed && !arguments.contains(files.path(output)))
            fixtures::write_file(files.path(output), printed->toStdString());
        return fixtures::read_file(files.path(output));
    };
    fixtures::write_grey_tiff(files.path("tiled.tif"), 40, 20, {16, SAMPLEFORMAT_UINT, true, true}, [](int, int) { return 0.4; },
                              [](int, int) { return 1.0; });
    TIFF* big = TIFFOpen(files.utf8("big.tif").c_str(), "w8");  // BigTIFF
    TIFFSetField(big, TIFFTAG_IMAGEWIDTH, std::uint32_t(3000));
    TIFFSetField(big, TIFFTAG_IMAGELENGTH, std::uint32_t(3000));
    TIFFSetField(big, TIFFTAG_BITSPERSAMPLE, std::uint16_t(8));
    TIFFSetField(big, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(big, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS);
    TIFFSetField(big, TIFFTAG_ROWSPERSTRIP, std::uint32_t(3000));
    const bytes row(3000, 0x80);
    for (std::uint32_t y = 0; y < 3000; ++y)
        TIFFWriteScanline(big, const_cast<unsigned char*>(row.data()), y, 0);
    TIFFClose(big);
    bytes png_with_tail = encoded(wide.get(), FIF_PNG, PNG_Z_BEST_COMPRESSION);
    png_with_tail.insert(png_with_tail.end(), 5000, 0xAB);  // a phone's video after the picture
    const struct {
        const char* what;
        bytes file;
    } cases[] = {
        {"a flat PNG, best compression, with a tail", png_with_tail},
        {"a flat grey PNG", encoded(grey.get(), FIF_PNG, PNG_Z_BEST_COMPRESSION)},
        {"a flat JPEG, 4:2:0", encoded(wide.get(), FIF_JPEG, 50 | JPEG_SUBSAMPLING_420)},
        {"a flat grey JPEG, progressive", encoded(grey.get(), FIF_JPEG, 50 | JPEG_PROGRESSIVE)},
        {"a flat JPEG, optimised tables", encoded(wide.get(), FIF_JPEG, 10 | JPEG_OPTIMIZE | JPEG_SUBSAMPLING_420)},
        {"a flat TIFF, deflated", encoded(wide.get(), FIF_TIFF, TIFF_ADOBE_DEFLATE)},
        {"a flat TIFF, LZW", encoded(wide.get(), FIF_TIFF, TIFF_LZW)},
        {"a flat BigTIFF, PackBits", fixtures::read_file(files.path("big.tif"))},
        {"a tiled TIFF of separate planes", fixtures::read_file(files.path("tiled.tif"))},
        {"no image at all", bytes{'h', 'e', 'l', 'l', 'o'}},
        // Written by other tools.
        {"cjpeg: flat, restart markers in every row", tool("cjpeg", {"-quality", "10", "-restart", "1", "@flat.ppm"}, "restart.jpg")},
        {"cjpeg: a product on white, arithmetic", tool("cjpeg", {"-arithmetic", "@product.ppm"}, "arithmetic.jpg")},
        {"cjpeg: a product on white, arithmetic, progressive",
         tool("cjpeg", {"-arithmetic", "-progressive", "-quality", "50", "@product.ppm"}, "arithmetic progressive.jpg")},
        {"jpegtran: a product on white, made arithmetic",
         tool("jpegtran", {"-arithmetic", files.path("arithmetic progressive.jpg")}, "jpegtran.jpg")},
        {"tiffcp: flat, deflated, strips of one row", tool("tiffcp", {"-c", "zip:p9", "-r", "1", "@flat.tif", "@rows.tif"}, "rows.tif")},
        {"tiffcp: flat, LZW, tiled", tool("tiffcp", {"-c", "lzw", "-t", "@flat.tif", "@tiles.tif"}, "tiles.tif")},
        {"tiffcp: a product on white, ZSTD", tool("tiffcp", {"-c", "zstd", "@product.tif", "@zstd.tif"}, "zstd.tif")},
        {"tiffcp: a product on white, LZMA", tool("tiffcp", {"-c", "lzma", "@product.tif", "@lzma.tif"}, "lzma.tif")},
        {"tiffcp: a product on white, WebP", tool("tiffcp", {"-c", "webp", "@product.tif", "@webp.tif"}, "webp.tif")},
        {"tiffcp: flat, JPEG", tool("tiffcp", {"-c", "jpeg", "-r", "16", "@flat.tif", "@jpeg.tif"}, "jpeg.tif")},
        {"tiffcp: a scanned page, group 4", tool("tiffcp", {"-c", "g4", "@page.tif", "@g4.tif"}, "g4.tif")},
        {"tiffcp: a scanned page, group 3", tool("tiffcp", {"-c", "g3:2d", "@page.tif", "@g3.tif"}, "g3.tif")},
        {"vips: flat, JPEG in YCbCr", tool("vips", {"tiffsave", "@flat.tif", "@vips jpeg.tif", "--compression", "jpeg", "--Q", "10"}, "vips jpeg.tif")},
        {"vips: a product on white, WebP, tiled",
         tool("vips", {"tiffsave", "@product.tif", "@vips webp.tif", "--compression", "webp", "--tile"}, "vips webp.tif")},
        {"vips: a product on white, ZSTD, a tiled pyramid",
         tool("vips", {"tiffsave", "@product.tif", "@vips pyramid.tif", "--compression", "zstd", "--tile", "--pyramid"}, "vips pyramid.tif")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(damage_of(c.file), "") << c.what;
}

TEST(FileStructure, EveryRoadRefusesADamagedFileAtOnce) {
    fixtures::scratch files;
    const QString path = files.path("text.png");
    const bytes file = fixtures::png_with_chunk_claiming("tEXt", 1'600'000'000, 16384);
    fixtures::write_file(path, file);
    const QByteArray contents(reinterpret_cast<const char*>(file.data()), int(file.size()));
    const qv::metadata_map none;
    const qv::metadata_source no_tags([&none]() -> const qv::metadata_map& { return none; });

    const struct {
        const char* road;
        std::function<bool()> gives_nothing;
    } roads[] = {
        {"the load", [&] {
             image_freeimage image;
             testing::internal::CaptureStderr();
             const bool loaded = image.load(path, none);
             testing::internal::GetCapturedStderr();
             return !loaded && image.load_failure().startsWith("the file is damaged: its tEXt chunk");
         }},
        {"the load of bytes read", [&] {
             image_freeimage image;
             testing::internal::CaptureStderr();
             const bool loaded = image.load_contents(contents, path, no_tags);
             testing::internal::GetCapturedStderr();
             return !loaded && image.load_failure().contains("damaged");
         }},
        {"the thumbnail's", [&] {
             testing::internal::CaptureStderr();
             const qv::image_unified<image_freeimage> thumbnail = qv::load_reduced(path, 100);
             testing::internal::GetCapturedStderr();
             return !thumbnail.storage();
         }},
        {"the header's size", [&] { return !qv::stored_pixel_size(path) && !qv::stored_pixel_size(contents, path); }},
        {"the PNG profile reader", [&] { return qv::png_icc_profile(file.data(), file.size()).empty(); }},
    };
    for (const auto& r : roads) {
        bool gives_nothing = false;
        const long peak = fixtures::peak_megabytes_during([&] { gives_nothing = r.gives_nothing(); });
        EXPECT_TRUE(gives_nothing) << r.road;
        EXPECT_LT(peak, fixtures::resident_megabytes() + 100) << r.road << ": MB at the peak";
    }
}

// A load checks a file once: the check's verdict handed on with the very bytes it judged is taken
// as it is (here the bytes were made sound in place after it, which a caller never does), and one
// of other bytes, even of the same size, is not: the bytes given are checked anew.
TEST(FileStructure, ALoadTakesTheVerdictOfTheVeryBytesItIsGiven) {
    const bytes sound = encoded(flat(64, 64).get(), FIF_PNG);
    bytes damaged = sound;
    const unsigned char image_data[] = {'I', 'D', 'A', 'T'};
    const auto type = std::search(damaged.begin(), damaged.end(), std::begin(image_data), std::end(image_data));
    ASSERT_NE(type, damaged.end());
    *(type - 4) = 0x7F;  // the chunk's length: two gigabytes
    const qv::metadata_map none;
    const qv::metadata_source no_tags([&none]() -> const qv::metadata_map& { return none; });

    QByteArray contents(reinterpret_cast<const char*>(damaged.data()), int(damaged.size()));
    auto* in_place = reinterpret_cast<unsigned char*>(contents.data());
    const qv::checked_structure of_damaged(in_place, damaged.size());
    ASSERT_FALSE(of_damaged.sound());
    std::memcpy(in_place, sound.data(), sound.size());
    image_freeimage taken;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(taken.load_contents(contents, "made sound.png", no_tags, qv::load_depth::bgra8, 0, &of_damaged));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(taken.load_failure().toStdString(), of_damaged.damage());
    EXPECT_TRUE(qv::png_icc_profile(of_damaged).empty());

    const qv::checked_structure of_sound(sound.data(), sound.size());
    ASSERT_TRUE(of_sound.sound());
    image_freeimage checked_anew;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(checked_anew.load_contents(QByteArray(reinterpret_cast<const char*>(damaged.data()), int(damaged.size())),
                                            "damaged.png", no_tags, qv::load_depth::bgra8, 0, &of_sound));
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(checked_anew.load_failure().startsWith("the file is damaged: its IDAT chunk claims"))
        << checked_anew.load_failure().toStdString();
}

// Beside the check, the profile reader's libpng holds no chunk but the profile's, and no more of
// it than a profile takes: a PNG with a profile larger than libpng's own default limit (8 MB) keeps it.
TEST(FileStructure, TheProfileReaderTakesALargeProfile) {
    bytes profile = fixtures::grey_profile_bytes(1.0);
    profile.resize(10'000'000, 0);
    const std::uint32_t size = std::uint32_t(profile.size());
    for (int i = 0; i < 4; ++i)
        profile[std::size_t(i)] = static_cast<unsigned char>(size >> (24 - 8 * i));
    const bytes png = fixtures::grey_alpha_png(4, 4, 8, [](int, int) { return 0.5; }, [](int, int) { return 1.0; }, profile);
    EXPECT_TRUE(qv::png_icc_profile(png.data(), png.size()) == profile);
}

}  // namespace
