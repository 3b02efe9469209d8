// TIFFs with extra samples of the layouts FreeImage's TIFF reader copies into a bitmap of narrower
// pixels, or takes for pixels of other channels, exported through the real program as tifffile
// writes them: grey in floating point or 32-bit integers with extra samples of unspecified
// meaning, RGB with two or three extra samples, RGB in floating point with associated alpha or
// two extra samples, each in tiles of 16 in a picture wider than three of them (partial tiles at
// the right and bottom edges) or in separate planes. Each is exported as the first photograph
// (its size read from its header alone) and judged by the values tifffile wrote, the extra
// samples of unspecified meaning no part of the picture, as TIFF defines them. CMYK with an alpha
// channel among two extra samples, in strips or tiles, is named as a kind that is not supported,
// as CMYK with a single alpha channel is, on both roads (the first photograph's and the decode
// after another).
#include "fixtures.h"
#include "judged_exports.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// Debian's, with the modules its packages add (Pillow, tifffile, numpy), whatever else PATH offers.
const QString python = QStringLiteral("/usr/bin/python3");

// Quarters of 61 × 41 (the points judged lie in the third tile across and the second down). The
// extra samples of unspecified meaning hold the picture's negative, so that one taken for the grey
// or the alpha shows. Each file's judge is a PNG of what it should show, under the file's name.
const char* const decoded_script = R"(
import sys, numpy, tifffile
from PIL import Image
folder, judges = sys.argv[1], sys.argv[2]
greys = [0.2, 0.5, 0.8, 0.65]
colours = [(1, 0, 0), (0, 1, 0), (0, 0, 1), (1, 1, 0)]
alphas = [1, 1, 0.5, 1]
def quarters(values):
    values = [numpy.atleast_1d(numpy.asarray(v, numpy.float64)) for v in values]
    picture = numpy.zeros((41, 61, len(values[0])))
    for i, value in enumerate(values):
        picture[slice(0, 20) if i < 2 else slice(20, 41), slice(0, 30) if i % 2 == 0 else slice(30, 61)] = value
    return picture
grey, colour, alpha = quarters(greys), quarters(colours), quarters(alphas)
def write(name, values, kind, judge, **options):
    top = 1.0 if numpy.dtype(kind).kind == 'f' else numpy.iinfo(kind).max
    stored = values * top if numpy.dtype(kind).kind == 'f' else numpy.round(values * top)
    tifffile.imwrite('%s/%s.tif' % (folder, name), stored.astype(kind), **options)
    mode = {1: 'L', 2: 'LA', 3: 'RGB', 4: 'RGBA'}[judge.shape[2]]
    Image.fromarray(numpy.round(judge * 255).astype(numpy.uint8).squeeze(), mode).save('%s/%s.png' % (judges, name))
tiles = {'tile': (16, 16)}
unspecified = {'extrasamples': ['unspecified']}
negative = 1 - grey
write('grey float32 extra tiles', numpy.dstack([grey, negative]), numpy.float32, grey, photometric='minisblack',
      **unspecified, **tiles)
write('grey float32 extra tiles white is zero', numpy.dstack([grey, negative]), numpy.float32, grey,
      photometric='miniswhite', **unspecified, **tiles)
write('grey float32 extra planes', numpy.moveaxis(numpy.dstack([grey, negative]), 2, 0), numpy.float32, grey,
      photometric='minisblack', planarconfig='separate', **unspecified)
write('grey float64 extra tiles', numpy.dstack([grey, negative]), numpy.float64, grey, photometric='minisblack',
      **unspecified, **tiles)
write('grey float32 two extras tiles', numpy.dstack([grey, negative, negative]), numpy.float32, grey,
      photometric='minisblack', extrasamples=['unspecified', 'unspecified'], **tiles)
write('grey uint32 extra tiles', numpy.dstack([grey, negative]), numpy.uint32, grey, photometric='minisblack',
      **unspecified, **tiles)
write('rgb uint16 three extras tiles', numpy.dstack([colour, 1 - alpha, alpha, 1 - alpha]), numpy.uint16,
      numpy.dstack([colour, alpha]), photometric='rgb', extrasamples=['unspecified', 'unassalpha', 'unspecified'],
      **tiles)
write('rgb uint8 alpha and extra tiles', numpy.dstack([colour, alpha, 1 - alpha]), numpy.uint8,
      numpy.dstack([colour, alpha]), photometric='rgb', extrasamples=['unassalpha', 'unspecified'], **tiles)
write('rgb float32 associated alpha tiles', numpy.dstack([colour * alpha, alpha]), numpy.float32,
      numpy.dstack([colour, alpha]), photometric='rgb', extrasamples=['assocalpha'], **tiles)
write('rgb float32 extra and alpha tiles', numpy.dstack([colour, 1 - alpha, alpha]), numpy.float32,
      numpy.dstack([colour, alpha]), photometric='rgb', extrasamples=['unspecified', 'unassalpha'], **tiles)
)";

class tiff_extra_samples : public ::testing::Test {
protected:
    app_test::program_home home;
    std::unique_ptr<app_test::rotavue_process> program;
    app_test::remote_test_client controller;
};

TEST_F(tiff_extra_samples, each_exports_as_the_first_photograph_with_its_colours) {
    const QString photos = home.path("photos"), judges = home.path("judges");
    ASSERT_TRUE(QDir().mkpath(photos) && QDir().mkpath(judges));
    ASSERT_TRUE(fixtures::tool_output(python, {"-c", decoded_script, photos, judges}));
    // Each file and what libtiff reads of its tags: the layout is what the writer was asked for.
    const struct {
        const char* name;
        QStringList tags;
    } files[] = {
        {"grey float32 extra tiles", {"Bits/Sample: 32", "IEEE floating point", "min-is-black", "Extra Samples: 1<unspecified>", "Tile Width: 16"}},
        {"grey float32 extra tiles white is zero", {"Bits/Sample: 32", "min-is-white", "Extra Samples: 1<unspecified>", "Tile Width: 16"}},
        {"grey float32 extra planes", {"Bits/Sample: 32", "Extra Samples: 1<unspecified>", "separate image planes"}},
        {"grey float64 extra tiles", {"Bits/Sample: 64", "IEEE floating point", "Extra Samples: 1<unspecified>", "Tile Width: 16"}},
        {"grey float32 two extras tiles", {"Bits/Sample: 32", "Extra Samples: 2<unspecified, unspecified>", "Tile Width: 16"}},
        {"grey uint32 extra tiles", {"Bits/Sample: 32", "min-is-black", "Extra Samples: 1<unspecified>", "Tile Width: 16"}},
        {"rgb uint16 three extras tiles", {"Bits/Sample: 16", "RGB color", "Extra Samples: 3<unspecified, unassoc-alpha, unspecified>", "Tile Width: 16"}},
        {"rgb uint8 alpha and extra tiles", {"Bits/Sample: 8", "RGB color", "Extra Samples: 2<unassoc-alpha, unspecified>", "Tile Width: 16"}},
        {"rgb float32 associated alpha tiles", {"Bits/Sample: 32", "RGB color", "Extra Samples: 1<assoc-alpha>", "Tile Width: 16"}},
        {"rgb float32 extra and alpha tiles", {"Bits/Sample: 32", "RGB color", "Extra Samples: 2<unspecified, unassoc-alpha>", "Tile Width: 16"}},
    };
    QStringList paths, judged;
    for (const auto& file : files) {
        paths << photos + "/" + file.name + ".tif";
        judged << judges + "/" + file.name + ".png";
        const std::optional<QByteArray> tags = fixtures::tool_output("tiffinfo", {paths.back()});
        for (const QString& tag : file.tags)
            EXPECT_TRUE(tags && tags->contains(tag.toUtf8())) << file.name << " lacks " << tag.toStdString();
    }
    app_test::expect_each_exported_first_as_judged(home, program, controller, paths, judged);
}

// CMYK of 8 and 16 bits with two extra samples, one of them alpha (or both), in strips and in tiles
// of 16 and 32, and the same with a single alpha channel.
const char* const cmyk_alpha_script = R"(
import sys, numpy, tifffile
folder = sys.argv[1]
def write(name, kind, extras, **layout):
    inks = numpy.zeros((41, 61, 4 + len(extras)), kind)
    inks[:20, :, 0] = numpy.iinfo(kind).max // 2
    inks[:, :, 4:] = numpy.iinfo(kind).max
    tifffile.imwrite('%s/%s.tif' % (folder, name), inks, photometric='separated', extrasamples=extras, **layout)
write('cmyk uint8 extra and alpha strips', numpy.uint8, ['unspecified', 'unassalpha'])
write('cmyk uint16 alpha and extra strips', numpy.uint16, ['unassalpha', 'unspecified'])
write('cmyk uint16 extra and alpha tiles', numpy.uint16, ['unspecified', 'unassalpha'], tile=(16, 16))
write('cmyk uint16 associated alpha and extra tiles', numpy.uint16, ['assocalpha', 'unspecified'], tile=(32, 32))
write('cmyk uint16 two alphas tiles', numpy.uint16, ['unassalpha', 'unassalpha'], tile=(16, 16))
write('cmyk uint8 extra and alpha tiles', numpy.uint8, ['unspecified', 'unassalpha'], tile=(16, 16))
write('cmyk uint16 alpha strips', numpy.uint16, ['unassalpha'])
tifffile.imwrite(folder + '/a readable photograph.tif', numpy.full((41, 61), 128, numpy.uint8), photometric='minisblack')
)";

TEST_F(tiff_extra_samples, cmyk_with_alpha_among_its_extra_samples_is_named_as_not_supported) {
    const QString photos = home.path("photos");
    ASSERT_TRUE(QDir().mkpath(photos));
    ASSERT_TRUE(fixtures::tool_output(python, {"-c", cmyk_alpha_script, photos}));
    const struct {
        const char* file;
        const char* kind;
    } kinds[] = {
        {"cmyk uint8 extra and alpha strips", "CMYK with an alpha channel and 1 extra channel at 8 bits a channel"},
        {"cmyk uint16 alpha and extra strips", "CMYK with an alpha channel and 1 extra channel at 16 bits a channel"},
        {"cmyk uint16 extra and alpha tiles", "CMYK with an alpha channel and 1 extra channel at 16 bits a channel"},
        {"cmyk uint16 associated alpha and extra tiles", "CMYK with an alpha channel and 1 extra channel at 16 bits a channel"},
        {"cmyk uint16 two alphas tiles", "CMYK with an alpha channel and 1 extra channel at 16 bits a channel"},
        {"cmyk uint8 extra and alpha tiles", "CMYK with an alpha channel and 1 extra channel at 8 bits a channel"},
        {"cmyk uint16 alpha strips", "CMYK with an alpha channel at 16 bits a channel"},
    };
    const auto named = [&](const QString& message, const char* file, const char* kind) {
        return app_test::named_as_not_supported(message, photos + "/" + file + ".tif", QStringLiteral("a TIFF in ") + kind);
    };
    // Each alone, as the first photograph, whose size the program reads from its header alone.
    program = std::make_unique<app_test::rotavue_process>(home, QStringList{"--enable-remote"});
    ASSERT_TRUE(controller.connect_to(home.socket(), app_test::program_timeout_ms)) << program->output();
    for (std::size_t i = 0; i < std::size(kinds); ++i) {
        const QVariantMap answer = app_test::answer_to_export(home, *program, controller, {photos + "/" + kinds[i].file + ".tif"},
                                                              QStringLiteral("first%1").arg(i));
        ASSERT_FALSE(answer.isEmpty()) << kinds[i].file << " as the first photograph";
        EXPECT_EQ(answer.value("Result").toString(), "error") << kinds[i].file;
        EXPECT_TRUE(named(answer.value("Message").toString(), kinds[i].file, kinds[i].kind))
            << kinds[i].file << " as the first photograph is not named as " << kinds[i].kind << ": "
            << answer.value("Message").toString().toStdString();
    }
    program.reset();
    // All of them after a readable photograph, whose header gives the output's sizes: each decoded.
    QStringList paths{photos + "/a readable photograph.tif"};
    for (const auto& k : kinds)
        paths << photos + "/" + k.file + ".tif";
    app_test::remote_test_client after;
    const QVariantMap answer = app_test::start_and_export(home, program, after, paths);
    EXPECT_EQ(answer.value("Result").toString(), "error");
    for (const auto& k : kinds)
        EXPECT_TRUE(named(answer.value("Message").toString(), k.file, k.kind))
            << k.file << " is not named as " << k.kind << ": " << answer.value("Message").toString().toStdString();
}

// The issue's files on the command line: the window opens with each as its first photograph (its
// size read from its header, its thumbnail and preview decoded) and answers an export of it.
TEST_F(tiff_extra_samples, the_window_opens_with_each_as_its_first_photograph) {
    const QString photos = home.path("photos"), judges = home.path("judges");
    ASSERT_TRUE(QDir().mkpath(photos) && QDir().mkpath(judges));
    ASSERT_TRUE(fixtures::tool_output(python, {"-c", decoded_script, photos, judges}));
    ASSERT_TRUE(fixtures::tool_output(python, {"-c", cmyk_alpha_script, photos}));
    const struct {
        const char* file;
        const char* result;
    } files[] = {{"grey float32 extra tiles", "ok"}, {"cmyk uint16 extra and alpha tiles", "error"}};
    for (const auto& file : files) {
        SCOPED_TRACE(file.file);
        const QString path = photos + "/" + file.file + ".tif";
        program = std::make_unique<app_test::rotavue_process>(home, QStringList{"--enable-remote", path});
        app_test::remote_test_client opened;
        ASSERT_TRUE(app_test::wait_until([&] { return opened.connect_to(home.socket(), 0) || !program->running(); }))
            << "the window did not open: " << program->output();
        opened.ask_export({path}, home.path("www"), "opened");
        ASSERT_TRUE(app_test::wait_until([&] { return !opened.received.empty() || !program->running(); }))
            << "no answer, the program still runs: " << program->output();
        ASSERT_TRUE(opened.wait_for_messages(1, 1000)) << "the program ended without an answer: " << program->output();
        EXPECT_EQ(opened.received.back().args.value("Result").toString().toStdString(), file.result)
            << opened.received.back().args.value("Message").toString().toStdString();
        EXPECT_TRUE(program->running()) << program->output();
        program.reset();
    }
}

}  // namespace
