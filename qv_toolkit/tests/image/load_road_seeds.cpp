// Writes the seeds of the load road's fuzzing (qv_toolkit/fuzz/load_road.h): small legal files of
// every format loading takes, each followed by the byte that names its suffix. Most are written by
// ImageMagick (and cjpeg, ExifTool) from a picture of 24 × 16 made here, OpenEXR files by
// FreeImage, the formats no tool here writes (and BMPs of a V4 header) by the fixtures of the
// tests; the legal seeds of the structure readers' fuzzing are taken too. Left out: a Photo CD,
// whose base picture alone sits 192 KB into the file, an SGI picture at 16 bits a channel,
// which FreeImage does not decode, and a lossless JPEG, which libjpeg does not decode (every seed
// loads whole; a JPEG's frame marker is a byte away from one).
//
// Usage: qv_image_load_road_seeds <structure readers' seeds folder> <output folder>
#include "fixtures.h"
#include "older_format_fixtures.h"
#include "format_fixtures.h"
#include "stored_sample_fixtures.h"

#include "../../fuzz/load_road.h"

#include <qv/image/image_freeimage.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using fixtures::bytes;

// What `program` writes on its standard output; an exception when it fails.
bytes output_of(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error((program + " " + arguments.join(' ') + ": ").toStdString() +
                                 process.readAllStandardError().toStdString());
    const QByteArray out = process.readAllStandardOutput();
    return bytes(out.begin(), out.end());
}

// A seed made by a tool or a fixture: its file name (the suffix names the format) and its bytes.
struct seed {
    std::string name;
    std::function<bytes()> make;
};

class seed_maker {
public:
    seed_maker() {
        // Colours that change along both axes, and a fine pattern the coders must keep.
        const auto colour = [](int x, int y) {
            return std::uint32_t((x * 255 / 23) << 16 | (y * 255 / 15) << 8 | ((x + y) % 3 == 0 ? 220 : 50));
        };
        const qv::freeimage_bitmap picture = fixtures::rgb24(24, 16, colour);
        fixtures::save(picture.get(), FIF_PNG, opaque());
        const qv::freeimage_bitmap with_alpha(FreeImage_ConvertTo32Bits(picture.get()));
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 24; ++x)
                FreeImage_GetScanLine(with_alpha.get(), y)[4 * x + FI_RGBA_ALPHA] = BYTE(x * 255 / 23);
        fixtures::save(with_alpha.get(), FIF_PNG, transparent());
        fixtures::save(picture.get(), FIF_PPM, netpbm());
        floats_ = qv::freeimage_bitmap(FreeImage_ConvertToRGBF(picture.get()));
        floats_with_alpha_ = qv::freeimage_bitmap(FreeImage_ConvertToRGBAF(with_alpha.get()));
    }

    QString opaque() const { return folder_.filePath("opaque.png"); }
    QString transparent() const { return folder_.filePath("transparent.png"); }
    QString netpbm() const { return folder_.filePath("opaque.ppm"); }

    // ImageMagick's file of `source` with `options`, in `format` ("BMP3"). Written to a file: its
    // OpenEXR writer writes nothing into a pipe.
    bytes convert(const QString& source, const QString& options, const QString& format) const {
        QStringList arguments{source};
        if (!options.isEmpty())
            arguments += options.split(' ');
        const QString converted = folder_.filePath("converted");
        arguments << "-strip" << format + ":" + converted;
        output_of("convert", arguments);
        return fixtures::read_file(converted);
    }

    // `file` with ExifTool's `assignment` written into it.
    bytes with_tag(const bytes& file, const QString& assignment) const {
        const QString path = folder_.filePath("tagged");
        fixtures::write_file(path, file);
        return output_of("exiftool", {assignment, "-o", "-", path});
    }

    // FreeImage's OpenEXR file of the picture (ImageMagick writes none here) with `flags`.
    bytes exr(int flags, bool alpha) const {
        const QString path = folder_.filePath("written.exr");
        fixtures::save((alpha ? floats_with_alpha_ : floats_).get(), FIF_EXR, path, flags);
        return fixtures::read_file(path);
    }

    // exr(flags, false) whose data window starts `x` pixels right of 0 (a scan line file's blocks
    // name their rows alone, so only the header changes): FreeImage hands OpenEXR a frame buffer
    // whose base lies before the picture then.
    bytes exr_moved_right(int flags, std::int32_t x) const {
        bytes file = exr(flags, false);
        const std::string name("dataWindow\0box2i\0", 17);
        const auto at = std::search(file.begin(), file.end(), name.begin(), name.end());
        if (at == file.end())
            throw std::runtime_error("FreeImage's OpenEXR file has no data window");
        const std::size_t window = std::size_t(at - file.begin()) + name.size() + 4;
        for (const std::size_t field : {window, window + 8}) {  // min.x and max.x, little-endian
            std::uint32_t value = 0;
            for (int b = 0; b < 4; ++b)
                value |= std::uint32_t(file[field + std::size_t(b)]) << (8 * b);
            value += std::uint32_t(x);
            for (int b = 0; b < 4; ++b)
                file[field + std::size_t(b)] = static_cast<unsigned char>(value >> (8 * b));
        }
        return file;
    }

    bytes dng() const {
        const QString path = folder_.filePath("camera.dng");
        fixtures::write_dng(path, 16, 12, [](int x, int y) {
            return std::array<float, 3>{float(x) / 16, float(y) / 12, 0.4f};
        });
        return fixtures::read_file(path);
    }

private:
    QTemporaryDir folder_;
    qv::freeimage_bitmap floats_, floats_with_alpha_;
};

// A sample's stored value for the TIFFs made by the fixtures: it changes along both axes.
unsigned sample(int x, int y, int, int bits) {
    return unsigned(x * 11 + y * 7) % (1u << bits);
}

// The same in floating point, 0 to 1: the bits of a float.
unsigned float_sample(int x, int y, int s, int) {
    const float value = float(sample(x, y, s, 8)) / 255.0f;
    std::uint32_t stored = 0;
    std::memcpy(&stored, &value, sizeof stored);
    return stored;
}

// An indexed Photoshop document with an image resource 1047 added to its resources: its index 0
// transparent.
bytes with_transparent_index(bytes psd) {
    const std::size_t resources = 26 + 4 + (std::size_t(psd[26]) << 24 | psd[27] << 16 | psd[28] << 8 | psd[29]);
    const bytes resource = {'8', 'B', 'I', 'M', 0x04, 0x17, 0, 0, 0, 0, 0, 2, 0, 0};
    const std::uint32_t length =
        (std::uint32_t(psd[resources]) << 24 | psd[resources + 1] << 16 | psd[resources + 2] << 8 | psd[resources + 3]) +
        std::uint32_t(resource.size());
    psd.insert(psd.begin() + std::ptrdiff_t(resources + 4), resource.begin(), resource.end());
    for (int i = 0; i < 4; ++i)
        psd[resources + std::size_t(i)] = static_cast<unsigned char>(length >> (24 - 8 * i));
    return psd;
}

std::vector<seed> seeds(const seed_maker& maker) {
    const QString opaque = maker.opaque(), transparent = maker.transparent();
    const auto im = [&maker](const QString& source, const QString& options, const QString& format) {
        return [&maker, source, options, format] { return maker.convert(source, options, format); };
    };
    // A 4-bit RLE BMP of 8 × 4: each row a run of alternate colours 1 and 2, then its end.
    bytes rle4;
    for (int row = 0; row < 4; ++row)
        rle4.insert(rle4.end(), {0x08, 0x12, 0x00, 0x00});
    rle4.insert(rle4.end(), {0x00, 0x01});
    bytes bottom_up_24(8 * 3 * 4, 0x80);

    return {
        {"baseline.jpg", im(opaque, "-quality 85 -sampling-factor 2x2", "JPG")},
        {"progressive.jpg", im(opaque, "-interlace Plane", "JPG")},
        {"grey.jpg", im(opaque, "-colorspace Gray", "JPG")},
        {"cmyk.jpg", im(opaque, "-colorspace CMYK", "JPG")},
        {"restarts.jpg", [&maker] { return output_of("cjpeg", {"-restart", "1B", "-optimize", maker.netpbm()}); }},
        {"orientation.jpg", [&maker] { return maker.with_tag(maker.convert(maker.opaque(), {}, "JPG"), "-Orientation#=6"); }},
        {"palette.png", im(opaque, "-type Palette", "PNG8")},
        {"palette_alpha.png", im(transparent, {}, "PNG8")},
        {"bilevel.png", im(opaque, "-type Bilevel", "PNG")},
        {"grey16.png", im(opaque, "-colorspace Gray -depth 16", "PNG")},
        {"rgba.png", im(transparent, {}, "PNG32")},
        {"rgb16.png", im(opaque, "-depth 16", "PNG48")},
        {"interlaced.png", im(opaque, "-interlace PNG", "PNG24")},
        {"lzw_predictor.tif", im(opaque, "-compress LZW -define tiff:predictor=2", "TIFF")},
        {"deflate.tif", im(opaque, "-compress Zip", "TIFF")},
        {"separate_tiles.tif", im(opaque, "-interlace Plane -define tiff:tile-geometry=16x16", "TIFF")},
        {"separate_tiles_alpha16.tif", im(transparent, "-depth 16 -interlace Plane -define tiff:tile-geometry=16x16", "TIFF")},
        // Without SamplesPerPixel, as Pillow writes grey and palette pictures.
        {"grey_untagged.tif", [] { return fixtures::tiff_without_samples_per_pixel({PHOTOMETRIC_MINISBLACK, 8}, 24, 16, sample); }},
        {"palette_untagged_tiles.tif",
         [] { return fixtures::tiff_without_samples_per_pixel({PHOTOMETRIC_PALETTE, 8, true, false, true}, 24, 16, sample); }},
        {"jpeg.tif", im(opaque, "-compress JPEG", "TIFF")},
        {"packbits.tif", im(opaque, "-compress RLE", "TIFF")},
        {"tiled.tif", im(opaque, "-compress LZW -define tiff:tile-geometry=16x16", "TIFF")},
        {"planar.tif", im(opaque, "-interlace Plane", "TIFF")},
        {"rgb16.tif", im(opaque, "-depth 16", "TIFF")},
        {"float.tif", im(opaque, "-define quantum:format=floating-point -depth 32", "TIFF")},
        {"cmyk.tif", im(opaque, "-colorspace CMYK", "TIFF")},
        {"palette.tif", im(opaque, "-type Palette", "TIFF")},
        {"big_endian.tif", im(opaque, "-endian MSB", "TIFF")},
        {"lzma.tif", im(opaque, "-compress LZMA", "TIFF")},
        {"rgba.tif", im(transparent, {}, "TIFF")},
        {"associated_alpha.tif", im(transparent, "-define tiff:alpha=associated", "TIFF")},
        {"associated_alpha16_planes.tif", im(transparent, "-depth 16 -interlace Plane -define tiff:alpha=associated", "TIFF")},
        {"grey16.tif", im(opaque, "-colorspace Gray -depth 16", "TIFF")},
        {"fax.tif", im(opaque, "-type Bilevel -compress Fax", "TIFF")},
        // Depths between bytes and words, and CMYK with an extra sample that is no alpha (libtiff's).
        {"grey_2_bits_white_is_zero.tif",
         [] { return fixtures::tiff_without_samples_per_pixel({PHOTOMETRIC_MINISWHITE, 2}, 24, 16, sample); }},
        {"grey_12_bits_tiles.tif",
         [] { return fixtures::tiff_without_samples_per_pixel({PHOTOMETRIC_MINISBLACK, 12, false, false, true}, 24, 16, sample); }},
        {"rgb_10_bits.tif", im(opaque, "-depth 10", "TIFF")},
        {"rgb_alpha_12_bits.tif", im(transparent, "-depth 12", "TIFF")},
        {"cmyk_extra.tif", im(transparent, "-colorspace CMYK -define tiff:alpha=unspecified", "TIFF")},
        {"cmyk_extra_16_separate_tiles.tif",
         [] { return fixtures::tiff_in_separate_tiles({PHOTOMETRIC_SEPARATED, 16, 5, EXTRASAMPLE_UNSPECIFIED}, 24, 16, sample); }},
        {"cmyk_12_bits.tif", im(opaque, "-colorspace CMYK -depth 12", "TIFF")},
        // Grey of 16 bits stored white as 0, which FreeImage hands on as stored: turned round after.
        {"grey_16_bits_white_is_zero.tif",
         [] { return fixtures::tiff_without_samples_per_pixel({PHOTOMETRIC_MINISWHITE, 16}, 24, 16, sample); }},
        // Extra samples in tiles of 16, two across (the second partial), of layouts FreeImage's
        // tile reader copied into a bitmap of narrower pixels, or took for others: grey in floating
        // point with an extra sample, RGB of 16 bits with three and CMYK of 16 bits with two
        // (without SampleFormat, as tifffile writes them), RGB in floating point with associated alpha.
        {"grey_float_extra_tiles.tif",
         [] {
             return fixtures::tiff_in_contiguous_tiles(
                 {PHOTOMETRIC_MINISBLACK, 32, 2, {EXTRASAMPLE_UNSPECIFIED}, SAMPLEFORMAT_IEEEFP}, 24, 16, float_sample);
         }},
        {"rgb_16_three_extras_tiles.tif",
         [] {
             return fixtures::tiff_in_contiguous_tiles(
                 {PHOTOMETRIC_RGB, 16, 6, {EXTRASAMPLE_UNSPECIFIED, EXTRASAMPLE_UNASSALPHA, EXTRASAMPLE_UNSPECIFIED}}, 24,
                 16, sample);
         }},
        {"cmyk_16_two_extras_tiles.tif",
         [] {
             return fixtures::tiff_in_contiguous_tiles(
                 {PHOTOMETRIC_SEPARATED, 16, 6, {EXTRASAMPLE_UNSPECIFIED, EXTRASAMPLE_UNSPECIFIED}}, 24, 16, sample);
         }},
        {"rgb_float_associated_alpha_tiles.tif",
         [] {
             return fixtures::tiff_in_contiguous_tiles({PHOTOMETRIC_RGB, 32, 4, {EXTRASAMPLE_ASSOCALPHA}, SAMPLEFORMAT_IEEEFP},
                                                       24, 16, float_sample);
         }},
        {"lossy.webp", im(opaque, "-quality 75", "WEBP")},
        {"lossy_alpha.webp", im(transparent, "-quality 75", "WEBP")},
        {"bmp3_24.bmp", im(opaque, {}, "BMP3")},
        {"bmp3_8.bmp", im(opaque, "-type Palette", "BMP3")},
        {"bmp3_4.bmp", im(opaque, "-colors 16", "BMP3")},
        {"bmp3_1.bmp", im(opaque, "-type Bilevel", "BMP3")},
        {"os2.bmp", im(opaque, {}, "BMP2")},
        {"rle4.bmp", [rle4] { return fixtures::bmp(8, 4, 4, 2, rle4); }},
        {"top_down.bmp", [bottom_up_24] { return fixtures::bmp(8, -4, 24, 0, bottom_up_24); }},
        {"v5_24.bmp", im(opaque, {}, "BMP")},
        {"v5_alpha.bmp", im(transparent, {}, "BMP")},
        {"v5_rgb565.bmp", im(opaque, "-define bmp:subtype=RGB565", "BMP")},
        {"v4_alpha.bmp", [] {
             return fixtures::bmp_with_newer_header({108, 6, 4, 32, 0xFF000000, {}}, [](int x, int y) {
                 return std::uint32_t((x * 40 + y * 3) << 24 | 0x3080C0);
             });
         }},
        {"three_masks.bmp", [] {  // bit fields without an alpha mask after a 40-byte header
             fixtures::bytes v2 = fixtures::bmp_with_newer_header({52, 6, 4, 32, 0, {}}, [](int x, int y) {
                 return std::uint32_t(0x3080C0 + x * 8 + y);
             });
             v2[14] = 40;
             return v2;
         }},
        {"v5_profile.bmp", [] {
             return fixtures::bmp_with_newer_header({124, 6, 4, 24, 0, fixtures::adobe_rgb_profile_bytes()}, [](int x, int y) {
                 return std::uint32_t(0xFF000000 | x << 20 | y << 8);
             });
         }},
        {"grey.psd", im(opaque, "-colorspace Gray", "PSD")},
        {"rgba.psd", im(transparent, {}, "PSD")},
        {"cmyk.psd", im(opaque, "-colorspace CMYK", "PSD")},
        {"deep16.psd", im(opaque, "-depth 16", "PSD")},
        {"large_document.psd", im(opaque, {}, "PSB")},
        {"indexed.psd", im(opaque, "-type Palette", "PSD")},
        {"indexed_transparent_index.psd", [&maker] { return with_transparent_index(maker.convert(maker.opaque(), "-type Palette", "PSD")); }},
        {"plain.pbm", im(opaque, "-compress none", "PBM")},
        {"raw.pbm", im(opaque, {}, "PBM")},
        {"raw.pgm", im(opaque, {}, "PGM")},
        {"raw16.pgm", im(opaque, "-depth 16", "PGM")},
        {"plain.ppm", im(opaque, "-compress none", "PPM")},
        {"raw.ppm", im(opaque, {}, "PPM")},
        {"interlaced.gif", im(opaque, "-interlace GIF", "GIF")},
        {"interlaced_three_rows.gif", im(opaque, "-resize 24x3! -interlace GIF", "GIF")},
        {"transparent.gif", im(transparent, {}, "GIF")},
        {"rgb.tga", im(opaque, "-compress none", "TGA")},
        {"rgba_rle.tga", im(transparent, "-compress RLE", "TGA")},
        {"palette.tga", im(opaque, "-type Palette", "TGA")},
        {"grey.tga", im(opaque, "-type Grayscale", "TGA")},
        {"palette.pcx", im(opaque, "-type Palette", "PCX")},
        {"bilevel.pcx", im(opaque, "-type Bilevel", "PCX")},
        {"sixteen_odd_width.pcx", [] { return fixtures::pcx_sixteen_colour_quarters(23, 16, true); }},
        {"sixteen_stored.pcx", [] { return fixtures::pcx_sixteen_colour_quarters(23, 16, false); }},
        {"palette_then_more.pcx", [] {
             bytes pcx = fixtures::pcx_quarters(23, 16, true, true);
             pcx.resize(pcx.size() + 100);
             return pcx;
         }},
        {"sizes.ico", im(opaque, "-resize 16x16! ( +clone -resize 8x8! )", "ICO")},
        {"rle.sgi", im(opaque, "-compress RLE", "SGI")},
        {"rgb.ras", im(opaque, {}, "SUN")},
        {"palette.ras", im(opaque, "-type Palette", "SUN")},
        {"bilevel.ras", im(opaque, "-type Bilevel", "SUN")},
        // 32 bits at an odd width, whose rows need no pad: stored in RGB order, and RLE-coded.
        {"odd_width_32.ras", [] { return fixtures::sun_raster_32(5, 4, 3, [](int x, int y) { return std::uint32_t(x * 0x30405060 + y * 0x10); }); }},
        {"odd_width_32_rle.ras", [] { return fixtures::sun_raster_32(5, 4, 2, [](int x, int) { return x < 3 ? 0x80808080u : 0x00102030u; }); }},
        {"colours.xpm", im(opaque, "-colors 8", "XPM")},
        {"bilevel.xbm", im(opaque, {}, "XBM")},
        {"bilevel.wbmp", im(opaque, {}, "WBMP")},
        {"quarters.iff", [] { return fixtures::iff_pbm_quarters(24, 16); }},
        {"planes.iff", [] { return fixtures::ilbm(16, 4, 2, bytes(4 * 2 * 3, 0x5a)); }},
        {"quarters.koa", [] { return fixtures::koala_quarters(); }},
        {"quarters.cut", [] { return fixtures::halo_cut_quarters(24, 16); }},
        {"dxt1.dds", im(opaque, "-define dds:compression=dxt1 -define dds:mipmaps=0", "DDS")},
        {"dxt5.dds", im(transparent, "-define dds:compression=dxt5 -define dds:mipmaps=0", "DDS")},
        {"plain.dds", im(transparent, "-define dds:compression=none -define dds:mipmaps=0", "DDS")},
        {"runs.hdr", im(opaque, {}, "HDR")},
        {"colour.pfm", im(opaque, {}, "PFM")},
        {"grey.pfm", im(opaque, "-colorspace Gray", "PFM")},
        {"zip.exr", [&maker] { return maker.exr(EXR_ZIP, false); }},
        {"piz.exr", [&maker] { return maker.exr(EXR_PIZ, false); }},
        {"pxr24_float.exr", [&maker] { return maker.exr(EXR_PXR24 | EXR_FLOAT, false); }},
        {"b44.exr", [&maker] { return maker.exr(EXR_B44, false); }},
        {"rgba.exr", [&maker] { return maker.exr(EXR_DEFAULT, true); }},
        {"luminance_chroma.exr", [&maker] { return maker.exr(EXR_B44 | EXR_LC, false); }},
        {"window_moved_right.exr", [&maker] { return maker.exr_moved_right(EXR_ZIP, 100); }},
        {"lossless.j2k", im(opaque, {}, "J2K")},
        {"lossy.j2k", im(opaque, "-quality 40", "J2K")},
        {"lossy.jp2", im(opaque, "-quality 40", "JP2")},
        {"rgba.jp2", im(transparent, {}, "JP2")},
        {"twelve_bits.j2k", im(opaque, "-depth 12", "J2K")},
        {"grey_four_bits.jp2", im(opaque, "-colorspace Gray -depth 4", "JP2")},
        {"picture.mng", im(opaque, {}, "MNG")},
        {"alpha.jng", im(transparent, {}, "JNG")},
        {"camera.dng", [&maker] { return maker.dng(); }},
    };
}

// The seeds of the structure readers' fuzzing that are no legal files: made to reach its refusals.
bool legal(const QString& structure_seed) {
    return !QStringList{"picture.cut", "picture.iff", "stray.jpg"}.contains(structure_seed);
}

void write_seed(const QDir& folder, const QString& name, bytes contents) {
    const std::optional<unsigned char> naming = load_road::byte_naming(QFileInfo(name).suffix().toLower().toStdString());
    if (!naming)
        throw std::runtime_error("no byte names the suffix of " + name.toStdString());
    contents.push_back(*naming);
    fixtures::write_file(folder.filePath(name), contents);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <structure readers' seeds folder> <output folder>\n", argv[0]);
        return 2;
    }
    qv::image_freeimage::init();
    const QDir structure_seeds(QString::fromLocal8Bit(argv[1]));
    const QDir output(QString::fromLocal8Bit(argv[2]));
    if (!output.mkpath("."))
        return 1;
    try {
        for (const QFileInfo& file : structure_seeds.entryInfoList(QDir::Files))
            if (legal(file.fileName()))
                write_seed(output, file.fileName(), fixtures::read_file(file.filePath()));
        const seed_maker maker;
        for (const seed& made : seeds(maker))
            write_seed(output, QString::fromStdString(made.name), made.make());
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
    return 0;
}
