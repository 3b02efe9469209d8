// The formats beside JPEG, PNG and TIFF that loading takes (BMP, Photoshop documents, the Netpbm
// formats, WebP), each measured against its file as its decoder reads it: files that claim more
// than they hold are damaged, sound files as FreeImage and ImageMagick write them pass, and the
// formats loading does not take are refused by their name, also under a JPEG's.
#include "fixtures.h"
#include "format_fixtures.h"

#include <qv/format_structure.h>
#include <qv/image_format.h>
#include <qv/image_freeimage.h>
#include <qv/stored_pixel_size.h>

#include <QByteArray>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using fixtures::bytes;

// The damage of `file` as it is decoded: its format told by its contents, or by `name`.
std::string damage_of(const bytes& file, const QString& name = QString()) {
    return qv::format_damage(qv::format_of(file.data(), file.size(), name), file.data(), file.size());
}

bytes rows_of(std::size_t count, std::size_t row_bytes) {
    return bytes(count * row_bytes, 0x80);
}

bytes text(const std::string& contents) {
    return bytes(contents.begin(), contents.end());
}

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
        // The reader takes 8-bit rows as stored for a compression it does not apply at that depth.
        {"an 8-bit BMP that names bit fields", fixtures::bmp(20000, 20000, 8, 3, {}), "20000 × 20000 pixels"},
        {"a blank RLE8 BMP of 30000 × 30000", fixtures::blank_rle8_bmp(30000, 30000), "more than a camera's picture"},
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
        {"a Photoshop document whose colour mode data is beyond its end",
         [] { bytes psd = fixtures::psd_claiming_pixels(10, 10, 0); psd[29] = 0xFF; return psd; }(), "colour mode data claims"},
        {"a blank lossless WebP of 16384 × 16384", fixtures::white_lossless_webp(16384, 16384), "more than a camera's picture"},
        {"a WebP cut short", webp_cut, "VP8L chunk claims 12 bytes, more than the 8 left"},
    };
    for (const auto& c : cases) {
        const std::string damage = damage_of(c.file);
        EXPECT_EQ(damage.rfind("the file is damaged: ", 0), 0u) << c.what << ": " << damage;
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
    ASSERT_TRUE(decoded.load_contents(QByteArray(reinterpret_cast<const char*>(small.data()), int(small.size())), "blank.webp",
                                      qv::metadata_source([]() -> const qv::metadata_map& {
                                          static const qv::metadata_map none;
                                          return none;
                                      })));
    EXPECT_EQ(decoded.width(), 64);
    EXPECT_EQ(decoded.height(), 48);
    EXPECT_EQ(decoded.get(63, 47), 0xFFFFFFFFu);
}

// A file of a format loading does not take is refused by its format's name, before any decoder
// sees it: by the load, also under a JPEG's name, and by the header's size.
TEST(FormatStructure, FormatsNotTakenAreRefusedByName) {
    fixtures::scratch files;
    const qv::freeimage_bitmap photo = fixtures::rgb24(64, 64, [](int x, int y) { return std::uint32_t(x * 977 + y * 131); });
    const qv::freeimage_bitmap palette(FreeImage_ColorQuantize(photo.get(), FIQ_WUQUANT));
    const struct {
        const char* name;
        FIBITMAP* dib;
        FREE_IMAGE_FORMAT fif;
        const char* format;
    } cases[] = {
        {"picture.gif", palette.get(), FIF_GIF, "GIF"},
        {"gif.jpg", palette.get(), FIF_GIF, "GIF"},
        {"picture.tga", photo.get(), FIF_TARGA, "TARGA"},
        {"picture.xpm", photo.get(), FIF_XPM, "XPM"},
        {"picture.ico", photo.get(), FIF_ICO, "ICO"},
    };
    for (const auto& c : cases) {
        const QString path = files.path(c.name);
        fixtures::save(c.dib, c.fif, path);
        qv::image_freeimage image;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(image.load(path, qv::metadata_map()));
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(image.load_failure().startsWith(QStringLiteral("it is a %1 picture, a format that is not taken").arg(c.format)))
            << c.name << ": " << image.load_failure().toStdString();
        EXPECT_FALSE(qv::stored_pixel_size(path)) << c.name;
    }
    // FreeImage as built here decodes no JPEG XR file (it writes none either): its container is
    // told by its signature.
    const QString jpeg_xr = files.path("picture.jxr");
    fixtures::write_file(jpeg_xr, bytes{'I', 'I', 0xBC, 0x01, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    qv::image_freeimage image;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(image.load(jpeg_xr, qv::metadata_map()));
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(image.load_failure().startsWith("it is a JPEG-XR picture, a format that is not taken (FreeImage as built here "
                                                "decodes none"))
        << image.load_failure().toStdString();
}

}  // namespace
