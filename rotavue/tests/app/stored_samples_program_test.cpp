// Photographs whose samples are stored as some writers store them, exported through the real
// program and judged against another decoder's picture of the same file: Pillow's grey and palette
// TIFFs, which have no SamplesPerPixel tag (its default, 1, holds), in every compression and as
// tiffcp copies them; JPEG 2000 at every precision opj_compress takes (1 to 16 bits, from raw
// samples, and 8 to 16 from netpbm files), RGB, grey and with alpha, in JP2 files and raw
// codestreams, judged against opj_decompress, also at a camera's size; RGB TIFFs in tiles of separate planes, at 8 and 16 bits, with alpha, as tiffcp and
// tifffile write them, judged against libtiff's own RGBA reading (tiff2rgba).
#include "fixtures.h"
#include "judged_exports.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

// Debian's, with the modules its packages add (Pillow, tifffile, numpy), whatever else PATH offers.
const QString python = QStringLiteral("/usr/bin/python3");

// Each quarter's red, green, blue and alpha as fractions of the greatest value: no value at either
// end of the range (a precision's scale shows in every channel), the third quarter half covered.
using channels = std::array<double, 4>;
const channels quarter_colours[4] = {
    {0.85, 0.30, 0.15, 1.0}, {0.15, 0.65, 0.35, 1.0}, {0.15, 0.30, 0.80, 0.5}, {0.95, 0.90, 0.45, 1.0}};

const channels& quarter_at(int x, int y, int width, int height) {
    return quarter_colours[(y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1)];
}

// The value of sample `s` of `samples` (grey from the red; alpha last, with grey or RGB) at
// (x, y), of `greatest`.
int quarter_value(int x, int y, int width, int height, int s, int samples, int greatest) {
    const channels& c = quarter_at(x, y, width, height);
    const int colour_samples = samples <= 2 ? 1 : 3;
    return int(std::lround((s < colour_samples ? c[std::size_t(s)] : c[3]) * greatest));
}

void put_sample(std::string& file, int value, int greatest) {
    if (greatest > 255)
        file += char(value >> 8);
    file += char(value & 0xFF);
}

// A netpbm file of quarters: P5 (grey), P6 (RGB), or a PAM of grey or RGB with alpha; samples of
// one byte up to `maxval` 255, of two (most significant first) above.
std::string netpbm_quarters(int width, int height, int samples, int maxval) {
    std::string file;
    if (samples == 2 || samples == 4)
        file = "P7\nWIDTH " + std::to_string(width) + "\nHEIGHT " + std::to_string(height) + "\nDEPTH " +
               std::to_string(samples) + "\nMAXVAL " + std::to_string(maxval) + "\nTUPLTYPE " +
               (samples == 2 ? "GRAYSCALE_ALPHA" : "RGB_ALPHA") + "\nENDHDR\n";
    else
        file = std::string(samples == 1 ? "P5" : "P6") + "\n" + std::to_string(width) + " " + std::to_string(height) + "\n" +
               std::to_string(maxval) + "\n";
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int s = 0; s < samples; ++s)
                put_sample(file, quarter_value(x, y, width, height, s, samples, maxval), maxval);
    return file;
}

// The quarters as opj_compress reads raw samples: one component after the other, of a byte each up
// to 8 bits, of two (most significant first) above. Unlike a netpbm file's, whose samples it
// widens to 8 bits below that, their precision is kept.
std::string raw_quarters(int width, int height, int samples, int bits) {
    const int greatest = (1 << bits) - 1;
    std::string file;
    for (int s = 0; s < samples; ++s)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                put_sample(file, quarter_value(x, y, width, height, s, samples, greatest), greatest);
    return file;
}

class stored_samples : public ::testing::Test {
protected:
    // Runs `program` with `arguments`; false (and a failure of the test) when it fails.
    static bool run(const QString& program, const QStringList& arguments) {
        return fixtures::tool_output(program, arguments).has_value();
    }

    void expect_exported_as_judged(const QStringList& files, const QStringList& judged,
                                   int answer_timeout_ms = app_test::program_timeout_ms) {
        app_test::expect_exported_as_judged(home, program, controller, files, judged, answer_timeout_ms);
    }

    app_test::program_home home;
    std::unique_ptr<app_test::rotavue_process> program;
    app_test::remote_test_client controller;
};

// Pillow writes the quarters as greys of 20, 50, 80 and 100 % (mode L) and as red, green, blue and
// yellow in a palette (mode P), in each compression it has, and copies each as PNG: the judge.
const char* const pillow_tiffs = R"(
import sys
from PIL import Image
folder, judges = sys.argv[1], sys.argv[2]
def quarters(mode, colours):
    image = Image.new(mode, (64, 48))
    for i, colour in enumerate(colours):
        image.paste(colour, ((i % 2) * 32, (i // 2) * 24, (i % 2) * 32 + 32, (i // 2) * 24 + 24))
    return image
grey = quarters('L', [51, 128, 204, 255])
palette = quarters('RGB', [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0)]).quantize(4)
for name, image, compressions in [('grey', grey, ['raw', 'tiff_lzw', 'tiff_adobe_deflate', 'packbits', 'jpeg']),
                                  ('palette', palette, ['raw', 'tiff_lzw', 'tiff_adobe_deflate', 'packbits'])]:
    for compression in compressions:
        path = '%s/%s %s.tif' % (folder, name, compression)
        image.save(path, compression=compression)
        Image.open(path).convert('RGB').save('%s/%s %s.png' % (judges, name, compression))
)";

TEST_F(stored_samples, tiffs_without_a_samples_per_pixel_tag_export_with_their_colours) {
    const QString photos = home.path("photos"), judges = home.path("judges");
    ASSERT_TRUE(QDir().mkpath(judges));
    ASSERT_TRUE(run(python, {"-c", pillow_tiffs, photos, judges}));
    QStringList paths, judged;
    for (const QString& name : QDir(photos).entryList({"*.tif"}, QDir::Files, QDir::Name)) {
        paths << photos + "/" + name;
        judged << judges + "/" + QFileInfo(name).completeBaseName() + ".png";
    }
    ASSERT_EQ(paths.size(), 9);
    // tiffcp keeps the tag absent: copies in strips of other compressions and in tiles.
    const struct {
        const char* source;
        const char* copy;
        QStringList arguments;
    } copies[] = {
        {"grey raw", "grey copied lzw", {"-c", "lzw"}},
        {"grey raw", "grey copied tiles", {"-t", "-c", "zip"}},
        {"palette raw", "palette copied tiles", {"-t"}},
        {"palette tiff_lzw", "palette copied packbits", {"-c", "packbits"}},
    };
    for (const auto& c : copies) {
        paths << photos + "/" + c.copy + ".tif";
        judged << judges + "/" + c.source + ".png";
        run("tiffcp", c.arguments + QStringList{photos + "/" + c.source + ".tif", paths.back()});
    }
    ASSERT_FALSE(HasFailure());
    for (const QString& path : paths) {
        const std::optional<QByteArray> tags = fixtures::tool_output("tiffdump", {path});
        ASSERT_TRUE(tags && !tags->contains("SamplesPerPixel (277)")) << path.toStdString() << " has the tag";
    }
    expect_exported_as_judged(paths, judged);
}

// opj_compress codes raw samples at the precision it is told, 1 to 16 bits, and a netpbm file at
// the precision of its greatest value (PPMs and PGMs of maxval 1023, 4095 and 16383 give 10, 12
// and 14 bits; it widens those below 255 to 8 bits).
TEST_F(stored_samples, jpeg2000_at_every_precision_exports_with_its_colours) {
    const struct {
        const char* name;
        int samples;
        const char* container;
        bool raw;
    } kinds[] = {{"rgb", 3, "j2k", true},
                 {"grey", 1, "jp2", true},
                 {"rgb alpha", 4, "jp2", true},
                 {"rgb from ppm", 3, "jp2", false},
                 {"grey from pgm", 1, "j2k", false}};
    constexpr int width = 64, height = 48;
    const QString sources = home.path("sources"), judges = home.path("judges");
    ASSERT_TRUE(QDir().mkpath(sources) && QDir().mkpath(judges));
    QStringList paths, judged;
    for (int precision = 1; precision <= 16; ++precision)
        for (const auto& kind : kinds) {
            if (!kind.raw && precision < 8)
                continue;
            const QString name = QStringLiteral("%1 bits %2").arg(precision, 2, 10, QLatin1Char('0')).arg(kind.name);
            paths << home.path("photos/") + name + "." + kind.container;
            judged << judges + "/" + name + ".png";
            QStringList arguments;
            if (kind.raw) {
                arguments = QStringList{"-i", sources + "/" + name + ".raw", "-F",
                                        QStringLiteral("%1,%2,%3,%4,u").arg(width).arg(height).arg(kind.samples).arg(precision)};
                fixtures::write_file(arguments[1], raw_quarters(width, height, kind.samples, precision));
            } else {
                arguments = QStringList{"-i", sources + "/" + name + (kind.samples == 1 ? ".pgm" : ".ppm")};
                fixtures::write_file(arguments[1], netpbm_quarters(width, height, kind.samples, (1 << precision) - 1));
            }
            run("opj_compress", arguments + QStringList{"-o", paths.back()});
            run("opj_decompress", {"-i", paths.back(), "-o", judged.back()});
        }
    ASSERT_FALSE(HasFailure());
    expect_exported_as_judged(paths, judged);
}

// A photograph of 6000 × 4000 at 12 bits, as a camera's converter writes one: every pixel is
// scaled, at the speed of any other photograph of its size. Left out of the sanitizer build: it
// links FreeImage built with the sanitizers, whose JPEG 2000 reader then takes minutes over every
// pixel of it (the test above exports every precision through the same road at small sizes).
TEST_F(stored_samples, twelve_bit_jpeg2000_picture_of_a_cameras_size_exports) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a camera's size through the sanitized JPEG 2000 reader: minutes, and no speed to judge";
#endif
    const QString source = home.path("camera.ppm"), path = home.path("photos/camera 12 bits.jp2"),
                  judge = home.path("judge.png");
    fixtures::write_file(source, netpbm_quarters(6000, 4000, 3, 4095));
    ASSERT_TRUE(run("opj_compress", {"-i", source, "-o", path}));
    ASSERT_TRUE(run("opj_decompress", {"-i", path, "-o", judge, "-r", "3"}));  // an eighth of its size suffices
    expect_exported_as_judged({path}, {judge}, 240000);
}

// ImageMagick writes RGB (and RGB with alpha, the third quarter half covered) at 8 and 16 bits;
// tiffcp puts each into tiles of separate planes, and tifffile writes the same layouts itself.
const char* const tifffile_tiles = R"(
import sys, numpy, tifffile
folder = sys.argv[1]
for bits, kind in [(8, numpy.uint8), (16, numpy.uint16)]:
    top = (1 << bits) - 1
    for samples in (3, 4):
        planes = numpy.zeros((samples, 48, 64), kind)
        for i, colour in enumerate([(0.85, 0.30, 0.15, 1.0), (0.15, 0.65, 0.35, 1.0), (0.15, 0.30, 0.80, 0.5), (0.95, 0.90, 0.45, 1.0)]):
            for s in range(samples):
                planes[s, (i // 2) * 24:(i // 2) * 24 + 24, (i % 2) * 32:(i % 2) * 32 + 32] = round(colour[s] * top)
        tifffile.imwrite('%s/tifffile %d bits %s.tif' % (folder, bits, 'rgba' if samples == 4 else 'rgb'), planes,
                         photometric='rgb', planarconfig='separate', tile=(16, 16), compression='zlib',
                         extrasamples=['unassalpha'] if samples == 4 else None)
)";

TEST_F(stored_samples, tiffs_in_tiles_of_separate_planes_export_with_their_colours) {
    const QString sources = home.path("sources"), photos = home.path("photos"), judges = home.path("judges");
    ASSERT_TRUE(QDir().mkpath(sources) && QDir().mkpath(judges));
    QStringList paths;
    for (const char* depth : {"8", "16"})
        for (const bool alpha : {false, true}) {
            const QString name = QStringLiteral("%1 bits %2").arg(depth).arg(alpha ? "rgba" : "rgb");
            const QString pam = sources + "/" + name + ".pam", plain = sources + "/" + name + ".tif";
            fixtures::write_file(pam, netpbm_quarters(64, 48, alpha ? 4 : 3, 255));
            // tiffcp puts samples of 8 bits alone into planes; ImageMagick writes the others so.
            const QStringList planes = QString(depth) == "8" ? QStringList() : QStringList{"-interlace", "Plane"};
            run("convert", QStringList{pam, "-depth", depth, "-compress", "none"} + planes + QStringList{plain});
            paths << photos + "/tiffcp " + name + ".tif";
            run("tiffcp", {"-p", "separate", "-t", "-w", "16", "-l", "16", "-c", "lzw", plain, paths.back()});
        }
    ASSERT_TRUE(run(python, {"-c", tifffile_tiles, photos}));
    ASSERT_FALSE(HasFailure());
    for (const QString& name : QDir(photos).entryList({"tifffile*.tif"}, QDir::Files, QDir::Name))
        paths << photos + "/" + name;
    ASSERT_EQ(paths.size(), 8);
    QStringList judged;
    for (const QString& path : paths) {
        const std::optional<QByteArray> tags = fixtures::tool_output("tiffinfo", {path});
        ASSERT_TRUE(tags && tags->contains("Tile Width") && tags->contains("separate image planes")) << path.toStdString();
        judged << judges + "/" + QFileInfo(path).completeBaseName() + ".tif";
        run("tiff2rgba", {path, judged.back()});
    }
    ASSERT_FALSE(HasFailure());
    expect_exported_as_judged(paths, judged);
}

}  // namespace
