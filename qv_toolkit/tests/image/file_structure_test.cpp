// A photograph's structure against its size: files that claim more than they hold are damaged,
// and every road into the library (the load of the export and the preview, the thumbnail's, the
// header's size, the PNG profile reader) refuses them before a decoder allocates what they
// claim; sound files of every kind the decoders meet, the most compressed among them, pass.
#include "fixtures.h"

#include <qv/file_structure.h>
#include <qv/image_load_reduced.h>
#include <qv/png_in_memory.h>
#include <qv/stored_pixel_size.h>

#include <QByteArray>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using fixtures::bytes;
using qv::image_freeimage;

std::string damage_of(const bytes& file) {
    return qv::structure_damage(file.data(), file.size());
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
// as `compression` says, for `width` × `height` grey pixels: one strip, or tiles of `tile_side`.
bytes tiff_with_raw_strile(int width, int height, std::uint16_t compression, std::size_t data_bytes, int tile_side = 0) {
    fixtures::scratch files;
    const QString path = files.path("raw.tif");
    TIFF* tif = TIFFOpen(path.toUtf8().constData(), "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, std::uint32_t(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, std::uint32_t(height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, std::uint16_t(8));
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

TEST(FileStructure, SoundFilesPassTheMostCompressedAmongThem) {
    fixtures::scratch files;
    // One grey, as compressed as each format gets it.
    const qv::freeimage_bitmap wide = flat(4000, 3000);
    const qv::freeimage_bitmap grey(FreeImage_ConvertTo8Bits(wide.get()));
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
