// PCX files as ppmtopcx and ImageMagick write them, exported through the real program: every kind
// its reader takes (one plane of 1 or 8 bits, four planes of a bit for 16 colours, three planes of
// 8 bits; RLE-coded or stored; an 8-bit one with more bytes after its palette), at widths that
// fill their rows' bytes and widths that leave padding bits or bytes, odd and even, show what
// pcxtoppm (or, of stored rows, which it does not read, ImageMagick) shows of the same file, in
// each quarter and in the last column; and 8-bit PCX files whose palette is missing after their
// rows (cut exactly there, RLE-coded or stored) are named as damaged, the photographs beside them
// exported.
#include "fixtures.h"
#include "remote_program.h"
#include "shown_colours.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

using app_test::near;
using app_test::rgba;
using app_test::shown_colours;

// Every picture is this high, and the full-size box too: a power of two, so that a picture of any
// width fits the box at its own size (the width's fraction of the height is exact) and each of
// its columns can be looked at as the file holds it.
constexpr int picture_height = 128;

// Four flat quarters; the left half takes the odd pixel of an odd width.
QImage quarters(int width) {
    const QRgb colours[4] = {qRgb(224, 80, 32), qRgb(40, 170, 90), qRgb(40, 80, 200), qRgb(250, 230, 120)};
    QImage image(width, picture_height, QImage::Format_RGB32);
    for (int y = 0; y < picture_height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, colours[(y < picture_height / 2 ? 0 : 2) + (x <= width / 2 ? 0 : 1)]);
    return image;
}

// A PCX as a tool writes it from the source picture, and the layout its header must declare.
struct pcx_writer {
    const char* file;
    const char* program;  // "ppmtopcx" of the PPM, or ImageMagick's "convert" of the PNG
    QStringList options;
    int bits, planes;
    bool rle;
    int zeros_after = 0;  // bytes of 0 added after what it wrote
};

const pcx_writer writers[] = {
    {"01 sixteen colours.pcx", "ppmtopcx", {"-planes", "4"}, 1, 4, true},
    {"02 palette.pcx", "ppmtopcx", {"-8bit"}, 8, 1, true},
    {"03 true colour.pcx", "ppmtopcx", {"-24bit"}, 8, 3, true},
    {"04 bitmap.pcx", "ppmtopcx", {}, 1, 1, true},  // of the PBM
    {"05 palette.pcx", "convert", {"-type", "Palette"}, 8, 1, true},
    {"06 stored palette.pcx", "convert", {"-type", "Palette", "-compress", "none"}, 8, 1, false},
    {"07 stored true colour.pcx", "convert", {"-type", "TrueColor", "-compress", "none"}, 8, 3, false},
    // More after the palette, as a file padded to a disk's blocks has: pcxtoppm and ImageMagick
    // take the palette, marked, after the rows (Pillow, as FreeImage, looks at the last 769 bytes
    // alone and shows greys, which the format never gives an 8-bit picture of version 5).
    {"08 palette and more.pcx", "ppmtopcx", {"-8bit"}, 8, 1, true, 1000},
};

class pcx_kinds : public ::testing::TestWithParam<int> {
protected:
    // The file `writer` writes from the source picture of `width` (source.png, source.ppm and
    // page.pbm in the home), in photos/; none, and a failure, where it wrote none.
    std::optional<QString> write(const pcx_writer& writer) {
        const QString path = home.path("photos/") + writer.file;
        if (QString(writer.program) == "convert") {
            app_test::convert(QStringList{home.path("source.png")} + writer.options + QStringList{"PCX:" + path});
        } else {
            const QString source = home.path(writer.bits == 1 && writer.planes == 1 ? "page.pbm" : "source.ppm");
            const std::optional<QByteArray> written = fixtures::tool_output(writer.program, writer.options + QStringList{source});
            if (written) {
                fixtures::bytes file(written->begin(), written->end());
                file.resize(file.size() + std::size_t(writer.zeros_after));
                fixtures::write_file(path, file);
            }
        }
        if (!QFileInfo::exists(path)) {
            ADD_FAILURE() << writer.file << " was not written";
            return std::nullopt;
        }
        return path;
    }

    app_test::program_home home;
    std::unique_ptr<app_test::rotavue_process> program;
    app_test::remote_test_client controller;
};

TEST_P(pcx_kinds, show_what_other_readers_show_to_the_last_column) {
    const int width = GetParam();
    ASSERT_TRUE(quarters(width).save(home.path("source.png")));
    ASSERT_TRUE(quarters(width).save(home.path("source.ppm")));
    app_test::convert({home.path("source.png"), "-threshold", "50%", "-monochrome", home.path("page.pbm")});
    // The first photograph sets the sizes, and makes every exported picture a PNG.
    QStringList paths = {home.path("photos/00 first.png")};
    ASSERT_TRUE(quarters(width).save(paths.front()));
    for (const pcx_writer& writer : writers) {
        const std::optional<QString> path = write(writer);
        ASSERT_TRUE(path);
        const fixtures::bytes file = fixtures::read_file(*path);
        ASSERT_GT(file.size(), 128u);
        EXPECT_EQ(int(file[3]), writer.bits) << writer.file;
        EXPECT_EQ(int(file[65]), writer.planes) << writer.file;
        EXPECT_EQ(file[2] == 1, writer.rle) << writer.file;
        paths << *path;
    }
    ASSERT_FALSE(HasFailure());
    home.store_setting("output_width", "300");
    home.store_setting("output_height", "101");  // the preview within the full size
    home.store_setting("output_full_width", "1024");
    home.store_setting("output_full_height", QString::number(picture_height));
    const QVariantMap answer = app_test::start_and_export(home, program, controller, paths);
    ASSERT_EQ(answer.value("Result").toString().toStdString(), "ok") << answer.value("Message").toString().toStdString()
                                                                     << "\n" << program->output();

    // Each quarter's middle, and the last column at the top and at the bottom.
    const double last_column = (width - 0.5) / width;
    const std::vector<app_test::looked_at> looks = {{{0.25, 0.25}}, {{0.75, 0.25}}, {{0.25, 0.75}},
                                                    {{0.75, 0.75}}, {{last_column, 0.25}}, {{last_column, 0.75}}};
    const char* look_names[] = {"top left", "top right", "bottom left", "bottom right", "last column's top",
                                "last column's bottom"};
    for (int i = 1; i < paths.size(); ++i) {
        const QString name = QFileInfo(paths[i]).fileName();
        // pcxtoppm reads no stored rows: ImageMagick judges those.
        QString judged = paths[i];
        if (writers[i - 1].rle) {
            const std::optional<QByteArray> pcxtoppm = fixtures::tool_output("pcxtoppm", {paths[i]});
            ASSERT_TRUE(pcxtoppm) << name.toStdString();
            judged = home.path("pcxtoppm.ppm");
            fixtures::write_file(judged, fixtures::bytes(pcxtoppm->begin(), pcxtoppm->end()));
        }
        const std::vector<rgba> expected = shown_colours(judged, looks);
        const QString picture = home.path(QStringLiteral("www/shoe/full_0_%1.png").arg(i));
        ASSERT_EQ(QImage(picture).size(), QSize(width, picture_height)) << name.toStdString();
        const std::vector<rgba> shown = shown_colours(picture, looks);
        for (std::size_t look = 0; look < looks.size(); ++look)
            EXPECT_TRUE(near(shown[look], expected[look], 16))
                << name.toStdString() << " of width " << width << " shows " << shown[look] << " in its "
                << look_names[look] << ", " << (writers[i - 1].rle ? "pcxtoppm " : "ImageMagick ") << expected[look];
    }
}

// Widths of whole bytes, of padding bits, odd and even (the 16-colour reader sets its pixels two
// at a time), and as wide as photographs are.
INSTANTIATE_TEST_SUITE_P(widths, pcx_kinds, ::testing::Values(7, 9, 10, 15, 16, 17, 301, 599, 601));

// ImageMagick's and ppmtopcx's 8-bit PCX, RLE-coded and stored, cut exactly before the 769 bytes
// of their palette (its mark, then 256 colours): their colours are gone, as pcxtoppm and
// ImageMagick say of them (the format's version 5 puts a palette after the rows of every 8-bit
// picture; the header's palette information tells how to read it, not that there is none).
TEST(pcx_palette, missing_after_the_rows_is_named_as_damaged) {
    app_test::program_home home;
    std::unique_ptr<app_test::rotavue_process> program;
    app_test::remote_test_client controller;
    home.make_photos(2);
    const QString source = home.path("source.png");
    ASSERT_TRUE(quarters(600).save(source));
    ASSERT_TRUE(quarters(600).save(home.path("source.ppm")));
    app_test::convert({source, "-type", "Palette", "PCX:" + home.path("magick.pcx")});
    app_test::convert({source, "-type", "Palette", "-compress", "none", "PCX:" + home.path("magick stored.pcx")});
    const std::optional<QByteArray> netpbm = fixtures::tool_output("ppmtopcx", {"-8bit", home.path("source.ppm")});
    ASSERT_TRUE(netpbm);
    fixtures::write_file(home.path("netpbm.pcx"), fixtures::bytes(netpbm->begin(), netpbm->end()));
    ASSERT_FALSE(HasFailure());

    QStringList cut;
    for (const char* name : {"magick.pcx", "magick stored.pcx", "netpbm.pcx"}) {
        fixtures::bytes file = fixtures::read_file(home.path(name));
        ASSERT_GT(file.size(), 128u + 769u) << name;
        ASSERT_EQ(file[file.size() - 769], 0x0C) << name << " ends with its palette";
        file.resize(file.size() - 769);
        cut << home.path(QStringLiteral("photos/without palette, ") + name);
        fixtures::write_file(cut.back(), file);
    }
    const QVariantMap answer = app_test::start_and_export(home, program, controller,
                                                          QStringList{home.path("photos/01.jpg")} + cut +
                                                              QStringList{home.path("photos/02.jpg")});
    EXPECT_EQ(answer.value("Result").toString().toStdString(), "error");
    const QString message = answer.value("Message").toString();
    EXPECT_EQ(message.count("the file is damaged: its colour palette is missing"), cut.size()) << message.toStdString();
    for (const QString& path : cut)
        EXPECT_EQ(message.count(path), 1) << path.toStdString() << ": " << message.toStdString();
    const QStringList pictures = QDir(home.path("www/shoe")).entryList({"*.jpg"});
    EXPECT_EQ(pictures.size(), 4) << pictures.join(", ").toStdString();
    for (const QString& picture : pictures)
        EXPECT_TRUE(export_fixtures::is_whole_picture(home.path("www/shoe/") + picture)) << picture.toStdString();
}

}  // namespace

namespace {

// A picture one pixel wide or high, which pcxtoppm, ImageMagick and Pillow read and FreeImage's
// reader refuses (its window must span two pixels), is named for what it is, not as a file that
// does not decode; the photographs beside it are exported.
TEST(pcx_sides, one_pixel_wide_or_high_is_named_as_not_supported) {
    app_test::program_home home;
    std::unique_ptr<app_test::rotavue_process> program;
    app_test::remote_test_client controller;
    home.make_photos(2);
    QStringList thin;
    for (const QSize size : {QSize(1, 5), QSize(9, 1)}) {
        const QString source = home.path(QStringLiteral("source %1x%2.png").arg(size.width()).arg(size.height()));
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(qRgb(40, 170, 90));
        ASSERT_TRUE(picture.save(source));
        for (const char* type : {"TrueColor", "Palette"}) {
            thin << home.path(QStringLiteral("photos/%1x%2 %3.pcx").arg(size.width()).arg(size.height()).arg(type));
            app_test::convert({source, "-type", type, "PCX:" + thin.back()});
            ASSERT_TRUE(fixtures::tool_output("pcxtoppm", {thin.back()})) << "pcxtoppm reads " << thin.back().toStdString();
        }
    }
    ASSERT_FALSE(HasFailure());
    const QVariantMap answer = app_test::start_and_export(home, program, controller,
                                                          QStringList{home.path("photos/01.jpg")} + thin +
                                                              QStringList{home.path("photos/02.jpg")});
    EXPECT_EQ(answer.value("Result").toString().toStdString(), "error");
    const QString message = answer.value("Message").toString();
    for (const QString& path : thin) {
        const int named = message.indexOf(path);
        EXPECT_TRUE(named >= 0 && message.indexOf("it is a PCX one pixel wide or high, a kind of picture that is not supported",
                                                  named) >= 0)
            << path.toStdString() << ": " << message.toStdString();
    }
    EXPECT_EQ(QDir(home.path("www/shoe")).entryList({"*.jpg"}).size(), 4);
}

}  // namespace
