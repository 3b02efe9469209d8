// TIFFs of sample kinds beyond unsigned bytes and words, exported through the real program: RGB
// with associated (premultiplied) alpha at 8 and 16 bits, as ImageMagick and tifffile write it
// (and grey, and RGB in tiles of separate planes, with it, which libtiff decodes here),
// judged by ImageMagick, which divides the colour by the alpha as the format defines; grey of
// unsigned integers at 16 and 32 bits and of floating point, judged by tifffile's samples scaled
// by their type's range (not by the picture's greatest value). (The kinds FreeImage refused or
// misread, which this named before, are exported with their colours: tiff_kinds_program_test.cpp.)
#include "fixtures.h"
#include "judged_exports.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Debian's, with the modules its packages add (Pillow, tifffile, numpy), whatever else PATH offers.
const QString python = QStringLiteral("/usr/bin/python3");

// Quarters of 64 × 48: red, green, blue half covered and yellow, or greys of 20, 50, 80 and 65 %
// of the greatest value of the sample kind (none at 100 %, so that scaling by the picture's
// greatest value shows).
const char* const quarters_script = R"(
import shutil, subprocess, sys, numpy, tifffile
from PIL import Image
folder, judges = sys.argv[1], sys.argv[2]
def quarters(values, channels, kind):
    picture = numpy.zeros((48, 64, channels) if channels > 1 else (48, 64), kind)
    for i, value in enumerate(values):
        picture[(i // 2) * 24:(i // 2) * 24 + 24, (i % 2) * 32:(i % 2) * 32 + 32] = value
    return picture
colours = [(255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 128), (255, 255, 0, 255)]
greys = [0.2, 0.5, 0.8, 0.65]
Image.fromarray(quarters(colours, 4, numpy.uint8), 'RGBA').save(judges + '/source rgba.png')
# Associated alpha: ImageMagick's and tifffile's, whose colour the writer multiplied by the alpha.
for depth in ('8', '16'):
    subprocess.check_call(['convert', judges + '/source rgba.png', '-depth', depth, '-define', 'tiff:alpha=associated',
                           '%s/associated alpha %s bits imagemagick.tif' % (folder, depth)])
for bits, kind in ((8, numpy.uint8), (16, numpy.uint16)):
    top = (1 << bits) - 1
    premultiplied = [tuple(round(c * colour[3] / 255 / 255 * top) for c in colour[:3]) + (round(colour[3] / 255 * top),)
                     for colour in colours]
    tifffile.imwrite('%s/associated alpha %d bits tifffile.tif' % (folder, bits), quarters(premultiplied, 4, kind),
                     photometric='rgb', extrasamples=['assocalpha'])
    # Those libtiff decodes here: grey with alpha, and RGB with alpha in tiles of separate planes.
    grey = [(round(g * c[3] / 255 * top), round(c[3] / 255 * top)) for g, c in zip(greys, colours)]
    tifffile.imwrite('%s/associated alpha %d bits grey.tif' % (folder, bits), quarters(grey, 2, kind),
                     photometric='minisblack', extrasamples=['assocalpha'])
    tifffile.imwrite('%s/associated alpha %d bits tiled planes.tif' % (folder, bits),
                     numpy.ascontiguousarray(numpy.moveaxis(quarters(premultiplied, 4, kind), -1, 0)),
                     photometric='rgb', planarconfig='separate', tile=(16, 16), extrasamples=['assocalpha'])
    tifffile.imwrite('%s/associated alpha %d bits planes deflate.tif' % (folder, bits),
                     numpy.ascontiguousarray(numpy.moveaxis(quarters(premultiplied, 4, kind), -1, 0)),
                     photometric='rgb', planarconfig='separate', compression='zlib', extrasamples=['assocalpha'])
for name in ('8 bits imagemagick', '16 bits imagemagick', '8 bits tifffile', '16 bits tifffile', '8 bits grey',
             '16 bits grey', '8 bits tiled planes', '16 bits tiled planes', '8 bits planes deflate',
             '16 bits planes deflate'):
    shutil.copy('%s/associated alpha %s.tif' % (folder, name), judges)
# Grey: tifffile's samples scaled by the type's range are the judge.
for name, kind, top in (('uint16', numpy.uint16, 65535), ('uint32', numpy.uint32, 4294967295),
                        ('float32', numpy.float32, 1.0)):
    path = '%s/grey %s.tif' % (folder, name)
    tifffile.imwrite(path, quarters([g * top for g in greys], 1, kind), photometric='minisblack')
    shown = numpy.round(tifffile.imread(path).astype(numpy.float64) / top * 255).astype(numpy.uint8)
    Image.fromarray(shown, 'L').save(judges + '/grey %s.png' % name)
)";

class tiff_sample_kinds : public ::testing::Test {
protected:
    app_test::program_home home;
    std::unique_ptr<app_test::rotavue_process> program;
    app_test::remote_test_client controller;
};

TEST_F(tiff_sample_kinds, associated_alpha_and_deep_greys_export_with_their_colours) {
    const QString photos = home.path("photos"), judges = home.path("judges");
    ASSERT_TRUE(QDir().mkpath(photos) && QDir().mkpath(judges));
    ASSERT_TRUE(fixtures::tool_output(python, {"-c", quarters_script, photos, judges}));
    QStringList paths, judged;
    for (const QString& name : QDir(photos).entryList({"*.tif"}, QDir::Files, QDir::Name)) {
        paths << photos + "/" + name;
        // The associated alpha's judge is ImageMagick's reading of a copy of the file.
        judged << judges + "/" + (name.startsWith("grey") ? QFileInfo(name).completeBaseName() + ".png" : name);
    }
    ASSERT_EQ(paths.size(), 13);
    for (const QString& path : paths.filter("associated")) {
        const std::optional<QByteArray> tags = fixtures::tool_output("tiffinfo", {path});
        ASSERT_TRUE(tags && tags->contains("Extra Samples: 1<assoc-alpha>")) << path.toStdString();
    }
    app_test::expect_exported_as_judged(home, program, controller, paths, judged);
}

// As the first photograph of an export, whose size is read from its header alone (no pixels
// decoded): every file of associated alpha, also where the colour is divided by the alpha.
TEST_F(tiff_sample_kinds, associated_alpha_exports_as_the_first_photograph) {
    const QString photos = home.path("photos"), judges = home.path("judges");
    ASSERT_TRUE(QDir().mkpath(photos) && QDir().mkpath(judges));
    ASSERT_TRUE(fixtures::tool_output(python, {"-c", quarters_script, photos, judges}));
    QStringList paths, judged;
    for (const QString& name : QDir(photos).entryList({"associated*.tif"}, QDir::Files, QDir::Name)) {
        paths << photos + "/" + name;
        judged << judges + "/" + name;
    }
    ASSERT_EQ(paths.size(), 10);
    app_test::expect_each_exported_first_as_judged(home, program, controller, paths, judged);
}

// As the first photograph the window opens with (on its command line), whose size the window reads
// from its header alone for its size labels before it answers anyone: it opens, and exports it.
TEST_F(tiff_sample_kinds, associated_alpha_opens_the_window_as_its_first_photograph) {
    const QString photos = home.path("photos"), judges = home.path("judges");
    ASSERT_TRUE(QDir().mkpath(photos) && QDir().mkpath(judges));
    ASSERT_TRUE(fixtures::tool_output(python, {"-c", quarters_script, photos, judges}));
    const QStringList names = QDir(photos).entryList({"associated*.tif"}, QDir::Files, QDir::Name);
    ASSERT_EQ(names.size(), 10);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString path = photos + "/" + name;
        program = std::make_unique<app_test::rotavue_process>(home, QStringList{"--enable-remote", path});
        app_test::remote_test_client opened;
        ASSERT_TRUE(app_test::wait_until([&] { return opened.connect_to(home.socket(), 0) || !program->running(); }))
            << "the window did not open: " << program->output();
        opened.ask_export({path}, home.path("www"), "opened");
        // Its socket listens before the window has read the photograph: until the answer comes, or
        // the program ends without it.
        ASSERT_TRUE(app_test::wait_until([&] { return !opened.received.empty() || !program->running(); }))
            << "no answer, the program still runs: " << program->output();
        ASSERT_TRUE(opened.wait_for_messages(1, 1000)) << "the program ended without an answer: " << program->output();
        EXPECT_EQ(opened.received.back().args.value("Result").toString().toStdString(), "ok")
            << opened.received.back().args.value("Message").toString().toStdString();
        EXPECT_TRUE(program->running()) << program->output();
        program.reset();
    }
}

}  // namespace
