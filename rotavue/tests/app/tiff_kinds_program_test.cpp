// TIFFs of every kind, exported through the real program: one road, libtiff's, for every one of
// them. A table of kinds that FreeImage's TIFF reader crashed on, showed in wrong colours, exported
// black or refused (tiles whose rows end inside a byte, half floats, CMYK in tiles, RGB with an
// extra sample of unspecified meaning, YCbCr in tiles, deep and signed samples, indexed colours of
// 16 bits, CIE L*a*b*, LogLuv, YCbCr in JPEG) is exported in a series and each as the first
// photograph (its size read from its header alone), judged by its pixels against what it should
// show; FreeImage's TIFF reader is handed none of them (a shim notes every call of the libtiff
// entry only it uses). The kinds still not shown are named, and the README's list of them names
// exactly those; pictures too large to hold are named so, and files of which no row decodes are
// named as not decoding, with nothing exported for them.
#include "fixtures.h"
#include "judged_exports.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <tiffio.h>

#include <array>
#include <cmath>
#include <memory>

namespace {

// Debian's, with the modules its packages add (Pillow, tifffile, numpy), whatever else PATH offers.
const QString python = QStringLiteral("/usr/bin/python3");
const QString kinds_script = QStringLiteral(TIFF_KINDS_SCRIPT);

using app_test::noting_freeimage_tiff_reads;
using app_test::notes_of;

// A LogLuv TIFF in SGILog coding, as libtiff writes it from XYZ floats: the quarters of the other
// files (red, green, a light blue, yellow) in linear sRGB.
void write_logluv(const QString& path) {
    constexpr int width = 61, height = 41;
    const std::array<std::array<float, 3>, 4> colours = {{{1, 0, 0}, {0, 1, 0}, {0.033f, 0.133f, 0.787f}, {1, 1, 0}}};
    const std::unique_ptr<TIFF, void (*)(TIFF*)> tif(TIFFOpen(path.toUtf8().constData(), "w"), TIFFClose);
    ASSERT_TRUE(tif);
    TIFFSetField(tif.get(), TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif.get(), TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif.get(), TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_LOGLUV);
    TIFFSetField(tif.get(), TIFFTAG_COMPRESSION, COMPRESSION_SGILOG);
    TIFFSetField(tif.get(), TIFFTAG_SGILOGDATAFMT, SGILOGDATAFMT_FLOAT);
    TIFFSetField(tif.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif.get(), TIFFTAG_ROWSPERSTRIP, 8);
    std::vector<float> row(3 * width);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto& rgb = colours[std::size_t((y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1))];
            // Linear sRGB to XYZ (D65).
            row[std::size_t(3 * x)] = 0.4124f * rgb[0] + 0.3576f * rgb[1] + 0.1805f * rgb[2];
            row[std::size_t(3 * x + 1)] = 0.2126f * rgb[0] + 0.7152f * rgb[1] + 0.0722f * rgb[2];
            row[std::size_t(3 * x + 2)] = 0.0193f * rgb[0] + 0.1192f * rgb[1] + 0.9505f * rgb[2];
        }
        ASSERT_EQ(TIFFWriteScanline(tif.get(), row.data(), std::uint32_t(y), 0), 1);
    }
}

class tiff_kinds : public ::testing::Test {
protected:
    app_test::program_home home;
    std::unique_ptr<app_test::rotavue_process> program;
    app_test::remote_test_client controller;
};

TEST_F(tiff_kinds, each_exports_with_its_colours_and_freeimage_reads_none) {
    const QString photos = home.path("photos"), judges = home.path("judges"), notes = home.path("freeimage reads.txt");
    ASSERT_TRUE(QDir().mkpath(photos) && QDir().mkpath(judges));
    ASSERT_TRUE(fixtures::tool_output(python, {kinds_script, "decoded", photos, judges}));
    write_logluv(photos + "/logluv sgilog.tif");
    ASSERT_TRUE(fixtures::tool_output("tiff2rgba", {"-c", "none", photos + "/logluv sgilog.tif", judges + "/logluv sgilog.tif"}));
    // What libtiff reads of the layouts no other writer here writes: each is what it was written as.
    const struct {
        const char* name;
        QStringList tags;
    } layouts[] = {
        {"grey 1 bit tiles 9 wide", {"Tile Width: 9 Tile Length: 64", "Bits/Sample: 1", "min-is-black"}},
        {"indexed 4 bits tiles 3 wide", {"Tile Width: 3 Tile Length: 16", "Bits/Sample: 4", "palette color"}},
        {"half float three samples no photometric", {"Bits/Sample: 16", "IEEE floating point", "Samples/Pixel: 3"}},
        {"cmyk tiles tiffcp", {"Tile Width: 32", "Bits/Sample: 8", "separated", "Samples/Pixel: 4"}},
        {"rgb extra jpeg", {"Compression Scheme: JPEG", "RGB color", "Extra Samples: 1<unspecified>"}},
        {"ycbcr tiles", {"Tile Width: 16", "YCbCr", "YCbCr Subsampling: 1, 1", "Compression Scheme: None"}},
        {"ycbcr jpeg tiffcp", {"Compression Scheme: JPEG", "YCbCr"}},
        {"lab imagemagick", {"CIE L*a*b*", "Bits/Sample: 8"}},
        {"cie lab 16 bits alpha", {"CIE L*a*b*", "Bits/Sample: 16", "Extra Samples: 1<unassoc-alpha>"}},
        {"icc lab", {"ICC L*a*b*", "Bits/Sample: 8"}},
        {"itu lab tiles", {"ITU L*a*b*", "Bits/Sample: 16", "Tile Width: 16"}},
        {"logluv sgilog", {"CIE Log2(L) (u',v')", "SGILog"}},
        {"indexed 16 bits", {"Bits/Sample: 16", "palette color"}},
        {"rgb 24 bits float", {"Bits/Sample: 24", "IEEE floating point"}},
    };
    for (const auto& layout : layouts) {
        const std::optional<QByteArray> tags = fixtures::tool_output("tiffinfo", {photos + "/" + layout.name + ".tif"});
        for (const QString& tag : layout.tags)
            EXPECT_TRUE(tags && tags->contains(tag.toUtf8())) << layout.name << " lacks " << tag.toStdString();
    }
    QStringList paths, judged;
    for (const QString& name : QDir(photos).entryList({"*.tif"}, QDir::Files, QDir::Name)) {
        paths << photos + "/" + name;
        const QString judge = judges + "/" + QFileInfo(name).completeBaseName();
        judged << (QFile::exists(judge + ".png") ? judge + ".png" : judge + ".tif");
    }
    ASSERT_EQ(paths.size(), 42);
    const QProcessEnvironment shim = noting_freeimage_tiff_reads(notes);
    // The 4000 × 64 picture in tiles 9 wide is saved at its size: the boxes hold it.
    app_test::expect_each_exported_first_as_judged(home, program, controller, paths, judged, shim, 4000);
    program.reset();
    app_test::remote_test_client series;
    app_test::expect_exported_as_judged(home, program, series, paths, judged, app_test::program_timeout_ms, shim);
    EXPECT_TRUE(QFile::exists(home.path("www/shoe/full_0_0.jpg")));
    EXPECT_TRUE(notes_of(notes).isEmpty()) << "FreeImage's TIFF reader was handed files:\n" << notes_of(notes).toStdString();
}

// The kinds named as not supported, each in the words the program says them with, which the README
// lists: the list and the program's answers name the same kinds. Each alone as the first photograph
// (its header's road) and all of them behind a readable photograph (the decode's road).
TEST_F(tiff_kinds, kinds_still_not_shown_are_named_as_the_readme_lists_them) {
    const QString photos = home.path("photos"), notes = home.path("freeimage reads.txt");
    ASSERT_TRUE(QDir().mkpath(photos));
    ASSERT_TRUE(fixtures::tool_output(python, {kinds_script, "named", photos}));
    const struct {
        const char* file;
        const char* kind;  // the README's words for it, which the answer names
    } kinds[] = {
        {"cmyk alpha", "CMYK with an alpha channel"},
        {"two inks", "inks other than CMYK"},
        {"transparency mask half floats", "an uncommon colour model"},
        {"logl half floats", "LogL"},
        {"logluv half floats", "LogLuv"},
        {"cie lab associated alpha", "CIE L*a*b*"},
        {"icc lab 12 bits", "ICC L*a*b*"},
        {"itu lab two samples", "ITU L*a*b*"},
        {"ycbcr 16 bits", "YCbCr"},
        {"cfa two samples", "raw sensor data"},
        {"linear raw two samples", "linear raw data"},
        {"indexed colours floating point", "indexed colours"},
        {"grey floating point 8 bits", "samples not read here"},
        {"rgb of two samples", "fewer samples than its colours"},
        {"rgb in jpeg 2000 coding", "a coding not decoded here"},
    };
    // The README's list: the quoted kinds of its sentence on TIFFs named as not supported.
    QFile readme(QStringLiteral(ROTAVUE_README));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll()).simplified();
    const QRegularExpression sentence(QStringLiteral("TIFFs of these kinds are named as \"a TIFF in …, a kind of picture "
                                                     "that is not supported\": (.*?)\\. "));
    const QRegularExpressionMatch list = sentence.match(text);
    ASSERT_TRUE(list.hasMatch()) << "the README has no list of the TIFF kinds named as not supported";
    QStringList listed;
    for (QRegularExpressionMatchIterator quoted = QRegularExpression(QStringLiteral("\"([^\"]+)\"")).globalMatch(list.captured(1));
         quoted.hasNext();)
        listed << quoted.next().captured(1);
    QStringList table;
    for (const auto& k : kinds)
        table << k.kind;
    EXPECT_EQ(listed, table) << "the README lists: " << listed.join(" | ").toStdString();

    const QProcessEnvironment shim = noting_freeimage_tiff_reads(notes);
    program = std::make_unique<app_test::rotavue_process>(home, QStringList{"--enable-remote"}, QStringList{}, shim);
    ASSERT_TRUE(controller.connect_to(home.socket(), app_test::program_timeout_ms)) << program->output();
    const auto named = [&](const QString& message, const char* file, const char* kind) {
        return app_test::named_as_not_supported(message, photos + "/" + file + ".tif", QStringLiteral("a TIFF in ") + kind);
    };
    for (std::size_t i = 0; i < std::size(kinds); ++i) {
        const QVariantMap answer = app_test::answer_to_export(home, *program, controller, {photos + "/" + kinds[i].file + ".tif"},
                                                              QStringLiteral("first%1").arg(i));
        ASSERT_FALSE(answer.isEmpty()) << kinds[i].file << " as the first photograph";
        const QString message = answer.value("Message").toString();
        EXPECT_EQ(answer.value("Result").toString(), "error") << kinds[i].file;
        EXPECT_TRUE(named(message, kinds[i].file, kinds[i].kind))
            << kinds[i].file << " as the first photograph is not named as " << kinds[i].kind << ": " << message.toStdString();
    }
    program.reset();
    QStringList paths{photos + "/a readable photograph.png"};
    for (const auto& k : kinds)
        paths << photos + "/" + k.file + ".tif";
    app_test::remote_test_client after;
    const QVariantMap answer = app_test::start_and_export(home, program, after, paths, {}, shim);
    EXPECT_EQ(answer.value("Result").toString(), "error");
    for (const auto& k : kinds)
        EXPECT_TRUE(named(answer.value("Message").toString(), k.file, k.kind))
            << k.file << " is not named as " << k.kind << ": " << answer.value("Message").toString().toStdString();
    EXPECT_TRUE(notes_of(notes).isEmpty()) << "FreeImage's TIFF reader was handed files:\n" << notes_of(notes).toStdString();
}

// YCbCr and CIE L*a*b* of 65536 × 65537 pixels, legal files of 13 MB: FreeImage's reader held them
// in a bitmap sized by a product that wrapped, and the program died. They are named as too large
// to load, on both roads, and the program goes on. Strips of which no row decodes (deflated data
// under the tag of LZW) name their photograph as one that does not decode, and nothing is exported
// for it.
TEST_F(tiff_kinds, pictures_too_large_and_rows_that_do_not_decode_are_named) {
    const QString photos = home.path("photos");
    ASSERT_TRUE(QDir().mkpath(photos));
    ASSERT_TRUE(fixtures::tool_output(python, {kinds_script, "named", photos}));
    const QStringList too_large = {photos + "/ycbcr too large.tif", photos + "/cie lab too large.tif"};
    const QStringList undecoded = {photos + "/rgb deflate under lzw.tif", photos + "/grey 16 bits deflate under lzw.tif"};
    for (const QString& path : too_large) {
        const std::optional<QByteArray> tags = fixtures::tool_output("tiffinfo", {path});
        EXPECT_TRUE(tags && tags->contains("Image Width: 65536 Image Length: 65537")) << path.toStdString();
    }
    home.store_output_boxes(300, 500, true);
    program = std::make_unique<app_test::rotavue_process>(home, QStringList{"--enable-remote"});
    ASSERT_TRUE(controller.connect_to(home.socket(), app_test::program_timeout_ms)) << program->output();
    const auto named_too_large = [](const QString& message, const QString& path) {
        const int named = message.indexOf(path);
        return named >= 0 && message.indexOf("it is too large to load: its 65536 × 65537 pixels", named) == named + path.size() + 2;
    };
    const auto named_as_not_decoding = [](const QString& message, const QString& path) {
        return message.contains("Can't read the photograph " + path + ": the file does not decode as TIFF; it was left out.") &&
               !message.contains("The photograph " + path + " could be read only in part");
    };
    const QStringList alone = too_large + undecoded;
    for (int i = 0; i < alone.size(); ++i) {
        const QVariantMap answer = app_test::answer_to_export(home, *program, controller, {alone[i]}, QStringLiteral("first%1").arg(i));
        ASSERT_FALSE(answer.isEmpty()) << alone[i].toStdString() << " as the first photograph";
        const QString message = answer.value("Message").toString();
        EXPECT_EQ(answer.value("Result").toString(), "error");
        EXPECT_TRUE(i < too_large.size() ? named_too_large(message, alone[i]) : named_as_not_decoding(message, alone[i]))
            << message.toStdString();
        const QStringList pictures = QDir(home.path(QStringLiteral("www/first%1").arg(i))).entryList({"*.jpg"});
        EXPECT_TRUE(pictures.isEmpty()) << pictures.join(", ").toStdString();
    }
    const QVariantMap answer =
        app_test::answer_to_export(home, *program, controller, QStringList{photos + "/a readable photograph.png"} + alone, "series");
    ASSERT_FALSE(answer.isEmpty());
    const QString message = answer.value("Message").toString();
    for (const QString& path : too_large)
        EXPECT_TRUE(named_too_large(message, path)) << message.toStdString();
    for (const QString& path : undecoded)
        EXPECT_TRUE(named_as_not_decoding(message, path)) << message.toStdString();
    const QStringList pictures = QDir(home.path("www/series")).entryList({"*.jpg"});
    EXPECT_EQ(pictures.size(), 2) << pictures.join(", ").toStdString() << "\n" << message.toStdString();
    EXPECT_TRUE(program->running()) << program->output();
}

}  // namespace
