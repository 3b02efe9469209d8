// The formats beside JPEG, PNG and TIFF, exported through the real program: legal files of every
// format it takes (BMP, also RLE-coded and under a JPEG's name; PPM, PGM and PBM; WebP; Photoshop
// documents; GIF, Targa, PCX, ICO, SGI, Sun raster, XPM, XBM, WBMP, DDS and Photo CD; Radiance
// and PFM float pictures; JPEG 2000 codestreams and JP2 files; MNG and JNG), as ImageMagick writes
// them, and netpbm's plain PBM, Sun rasters and XBMs, OpenEXR files as FreeImage writes them, and
// of the formats no tool here writes (IFF, KOALA, Dr. Halo CUT), made in code, show their colours
// in every exported picture; files of
// the formats it does not take (pictures of no use for a photograph, or in formats it can't
// measure before their decoder allocates what they declare) are named as such, also under a
// JPEG's name, and the photographs beside them are exported; and so are kinds of a format taken
// that its reader can't show as their files do.
#include "coded_format_fixtures.h"
#include "fixtures.h"
#include "format_fixtures.h"
#include "older_format_fixtures.h"
#include "remote_program.h"
#include "shown_colours.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <qv/image/image_freeimage.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <vector>

namespace {

using app_test::near;
using app_test::rgba;
using app_test::shown_colours;

const QPointF quarter_points[4] = {{0.25, 0.25}, {0.75, 0.25}, {0.25, 0.75}, {0.75, 0.75}};

// Four flat quarters: any palette holds them, and a 1-bit picture made by a threshold shows
// each as black or white.
QImage quarters(int width, int height) {
    const QRgb colours[4] = {qRgb(224, 80, 32), qRgb(40, 170, 90), qRgb(40, 80, 200), qRgb(250, 230, 120)};
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, colours[(y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1)]);
    return image;
}

std::vector<app_test::looked_at> at_quarters() {
    return {{quarter_points[0]}, {quarter_points[1]}, {quarter_points[2]}, {quarter_points[3]}};
}

class picture_formats : public ::testing::Test {
protected:
    // Each of `files` written by ImageMagick from the source picture with its arguments (the
    // output last) into photos/.
    QStringList convert_from_source(const std::vector<std::pair<const char*, QStringList>>& files) {
        const QString source = home.path("source.png");
        EXPECT_TRUE(quarters(600, 400).save(source));
        QStringList paths;
        for (const auto& [name, arguments] : files) {
            paths << home.path("photos/") + name;
            QStringList all = QStringList{source} + arguments;
            all.back() += paths.back();  // a format prefix ("BMP3:") stands before the path
            app_test::convert(all);
        }
        return paths;
    }

    // Each exported picture of `paths` (in the order exported) shows what ImageMagick shows of its
    // file in each quarter.
    void expect_quarters_as_files_show(const QStringList& paths) {
        for (int i = 0; i < paths.size(); ++i) {
            const std::vector<rgba> expected = shown_colours(paths[i], at_quarters());
            for (const char* prefix : {"", "full_"}) {
                const QString picture = home.path(QStringLiteral("www/shoe/%1%2_%3.jpg").arg(prefix).arg(0).arg(i));
                // A Photo CD's colours are YCC, which FreeImage and ImageMagick convert each in their
                // own way (some 40 levels apart), and FreeImage takes its rows' order from a byte
                // ImageMagick does not write: it is judged as exported whole.
                if (paths[i].endsWith(".pcd")) {
                    EXPECT_TRUE(export_fixtures::is_whole_picture(picture)) << picture.toStdString();
                    continue;
                }
                const std::vector<rgba> shown = shown_colours(picture, at_quarters());
                for (std::size_t q = 0; q < 4; ++q)
                    EXPECT_TRUE(near(shown[q], expected[q], 16))
                        << QFileInfo(paths[i]).fileName().toStdString() << " as " << prefix << "picture shows "
                        << shown[q] << " in quarter " << q << ", its file " << expected[q];
            }
        }
    }

    // The answer to an export of `files` between two photographs (a JPEG and a PNG).
    QVariantMap export_between_two_photographs(const QStringList& files) {
        const QStringList photographs = convert_from_source({{"01.jpg", {""}}, {"02.png", {""}}});
        export_sizes();
        return app_test::start_and_export(home, program, controller, QStringList{photographs[0]} + files + photographs.mid(1));
    }

    // The export `answered` names each of `paths` with `why` after its name, and the two
    // photographs beside them are exported whole (a preview and a full size each).
    void expect_named_and_the_others_exported(const QVariantMap& answered, const QStringList& paths, const QString& why) const {
        EXPECT_EQ(answered.value("Result").toString(), "error");
        const QString message = answered.value("Message").toString();
        for (const QString& path : paths) {
            const int named = message.indexOf(path);
            EXPECT_TRUE(named >= 0 && message.indexOf(why, named) >= 0)
                << QFileInfo(path).fileName().toStdString() << " is not named with \"" << why.toStdString()
                << "\": " << message.toStdString();
        }
        const QStringList pictures = QDir(home.path("www/shoe")).entryList({"*.jpg"});
        EXPECT_EQ(pictures.size(), 4) << pictures.join(", ").toStdString();
        for (const QString& picture : pictures)
            EXPECT_TRUE(export_fixtures::is_whole_picture(home.path("www/shoe/") + picture)) << picture.toStdString();
    }

    void export_sizes() const {
        home.store_setting("output_width", "300");
        home.store_setting("output_height", "300");
        home.store_setting("output_full_width", "500");
        home.store_setting("output_full_height", "500");
        home.store_setting("always_export_jpeg", true);
    }

    app_test::program_home home;
    std::unique_ptr<app_test::rotavue_process> program;
    app_test::remote_test_client controller;
};

TEST_F(picture_formats, legal_files_of_every_format_taken_export_with_their_colours) {
    const QStringList paths = convert_from_source({
        {"01 rgb.bmp", {"BMP3:"}},
        // Each row ended, then the picture, as ImageMagick and FreeImage write RLE.
        {"02 palette rle.bmp", {"-type", "Palette", "-compress", "RLE", "BMP3:"}},
        {"03 bmp named.jpg", {"BMP3:"}},
        {"04 binary.ppm", {""}},
        {"05 16 bits.ppm", {"-depth", "16", ""}},
        {"06 ascii grey.pgm", {"-colorspace", "Gray", "-compress", "none", ""}},
        {"07 page.pbm", {"-colorspace", "Gray", "-threshold", "50%", "-monochrome", ""}},
        {"08 lossy.webp", {"-quality", "90", ""}},
        {"09 lossless.webp", {"-define", "webp:lossless=true", ""}},
        {"10 rle.psd", {""}},
        {"11 raw.psd", {"-compress", "none", ""}},
        {"12 palette.gif", {""}},
        {"13 gif named.jpg", {"GIF:"}},
        // ImageMagick writes a Targa's rows top first, and marks them so only when told to.
        {"14 palette.tga", {"-orient", "TopLeft", ""}},
        {"15 true colour rle.tga", {"-type", "TrueColor", "-compress", "RLE", "-orient", "TopLeft", ""}},
        {"16 pcx.pcx", {""}},
        {"17 icon.ico", {"-resize", "64x64", ""}},
        {"18 sgi.sgi", {""}},
        {"19 sun rle.ras", {"-compress", "RLE", ""}},
        {"20 pixmap.xpm", {"-colors", "16", ""}},
        {"21 bitmap.xbm", {"-colorspace", "Gray", "-threshold", "50%", "-monochrome", ""}},
        {"22 wireless.wbmp", {"-colorspace", "Gray", "-threshold", "50%", "-monochrome", ""}},
        {"23 dxt1.dds", {"-define", "dds:compression=dxt1", ""}},
        {"24 rgb.dds", {"-define", "dds:compression=none", ""}},
        {"25 photo cd.pcd", {""}},
        // Float pictures (run-length coded, and raw). ImageMagick shows a Radiance picture's values
        // as linear light, and the program gives a ".hdr" file a camera's display tone (gamma 2.2,
        // then levels from its darkest to its brightest tenth of a percent): with black and white
        // in the picture, both show its quarters alike.
        {"26 radiance.hdr", {"-bordercolor", "black", "-border", "12", "-bordercolor", "white", "-border", "12", ""}},
        {"27 float.pfm", {""}},
        {"28 codestream.j2k", {""}},
        {"29 lossy.jp2", {"-quality", "50", ""}},
        // Two frames: the first is the picture.
        {"30 frames.mng", {"(", "+clone", "-negate", ")", ""}},
        {"31 network.jng", {"-quality", "90", ""}},
    });
    ASSERT_FALSE(HasFailure());
    export_sizes();
    const QVariantMap answer = app_test::start_and_export(home, program, controller, paths);
    EXPECT_EQ(answer.value("Result").toString(), "ok") << answer.value("Message").toString().toStdString() << "\n"
                                                        << program->output();

    expect_quarters_as_files_show(paths);
}

// Files as netpbm writes them (a plain PBM whose rows are digits without spaces between them; Sun
// rasters of one bit, stored and RLE-coded, which have no colour map and show their set bits
// black; Sun rasters of 8 bits with a colour map of all 256 entries; XBMs of both versions) and a
// palette PCX whose rows are stored: each exports with its file's colours.
TEST_F(picture_formats, files_as_netpbm_writes_them_export_with_their_colours) {
    // The source's quarters: three dark ones, black in a bitmap, and a light one.
    const QStringList sources = convert_from_source({{"00 first.png", {""}},
                                                     {"page.pbm", {"-colorspace", "Gray", "-threshold", "50%", "-monochrome", ""}},
                                                     {"pixmap.ppm", {""}}});
    ASSERT_FALSE(HasFailure());
    const QString& page = sources[1];
    const QString& pixmap = sources[2];
    const struct {
        const char* name;
        const char* tool;
        QStringList arguments;
    } netpbm[] = {
        {"01 plain.pbm", "pnmtoplainpnm", {page}},
        {"02 bitmap.ras", "pnmtorast", {"-standard", page}},
        {"03 bitmap rle.ras", "pnmtorast", {"-rle", page}},
        {"04 palette.ras", "pnmtorast", {"-standard", pixmap}},
        {"05 palette rle.ras", "pnmtorast", {"-rle", pixmap}},
        {"06 x11.xbm", "pbmtoxbm", {page}},
        {"07 x10.xbm", "pbmtoxbm", {"-x10", page}},
    };
    QStringList paths = {sources[0]};  // the sizes come from it
    for (const auto& file : netpbm) {
        const std::optional<QByteArray> written = fixtures::tool_output(file.tool, file.arguments);
        ASSERT_TRUE(written) << file.name;
        paths << home.path("photos/") + file.name;
        fixtures::write_file(paths.back(), fixtures::bytes(written->begin(), written->end()));
    }
    paths << home.path("photos/08 stored palette.pcx");
    fixtures::write_file(paths.back(), fixtures::pcx_quarters(600, 400, true, false));
    export_sizes();
    const QVariantMap answer = app_test::start_and_export(home, program, controller, paths);
    EXPECT_EQ(answer.value("Result").toString(), "ok") << answer.value("Message").toString().toStdString() << "\n"
                                                        << program->output();
    expect_quarters_as_files_show(paths);
}

// Files no tool here writes, made in code, a Targa whose postage stamp (a thumbnail the reader
// would decode, reading past the bytes it holds) and a GIF whose second frame (a page the program
// never asks for) declare more than they hold: each exports with its colours, within the memory
// its own picture takes.
TEST_F(picture_formats, legal_files_made_here_export_with_their_colours) {
    const QStringList sources = convert_from_source({{"stamp source.tga", {"-type", "TrueColor", "-orient", "TopLeft", ""}},
                                                     {"frames source.gif", {""}}});
    ASSERT_FALSE(HasFailure());
    const fixtures::bytes stamp_claiming_more = fixtures::targa_with_postage_stamp(fixtures::read_file(sources[0]), 255, 255, {1, 2, 3});
    const fixtures::bytes frame_claiming_more = fixtures::gif_with_frame_after(fixtures::read_file(sources[1]), 65535, 65535);
    const QRgb source_quarters[4] = {qRgb(224, 80, 32), qRgb(40, 170, 90), qRgb(40, 80, 200), qRgb(250, 230, 120)};
    // The C64's red, green, blue and yellow, as FreeImage's KOALA reader gives them.
    const QRgb c64_quarters[4] = {qRgb(170, 17, 17), qRgb(0, 187, 0), qRgb(0, 0, 204), qRgb(255, 255, 140)};
    const QRgb grey_quarters[4] = {qRgb(40, 40, 40), qRgb(100, 100, 100), qRgb(160, 160, 160), qRgb(220, 220, 220)};
    const struct {
        const char* name;
        fixtures::bytes file;
        const QRgb* quarters;
    } files[] = {
        {"01 stamp.tga", stamp_claiming_more, source_quarters},
        {"02 chunky.iff", fixtures::iff_pbm_quarters(600, 400), source_quarters},
        {"03 picture.koa", fixtures::koala_quarters(), c64_quarters},
        {"04 halo.cut", fixtures::halo_cut_quarters(600, 400), grey_quarters},
        {"05 frames.gif", frame_claiming_more, source_quarters},
    };
    QStringList paths;
    for (const auto& f : files) {
        paths << home.path("photos/") + f.name;
        fixtures::write_file(paths.back(), f.file);
    }
    export_sizes();
    const QVariantMap answer = app_test::start_and_export(home, program, controller, paths);
    EXPECT_EQ(answer.value("Result").toString(), "ok") << answer.value("Message").toString().toStdString() << "\n"
                                                        << program->output();
    // The second frame alone would take 4.3 GB.
    EXPECT_LT(program->peak_memory_mb(), 800) << "MB at the most";

    for (int i = 0; i < paths.size(); ++i)
        for (const char* prefix : {"", "full_"}) {
            const QString picture = home.path(QStringLiteral("www/shoe/%1%2_%3.jpg").arg(prefix).arg(0).arg(i));
            const std::vector<rgba> shown = shown_colours(picture, at_quarters());
            for (std::size_t q = 0; q < 4; ++q) {
                const QRgb c = files[i].quarters[q];
                EXPECT_TRUE(near(shown[q], rgba{qRed(c), qGreen(c), qBlue(c), 255}, 16))
                    << files[i].name << " as " << prefix << "picture shows " << shown[q] << " in quarter " << q;
            }
        }
}

// OpenEXR files as FreeImage writes them (no tool here reads them, so the colours they show are
// those they were made with: values of linear light, shown as they are), and a blank JPEG 2000
// picture of a camera's size in 90 bytes (no known ratio bounds it: its size lets it pass).
TEST_F(picture_formats, legal_files_no_tool_here_reads_export_with_their_colours) {
    qv::image_freeimage::init();
    const QImage source = quarters(600, 400);
    const qv::freeimage_bitmap light(FreeImage_AllocateT(FIT_RGBF, 600, 400));
    for (int y = 0; y < 400; ++y) {
        auto* line = reinterpret_cast<FIRGBF*>(FreeImage_GetScanLine(light.get(), 399 - y));
        for (int x = 0; x < 600; ++x) {
            const QRgb c = source.pixel(x, y);
            line[x] = {float(qRed(c)) / 255, float(qGreen(c)) / 255, float(qBlue(c)) / 255};
        }
    }
    const struct {
        const char* name;
        int flags;
    } openexr[] = {{"01 zip.exr", EXR_DEFAULT}, {"02 piz half.exr", EXR_PIZ}, {"03 raw float.exr", EXR_NONE | EXR_FLOAT}};
    QStringList paths;
    for (const auto& file : openexr) {
        paths << home.path("photos/") + file.name;
        ASSERT_TRUE(FreeImage_Save(FIF_EXR, light.get(), paths.back().toUtf8().constData(), file.flags)) << file.name;
    }
    paths << home.path("photos/04 blank.j2k");
    fixtures::write_file(paths.back(), fixtures::blank_j2k(6000, 4000));
    export_sizes();
    const QVariantMap answer = app_test::start_and_export(home, program, controller, paths);
    EXPECT_EQ(answer.value("Result").toString(), "ok") << answer.value("Message").toString().toStdString() << "\n"
                                                        << program->output();

    for (int i = 0; i < paths.size(); ++i) {
        const bool blank = i == paths.size() - 1;
        for (const char* prefix : {"", "full_"}) {
            const QString picture = home.path(QStringLiteral("www/shoe/%1%2_%3.jpg").arg(prefix).arg(0).arg(i));
            const std::vector<rgba> shown = shown_colours(picture, at_quarters());
            for (std::size_t q = 0; q < 4; ++q) {
                const QRgb made = source.pixel(QPoint(int(quarter_points[q].x() * 600), int(quarter_points[q].y() * 400)));
                const rgba expected = blank ? rgba{128, 128, 128, 255} : rgba{qRed(made), qGreen(made), qBlue(made), 255};
                EXPECT_TRUE(near(shown[q], expected, 16)) << QFileInfo(paths[i]).fileName().toStdString() << " as " << prefix
                                                          << "picture shows " << shown[q] << " in quarter " << q;
            }
        }
    }
}

// BMPs with the newer headers (V4, V5), as ImageMagick writes every BMP unless told otherwise
// (24 bits; 32 bits in bit fields with alpha; 16 bits in bit fields of 5, 6 and 5; a camera's
// size; 8 bits in RLE) and made here (8 bits through a palette; rows top first; 32 bits whose
// alpha mask is empty, the fourth byte 0; a V5 whose embedded profile is Adobe RGB; bit fields
// with alpha, compression 6; 32 bits without bit fields, the fourth byte reserved): each exports with the colours its file shows, its transparency laid
// over white. One holding a JPEG, which the reader does not decode, is named with what it is.
TEST_F(picture_formats, bmps_with_newer_headers_export_with_their_colours) {
    QStringList paths = convert_from_source({
        {"01 magick 24 bits.bmp", {""}},
        {"02 magick alpha.bmp", {"-alpha", "set", "-region", "300x200+300+0", "-channel", "A", "-evaluate", "set", "50%",
                                 "+channel", "+region", ""}},
        {"03 magick 565.bmp", {"-define", "bmp:subtype=RGB565", ""}},
        {"04 magick camera size.bmp", {"-scale", "8000x6000!", ""}},
        {"05 magick rle8.bmp", {"-type", "Palette", "-compress", "RLE", ""}},
    });
    const int by_magick = int(paths.size());
    const QString adobe_source = home.path("adobe.png");
    app_test::convert({home.path("source.png"), "-profile", app_test::srgb_profile, "-profile",
                       "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc", "+profile", "*", adobe_source});
    ASSERT_FALSE(HasFailure());
    const QImage source(home.path("source.png")), adobe(adobe_source);
    const auto source_colour = [&source](int x, int y) { return std::uint32_t(source.pixel(x, y)) | 0xFF000000u; };
    const struct {
        const char* name;
        fixtures::newer_bmp layout;
        std::function<std::uint32_t(int, int)> colour;
    } made[] = {
        {"06 v4 palette.bmp", {108, 600, 400, 8, 0, {}}, source_colour},
        {"07 v5 top down.bmp", {124, 600, -400, 24, 0, {}}, source_colour},
        {"08 v5 no alpha.bmp", {124, 600, 400, 32, 0, {}}, source_colour},
        {"09 v5 profile.bmp",
         {124, 600, 400, 24, 0, fixtures::read_file("/usr/share/color/icc/compatibleWithAdobeRGB1998.icc")},
         [&adobe](int x, int y) { return std::uint32_t(adobe.pixel(x, y)); }},
    };
    for (const auto& m : made) {
        paths << home.path("photos/") + m.name;
        fixtures::write_file(paths.back(), fixtures::bmp_with_newer_header(m.layout, m.colour));
    }
    // Bit fields with alpha (compression 6), which the reader refuses by that name.
    fixtures::bytes alpha_fields = fixtures::bmp_with_newer_header({124, 600, 400, 32, 0xFF000000, {}}, source_colour);
    alpha_fields[30] = 6;
    paths << home.path("photos/10 v5 alpha bit fields.bmp");
    fixtures::write_file(paths.back(), alpha_fields);
    // 32 bits without bit fields, the fourth byte reserved (0), as Windows writes them.
    fixtures::bytes reserved = fixtures::bmp_with_newer_header({124, 600, 400, 32, 0, {}}, source_colour);
    reserved[30] = 0;
    paths << home.path("photos/11 v5 reserved byte.bmp");
    fixtures::write_file(paths.back(), reserved);
    // Its pixels a JPEG stream (compression 4).
    fixtures::bytes holding_jpeg = fixtures::bmp_with_newer_header({124, 600, 400, 24, 0, {}}, source_colour);
    holding_jpeg[30] = 4;
    const QString jpeg_inside = home.path("photos/12 jpeg inside.bmp");
    fixtures::write_file(jpeg_inside, holding_jpeg);
    export_sizes();
    const QVariantMap answer = app_test::start_and_export(home, program, controller, paths + QStringList{jpeg_inside});
    const QString message = answer.value("Message").toString();
    EXPECT_EQ(answer.value("Result").toString(), "error");
    EXPECT_EQ(message.count("Can't read the photograph"), 1) << message.toStdString();
    const int named = message.indexOf(jpeg_inside);
    EXPECT_TRUE(named >= 0 && message.indexOf("JPEG", named + jpeg_inside.size()) >= 0 && !message.contains("does not decode"))
        << message.toStdString() << "\n" << program->output();

    const rgba sources[4] = {{224, 80, 32, 255}, {40, 170, 90, 255}, {40, 80, 200, 255}, {250, 230, 120, 255}};
    for (int i = 0; i < paths.size(); ++i) {
        // The ones ImageMagick wrote as it shows them (the second's translucent quarter over
        // white), the ones made here as their source shows; so the one of a camera's size, which
        // ImageMagick's resource limits keep it from reading here.
        std::vector<app_test::looked_at> looks = at_quarters();
        for (auto& look : looks)
            look.over_white = true;
        const std::vector<rgba> expected =
            i < by_magick && !paths[i].contains("camera size") ? shown_colours(paths[i], looks) : std::vector<rgba>(std::begin(sources), std::end(sources));
        for (const char* prefix : {"", "full_"}) {
            const QString picture = home.path(QStringLiteral("www/shoe/%1%2_%3.jpg").arg(prefix).arg(0).arg(i));
            const std::vector<rgba> shown = shown_colours(picture, at_quarters());
            for (std::size_t q = 0; q < 4; ++q)
                EXPECT_TRUE(near(shown[q], expected[q], 12))
                    << QFileInfo(paths[i]).fileName().toStdString() << " as " << prefix << "picture shows " << shown[q]
                    << " in quarter " << q << ", its file " << expected[q];
        }
    }
}

TEST_F(picture_formats, files_of_formats_not_taken_are_named_and_the_others_export) {
    QStringList not_taken = convert_from_source({
        {"quickdraw.pct", {""}},
    });
    // A JPEG XR container: no tool here writes one.
    const QString jpeg_xr = home.path("photos/photo.jxr");
    fixtures::write_file(jpeg_xr, fixtures::bytes{'I', 'I', 0xBC, 0x01, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    not_taken << jpeg_xr;
    ASSERT_FALSE(HasFailure());
    const QVariantMap answer = export_between_two_photographs(not_taken);

    expect_named_and_the_others_exported(answer, not_taken, "not taken");
    EXPECT_EQ(answer.value("Message").toString().count("not taken"), not_taken.size());
}

// Kinds of a format taken that its reader can't show as their files do, a Sun raster whose colour
// map is raw (the reader showed it all black, answered "ok"), an SGI image of 16 bits a channel
// (the reader refuses it), a CMYK TIFF with alpha as ImageMagick writes it and one of two inks (no
// rule shows either), are named as not supported, also as the first photograph, and the
// photographs beside them are exported.
TEST_F(picture_formats, kinds_not_supported_are_named_and_the_others_export) {
    QStringList unsupported = convert_from_source({{"deep.sgi", {"-depth", "16", "SGI:"}},
                                                   {"cmyk_alpha.tif", {"-alpha", "set", "-colorspace", "CMYK", "TIFF:"}}});
    const QString inks = home.path("photos/two_inks.tif");
    fixtures::write_file(inks, fixtures::tiff_of_samples({PHOTOMETRIC_SEPARATED, 8, 2, true}));
    unsupported << inks;
    const QString raw_map = home.path("photos/raw.ras");
    fixtures::bytes raster = fixtures::sun_raster(600, 400, 8, 2, fixtures::bytes(768, 0x80));
    raster.resize(raster.size() + 600 * 400, 0x40);
    fixtures::write_file(raw_map, raster);
    unsupported << raw_map;
    ASSERT_FALSE(HasFailure());
    const QVariantMap answer = export_between_two_photographs(unsupported);

    expect_named_and_the_others_exported(answer, unsupported, "a kind of picture that is not supported");

    controller.send("DoAction", {{"Name", "Reset"}});
    controller.ask_export({raw_map}, home.path("www"), "alone");
    ASSERT_TRUE(controller.wait_for_messages(2, app_test::program_timeout_ms)) << program->output();
    const QString alone = controller.received.back().args.value("Message").toString();
    EXPECT_TRUE(alone.contains(raw_map) && alone.contains("a kind of picture that is not supported")) << alone.toStdString();
}

}  // namespace
