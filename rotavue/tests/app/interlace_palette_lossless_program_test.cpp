// Three kinds of picture, each exported as the first photograph (whose size the header alone
// gives) through the real program. GIFs stored interlaced 2 to 4 rows high (and 5, which were
// right), as pamtogif and ImageMagick write them, also as the first of several frames and as a
// frame smaller than its screen, show every row's own colour as Pillow shows it. Indexed Photoshop
// documents, whose colour table is 256 reds, then 256 greens, then 256 blues, show Pillow's
// colours, also with a transparent index (its resource 1047, which Pillow does not read and the
// format makes transparent). A lossless JPEG, which libjpeg as Debian 12 builds it does not decode,
// is named as a kind of picture that is not supported.
#include "fixtures.h"
#include "format_fixtures.h"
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

// Debian's, with the modules its packages add (Pillow).
const QString python = QStringLiteral("/usr/bin/python3");

const QRgb row_colours[5] = {qRgb(224, 80, 32), qRgb(40, 170, 90), qRgb(40, 80, 200), qRgb(250, 230, 120),
                             qRgb(200, 40, 200)};

class first_photograph_kinds : public ::testing::Test {
protected:
    // `path` exported alone, as `name` into www/, by one program for all of the test: the answer's
    // arguments; none, and a failure, where it gives none.
    QVariantMap export_alone(const QString& path, const QString& name) {
        if (!program) {
            program = std::make_unique<app_test::rotavue_process>(home, QStringList{"--enable-remote"});
            if (!controller.connect_to(home.socket(), app_test::program_timeout_ms)) {
                ADD_FAILURE() << program->output();
                return {};
            }
        }
        const std::size_t answers = controller.received.size() + 1;
        controller.send("DoAction", {{"Name", "Reset"}});
        controller.ask_export({path}, home.path("www"), name);
        if (!controller.wait_for_messages(answers, app_test::program_timeout_ms)) {
            ADD_FAILURE() << "no answer for " << name.toStdString() << ": " << program->output();
            return {};
        }
        return controller.received.back().args;
    }

    // `source` as Pillow shows it, its first frame's own box where that is smaller than the
    // screen (the program exports the first frame), with `transparent_index` made transparent
    // where it is not -1: a PNG beside it.
    QString judged_by_pillow(const QString& source, int transparent_index = -1) const {
        const QString judged = home.path("judged ") + QFileInfo(source).fileName() + ".png";
        const char* script = R"(
import sys
from PIL import Image
picture = Image.open(sys.argv[1])
box = picture.tile[0][1]
if int(sys.argv[3]) >= 0:
    picture.info['transparency'] = int(sys.argv[3])
picture.convert('RGBA').crop(box).save(sys.argv[2])
)";
        EXPECT_TRUE(fixtures::tool_output(python, {"-c", script, source, judged, QString::number(transparent_index)}))
            << source.toStdString();
        return judged;
    }

    app_test::program_home home;
    std::unique_ptr<app_test::rotavue_process> program;
    app_test::remote_test_client controller;
};

// Whether the first frame of a GIF's bytes is stored interlaced; none where no frame is found.
std::optional<bool> first_frame_interlaced(const fixtures::bytes& gif) {
    if (gif.size() < 13)
        return std::nullopt;
    std::size_t at = 13 + ((gif[10] & 0x80) ? 3 * (std::size_t(2) << (gif[10] & 7)) : 0);
    while (at + 10 < gif.size() && gif[at] == 0x21) {  // extensions, each in sub-blocks
        at += 2;
        while (at < gif.size() && gif[at] != 0)
            at += gif[at] + 1u;
        ++at;
    }
    if (at + 10 >= gif.size() || gif[at] != 0x2C)
        return std::nullopt;
    return (gif[at + 9] & 0x40) != 0;
}

// Rows of the colours above, 120 pixels wide; the third transparent where `clear_row` says so.
QImage rows(int height, bool clear_row = false) {
    QImage image(120, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, clear_row && y == 2 ? qRgba(0, 0, 0, 0) : row_colours[y]);
    return image;
}

TEST_F(first_photograph_kinds, short_interlaced_gifs_show_every_row_in_its_place) {
    // 120 pixels wide, more than the preview box, so each is scaled: its full size picture 20 to 25
    // times its own (within 3000 × 101), each row a band whose middle shows its colour.
    home.store_setting("output_width", "101");
    home.store_setting("output_height", "101");
    home.store_setting("output_full_width", "3000");
    home.store_setting("output_full_height", "101");
    home.store_setting("always_export_jpeg", true);
    ASSERT_TRUE(QDir().mkpath(home.path("photos")));
    QStringList gifs;
    for (int height : {2, 3, 4, 5}) {
        const QString source = home.path(QStringLiteral("rows %1.png").arg(height));
        ASSERT_TRUE(rows(height).save(source));
        ASSERT_TRUE(rows(height).save(home.path(QStringLiteral("rows %1.ppm").arg(height))));
        const std::optional<QByteArray> netpbm =
            fixtures::tool_output("pamtogif", {"-interlace", home.path(QStringLiteral("rows %1.ppm").arg(height))});
        ASSERT_TRUE(netpbm);
        gifs << home.path(QStringLiteral("photos/pamtogif %1 rows.gif").arg(height));
        fixtures::write_file(gifs.back(), fixtures::bytes(netpbm->begin(), netpbm->end()));
        gifs << home.path(QStringLiteral("photos/imagemagick %1 rows.gif").arg(height));
        app_test::convert({source, "-interlace", "GIF", gifs.back()});
    }
    const QString clear = home.path("rows 4 clear.png");
    ASSERT_TRUE(rows(4, true).save(clear));
    gifs << home.path("photos/imagemagick 4 rows, one transparent.gif");
    app_test::convert({clear, "-interlace", "GIF", gifs.back()});
    gifs << home.path("photos/imagemagick 3 rows, then 5.gif");
    app_test::convert({home.path("rows 3.png"), home.path("rows 5.png"), "-interlace", "GIF", gifs.back()});
    gifs << home.path("photos/imagemagick 3 rows within a screen of 10.gif");
    app_test::convert({"-page", "120x10+0+5", home.path("rows 3.png"), "-interlace", "GIF", gifs.back()});
    for (const QString& gif : gifs)
        ASSERT_EQ(first_frame_interlaced(fixtures::read_file(gif)), true) << gif.toStdString();

    for (int i = 0; i < gifs.size(); ++i) {
        const QString name = QFileInfo(gifs[i]).fileName();
        const QString judged = judged_by_pillow(gifs[i]);
        const int height = QImage(judged).height();
        ASSERT_GE(height, 2) << name.toStdString();
        const QVariantMap answer = export_alone(gifs[i], QStringLiteral("gif%1").arg(i));
        ASSERT_EQ(answer.value("Result").toString().toStdString(), "ok")
            << name.toStdString() << ": " << answer.value("Message").toString().toStdString();
        const QString picture = home.path(QStringLiteral("www/gif%1/full_0_0.jpg").arg(i));
        ASSERT_GE(QImage(picture).height(), 20 * height) << name.toStdString();
        std::vector<app_test::looked_at> looks;
        for (int y = 0; y < height; ++y)
            looks.push_back({{0.5, (y + 0.5) / height}, true});
        const std::vector<rgba> expected = shown_colours(judged, looks);
        const std::vector<rgba> shown = shown_colours(picture, looks);
        for (int y = 0; y < height; ++y)
            EXPECT_TRUE(near(shown[std::size_t(y)], expected[std::size_t(y)], 16))
                << name.toStdString() << " shows " << shown[std::size_t(y)] << " in its row " << y << ", Pillow "
                << expected[std::size_t(y)];
    }
}

// An indexed document of `channels` channels, its colour table after the header: 768 bytes.
void expect_indexed(const QString& psd, int channels) {
    const fixtures::bytes file = fixtures::read_file(psd);
    ASSERT_GT(file.size(), 30u) << psd.toStdString();
    EXPECT_EQ(file[12] << 8 | file[13], channels) << psd.toStdString();
    EXPECT_EQ(file[24] << 8 | file[25], 2) << psd.toStdString() << " is in indexed colours";
    EXPECT_EQ(file[26] << 24 | file[27] << 16 | file[28] << 8 | file[29], 768) << psd.toStdString();
}

// The document at `psd` with an image resource 1047 that makes the index of its first pixel
// transparent, as `with_index`; that index.
int with_transparent_index(const QString& psd, const QString& with_index) {
    const char* script = R"(
import struct, sys
from PIL import Image
index = Image.open(sys.argv[1]).getpixel((0, 0))
data = open(sys.argv[1], 'rb').read()
resources_at = 26 + 4 + struct.unpack('>I', data[26:30])[0]
length = struct.unpack('>I', data[resources_at:resources_at + 4])[0]
resource = b'8BIM' + struct.pack('>H', 1047) + b'\0\0' + struct.pack('>IH', 2, index)
open(sys.argv[2], 'wb').write(data[:resources_at] + struct.pack('>I', length + len(resource)) +
                              data[resources_at + 4:resources_at + 4 + length] + resource +
                              data[resources_at + 4 + length:])
print(index)
)";
    const std::optional<QByteArray> index = fixtures::tool_output(python, {"-c", script, psd, with_index});
    EXPECT_TRUE(index) << psd.toStdString();
    return index ? index->trimmed().toInt() : -1;
}

TEST_F(first_photograph_kinds, indexed_photoshop_documents_show_their_colours) {
    home.store_output_boxes(300, 500, true);
    QImage quarters(300, 200, QImage::Format_ARGB32);
    for (int y = 0; y < quarters.height(); ++y)
        for (int x = 0; x < quarters.width(); ++x)
            quarters.setPixel(x, y, row_colours[(y < 100 ? 0 : 2) + (x < 150 ? 0 : 1)]);
    const QString source = home.path("quarters.png");
    ASSERT_TRUE(quarters.save(source));
    ASSERT_TRUE(QDir().mkpath(home.path("photos")));
    const QString indexed = home.path("photos/indexed.psd"), clear_index = home.path("photos/transparent index.psd");
    app_test::convert({source, "-type", "Palette", indexed});
    expect_indexed(indexed, 1);
    const int index = with_transparent_index(indexed, clear_index);
    ASSERT_GE(index, 0);
    ASSERT_FALSE(HasFailure());

    const struct {
        QString psd, judged;
    } documents[] = {{indexed, judged_by_pillow(indexed)}, {clear_index, judged_by_pillow(clear_index, index)}};
    std::vector<app_test::looked_at> looks;
    for (const QPointF& where : {QPointF(0.25, 0.25), QPointF(0.75, 0.25), QPointF(0.25, 0.75), QPointF(0.75, 0.75)})
        looks.push_back({where, true});
    for (int i = 0; i < 2; ++i) {
        const std::string name = QFileInfo(documents[i].psd).fileName().toStdString();
        const QVariantMap answer = export_alone(documents[i].psd, QStringLiteral("psd%1").arg(i));
        ASSERT_EQ(answer.value("Result").toString().toStdString(), "ok")
            << name << ": " << answer.value("Message").toString().toStdString();
        const std::vector<rgba> expected = shown_colours(documents[i].judged, looks);
        for (const char* prefix : {"", "full_"}) {
            const QString picture = home.path(QStringLiteral("www/psd%1/").arg(i) + prefix + "0_0.jpg");
            const std::vector<rgba> shown = shown_colours(picture, looks);
            for (std::size_t q = 0; q < looks.size(); ++q)
                EXPECT_TRUE(near(shown[q], expected[q], 16))
                    << name << " as " << prefix << "picture shows " << shown[q] << " in quarter " << q << ", Pillow "
                    << expected[q];
        }
    }
    // The transparent index shows the white the picture is laid over.
    EXPECT_TRUE(near(shown_colours(documents[1].judged, looks)[0], {255, 255, 255, 255}, 0));
}

// A lossless JPEG is named as a kind not supported, as the first photograph, and after one that is
// read, which is exported.
TEST_F(first_photograph_kinds, a_lossless_jpeg_is_named_as_not_supported) {
    home.store_output_boxes(300, 500, true);
    ASSERT_TRUE(QDir().mkpath(home.path("photos")));
    const QString lossless = home.path("photos/lossless.jpg");
    fixtures::write_file(lossless, fixtures::lossless_jpeg(64, 48, [](int x, int y) {
                             return std::uint32_t(row_colours[(y < 24 ? 0 : 2) + (x < 32 ? 0 : 1)] & 0xFFFFFF);
                         }));
    // Named to come first: the program exports photographs in the order of their names.
    const QString readable = home.path("photos/0 readable.png");
    ASSERT_TRUE(rows(5).save(readable));
    const QString named = QStringLiteral("it is a lossless JPEG, a kind of picture that is not supported");

    const QVariantMap first = export_alone(lossless, "first");
    EXPECT_EQ(first.value("Result").toString(), "error");
    const QString message = first.value("Message").toString();
    EXPECT_TRUE(message.contains(lossless) && message.contains(named)) << message.toStdString();

    const std::size_t answers = controller.received.size() + 1;
    controller.send("DoAction", {{"Name", "Reset"}});
    controller.ask_export({readable, lossless}, home.path("www"), "after");
    ASSERT_TRUE(controller.wait_for_messages(answers, app_test::program_timeout_ms)) << program->output();
    const QString after = controller.received.back().args.value("Message").toString();
    const int at = after.indexOf(lossless);
    EXPECT_TRUE(at >= 0 && after.indexOf(named, at) >= 0) << after.toStdString();
    EXPECT_TRUE(QFileInfo::exists(home.path("www/after/full_0_0.jpg")));
    EXPECT_TRUE(program->running());
}

}  // namespace
