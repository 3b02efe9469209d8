// Kinds of DDS, Targa, JPEG 2000, XPM and Photoshop document that their readers show otherwise
// than their files hold, exported through the real program. DDS in blocks whose sides are not
// multiples of 4 (cropped to the whole blocks, or refused) show what ImageMagick reads of them.
// Targas of grey with alpha (refused), JPEG 2000 of grey with alpha (its first component alone),
// XPMs with the transparent colour "None" (shown opaque white) and CMYK Photoshop documents whose
// layer count below 0 makes their fifth channel the transparency (shown opaque) are named as not
// supported; the kinds beside them in the same formats still export as ImageMagick reads them.
#include "fixtures.h"
#include "remote_program.h"
#include "shown_colours.h"

#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using app_test::near;
using app_test::rgba;
using app_test::shown_colours;

const QString python = QStringLiteral("/usr/bin/python3");
const QRgb quarter_colours[4] = {qRgb(224, 80, 32), qRgb(40, 170, 90), qRgb(40, 80, 200), qRgb(250, 230, 120)};

// The quarters, and the last columns and rows (a cropped picture loses them).
std::vector<app_test::looked_at> at_quarters() {
    std::vector<app_test::looked_at> looks;
    for (const QPointF& where : {QPointF(0.25, 0.25), QPointF(0.75, 0.25), QPointF(0.25, 0.75), QPointF(0.75, 0.75),
                                 QPointF(0.99, 0.25), QPointF(0.25, 0.99)})
        looks.push_back({where, false});
    return looks;
}

class partial_readers : public ::testing::Test {
protected:
    // Four quarters, `width` × `height`, as a PNG; the upper left one transparent where `alpha`,
    // the last column and row white where `white_edges`.
    QString source(int width, int height, bool alpha, bool white_edges = false) const {
        QImage image(width, height, QImage::Format_ARGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const QRgb c = quarter_colours[(y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1)];
                const bool clear = alpha && x < width / 2 && y < height / 2;
                const bool edge = white_edges && (x == width - 1 || y == height - 1);
                image.setPixel(x, y, edge ? qRgb(255, 255, 255) : qRgba(qRed(c), qGreen(c), qBlue(c), clear ? 0 : 255));
            }
        const QString path = home.path(QStringLiteral("source %1x%2 %3 %4.png").arg(width).arg(height).arg(alpha).arg(white_edges));
        EXPECT_TRUE(image.save(path));
        return path;
    }

    // `source` written by ImageMagick with `arguments` as photos/`name`.
    QString by_magick(const QString& source, const QStringList& arguments, const QString& name) const {
        const QString path = home.path("photos/") + name;
        EXPECT_TRUE(app_test::convert(QStringList{source} + arguments + QStringList{path}).has_value()) << name.toStdString();
        return path;
    }

    // `source` converted to Pillow's `mode` and saved by Pillow as photos/`name` with `options`
    // (keyword arguments of its save).
    QString by_pillow(const QString& source, const QString& mode, const QString& name, const QString& options = {}) const {
        const QString path = home.path("photos/") + name;
        const QString script = QStringLiteral("import sys; from PIL import Image; "
                                              "Image.open(sys.argv[1]).convert('%1').save(sys.argv[2]%2)")
                                   .arg(mode, options.isEmpty() ? QString() : ", " + options);
        EXPECT_TRUE(fixtures::tool_output(python, {"-c", script, source, path}).has_value()) << name.toStdString();
        EXPECT_TRUE(QFileInfo(path).size() > 0) << name.toStdString();
        return path;
    }

    app_test::program_home home;
    std::unique_ptr<app_test::rotavue_process> program;
    app_test::remote_test_client controller;
};

TEST_F(partial_readers, kinds_shown_otherwise_than_their_files_are_named_as_not_supported) {
    const QString quarters = source(300, 200, false), transparent = source(300, 200, true);
    // The first photograph sets the output's sizes: one that is read.
    const QString first = by_magick(quarters, {}, "0 quarters.png");
    const QStringList named = {
        by_pillow(quarters, "LA", "grey alpha.tga"),
        by_pillow(quarters, "LA", "grey alpha rle.tga", "compression='tga_rle'"),
        by_pillow(transparent, "LA", "grey alpha.jp2"),
        by_pillow(transparent, "LA", "grey alpha.j2k"),
        by_magick(transparent, {}, "none.xpm"),
        by_magick(transparent, {"-colorspace", "CMYK"}, "cmyk alpha.psd"),
    };
    ASSERT_FALSE(HasFailure());

    const QVariantMap answer = app_test::start_and_export(home, program, controller, QStringList{first} + named);

    EXPECT_EQ(answer.value("Result").toString(), "error");
    const QString message = answer.value("Message").toString();
    for (const QString& path : named) {
        const int at = message.indexOf(path);
        EXPECT_TRUE(at >= 0 && message.indexOf("a kind of picture that is not supported", at) >= 0)
            << QFileInfo(path).fileName().toStdString() << " is not named as not supported: " << message.toStdString();
    }
}

// DDS in blocks at every side, and the kinds beside those named: grey Targa, RGBA JPEG 2000, an
// XPM without "None", a CMYK Photoshop document without transparency.
TEST_F(partial_readers, dds_at_every_side_and_the_kinds_beside_show_what_their_files_hold) {
    const QString quarters = source(300, 200, false);
    const QStringList dxt1 = {"-define", "dds:compression=dxt1", "-define", "dds:mipmaps=0"};
    const QStringList dxt5 = {"-define", "dds:compression=dxt5", "-define", "dds:mipmaps=0"};
    const QStringList photographs = {
        by_magick(source(37, 42, false, true), dxt1, "01 dxt1 37x42.dds"),
        by_magick(source(301, 201, false, true), dxt5, "02 dxt5 301x201.dds"),
        by_magick(source(1, 5, false, true), dxt1, "03 dxt1 1x5.dds"),
        by_magick(source(300, 200, false, true), dxt1, "04 dxt1.dds"),
        by_magick(source(48, 32, false, true), dxt5, "05 dxt5 48x32.dds"),
        by_pillow(quarters, "L", "06 grey.tga"),
        by_pillow(quarters, "RGBA", "07 rgba.jp2"),
        by_magick(quarters, {}, "08 opaque.xpm"),
        by_magick(quarters, {"-alpha", "off", "-colorspace", "CMYK"}, "09 cmyk.psd"),
    };
    std::vector<std::vector<rgba>> expected;
    for (const QString& photograph : photographs) {
        const QString judged = home.path("judged ") + QFileInfo(photograph).fileName() + ".png";
        // ImageMagick reads a grey Targa whose rows run from the bottom (its descriptor's origin
        // bit 0, as Pillow writes it) from the top; the format's origin bit decides, as Pillow reads it.
        const bool targa = photograph.endsWith(".tga");
        EXPECT_TRUE((targa ? fixtures::tool_output(python, {"-c", "import sys; from PIL import Image; "
                                                                  "Image.open(sys.argv[1]).convert('RGB').save(sys.argv[2])",
                                                            photograph, judged})
                           : app_test::convert({photograph + "[0]", "PNG24:" + judged}))
                        .has_value())
            << judged.toStdString();
        expected.push_back(shown_colours(judged, at_quarters()));
    }
    ASSERT_FALSE(HasFailure());
    home.store_output_boxes(300, 500, true);

    const QVariantMap answer = app_test::start_and_export(home, program, controller, photographs);

    EXPECT_EQ(answer.value("Result").toString(), "ok") << answer.value("Message").toString().toStdString();
    for (int i = 0; i < photographs.size(); ++i) {
        const QString picture = home.path(QStringLiteral("www/shoe/0_%1.jpg").arg(i));
        const std::vector<rgba> shown = shown_colours(picture, at_quarters());
        for (std::size_t q = 0; q < shown.size(); ++q)
            EXPECT_TRUE(near(shown[q], expected[std::size_t(i)][q], 12))
                << QFileInfo(photographs[i]).fileName().toStdString() << " shows " << shown[q] << " at point " << q
                << ", ImageMagick " << expected[std::size_t(i)][q];
    }
}

}  // namespace
