// TIFFs of depths and inks FreeImage refuses or misreads, exported through the real program, each
// as the first photograph (its size read from its header alone): grey of 2 bits a sample (libvips'
// files, black or white as 0); samples of 9 to 15 bits, packed, in grey, RGB and CMYK, with alpha
// or an extra sample or not, scaled by the precision they declare (a 12-bit 4095 is white, or full
// ink), also in one deflated or ZSTD strip, in strips of separate planes and stored white as 0;
// grey of 16 and 32 bits stored white as 0 (libvips' and tifffile's), whose samples FreeImage
// hands on as stored; grey in floating point of 32 and 64 bits stored white as 0, shown as stored
// as every reader shows floating point grey; and CMYK with an extra sample of unspecified meaning,
// which is no alpha: opaque ink, converted as other CMYK TIFFs are (plainly, or through its
// profile). Judged by libtiff's RGBA reading (tiff2rgba), by ImageMagick where that reads no such
// depth, and by the values a file was written with where the script packs them itself or no
// decoder here reads them as TIFF defines them. 1-bit and 4-bit grey, white as 0, which FreeImage
// decodes, beside them. Packed samples of which not one row decodes name the photograph.
#include "fixtures.h"
#include "judged_exports.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Debian's, with the modules its packages add (Pillow, tifffile, numpy), whatever else PATH offers.
const QString python = QStringLiteral("/usr/bin/python3");

// Samples packed here, as TIFF defines them: each row's samples one after another from the most
// significant bit on, the row ended at a byte; in strips of `rows` rows (one strip where none is
// given), in one plane or in planes of their own (planar 2), stored or deflated (compression 8),
// with horizontal differencing (predictor 2: each sample less the one of the pixel before, modulo
// its depth) or not; the strips of `corrupt` garbage. A profile goes with the ICC tag, as bytes.
// Gives the values scaled to 8 bits, as they are to be shown.
const char* const packed_tiff_script = R"(
import struct, zlib, numpy
def packed_tiff(path, values, bits, photometric, extras=(), icc=b'', rows=None, planar=1, compression=1, predictor=1,
                corrupt=()):
    height, width, samples = values.shape
    rows = rows or height
    stored = values.astype(numpy.int64)
    if predictor == 2:
        stored[:, 1:] = (stored[:, 1:] - stored[:, :-1]) % (1 << bits)
    strips = []
    for plane in [stored] if planar == 1 else [stored[:, :, s:s + 1] for s in range(samples)]:
        bit_planes = (plane[:, :, :, None] >> numpy.arange(bits - 1, -1, -1)) & 1
        packed = numpy.packbits(bit_planes.reshape(height, -1).astype(numpy.uint8), axis=1)
        for top in range(0, height, rows):
            data = packed[top:top + rows].tobytes()
            strips.append(zlib.compress(data) if compression == 8 else data)
    for i in corrupt:
        strips[i] = strips[i][:2] + bytes((j * 89 + 17) % 256 for j in range(len(strips[i]) - 2))
    offsets, at = [], 8
    for strip in strips:
        offsets.append(at)
        at += len(strip) + len(strip) % 2
    entries = [(256, 4, [width]), (257, 4, [height]), (258, 3, [bits] * samples), (259, 3, [compression]),
               (262, 3, [photometric]), (273, 4, offsets), (277, 3, [samples]), (278, 4, [rows]),
               (279, 4, [len(strip) for strip in strips]), (284, 3, [planar])] + \
              ([(317, 3, [predictor])] if predictor != 1 else []) + \
              ([(338, 3, list(extras))] if extras else []) + ([(34675, 7, icc)] if icc else [])
    after = at + 2 + 12 * len(entries) + 4
    directory, more = b'', b''
    for tag, kind, items in entries:
        data = bytes(items) if kind == 7 else struct.pack('>%d%s' % (len(items), 'I' if kind == 4 else 'H'), *items)
        if len(data) > 4:
            directory += struct.pack('>HHII', tag, kind, len(items), after + len(more))
            more += data + b'\0' * (len(data) % 2)
        else:
            directory += struct.pack('>HHI', tag, kind, len(items)) + data.ljust(4, b'\0')
    with open(path, 'wb') as out:
        out.write(b'MM\0\x2a' + struct.pack('>I', at) + b''.join(strip + b'\0' * (len(strip) % 2) for strip in strips) +
                  struct.pack('>H', len(entries)) + directory + b'\0\0\0\0' + more)
    shown = numpy.round(values.astype(numpy.float64) / ((1 << bits) - 1) * 255).astype(numpy.uint8)
    return shown[:, :, 0] if samples == 1 else shown
def quarters(values, channels, kind=numpy.uint8):
    picture = numpy.zeros((48, 64, channels), kind)
    for i, value in enumerate(values):
        picture[(i // 2) * 24:(i // 2) * 24 + 24, (i % 2) * 32:(i % 2) * 32 + 32] = value
    return picture
)";

// Quarters of 64 × 48. Each file's judge goes into the judges' folder under the file's name.
const char* const files_script = R"(
import shutil, subprocess, sys, tifffile
from PIL import Image
folder, judges, cmyk_profile = sys.argv[1], sys.argv[2], sys.argv[3]
def judged_by_libtiff(name):
    subprocess.check_call(['tiff2rgba', '-c', 'none', folder + '/' + name, judges + '/' + name])
def judged_by_imagemagick(name):
    shutil.copy(folder + '/' + name, judges + '/' + name)
# Grey at the levels of 2 bits, so that libvips' reduction keeps them.
Image.fromarray(quarters([85, 170, 255, 0], 1)[:, :, 0], 'L').save(judges + '/source grey.png')
for name, options in (('grey 2 bits', []), ('grey 2 bits white is zero', ['--miniswhite']),
                      ('grey 4 bits white is zero', ['--bitdepth', '4', '--miniswhite']),
                      ('grey 1 bit white is zero', ['--bitdepth', '1', '--miniswhite'])):
    subprocess.check_call(['vips', 'tiffsave', judges + '/source grey.png', folder + '/' + name + '.tif'] +
                          (options if '--bitdepth' in options else ['--bitdepth', '2'] + options))
    judged_by_libtiff(name + '.tif')
# ImageMagick's packed depths, from 8-bit pictures (its 255 is the depth's greatest value). Not
# grey with alpha at 10 or 12 bits, whose alpha its reader takes for 0 (the file holds 4095).
colours = [(255, 0, 0, 255), (0, 255, 0, 255), (40, 80, 200, 128), (255, 255, 255, 255)]
Image.fromarray(quarters(colours, 4), 'RGBA').save(judges + '/source rgba.png')
Image.fromarray(quarters([60, 128, 200, 255], 1)[:, :, 0], 'L').save(judges + '/source deep grey.png')
for name, source, options in (('grey 12 bits', 'source deep grey', ['-type', 'Grayscale', '-depth', '12']),
                              ('grey 14 bits', 'source deep grey', ['-type', 'Grayscale', '-depth', '14']),
                              ('rgb 10 bits', 'source rgba', ['-alpha', 'off', '-type', 'TrueColor', '-depth', '10']),
                              ('rgb alpha 12 bits', 'source rgba', ['-type', 'TrueColorAlpha', '-depth', '12']),
                              ('grey alpha 14 bits', 'source rgba', ['-type', 'GrayscaleAlpha', '-depth', '14'])):
    subprocess.check_call(['convert', '%s/%s.png' % (judges, source)] + options + ['%s/%s.tif' % (folder, name)])
    judged_by_imagemagick(name + '.tif')
# Packed here (packed_tiff_script), judged by the values written, scaled to 8 bits.
top12 = 4095
Image.fromarray(packed_tiff(folder + '/rgb 12 bits packed here.tif',
                            quarters([(top12, 0, 0), (0, top12, 0), (640, 1280, 3200), (top12, top12, top12)], 3,
                                     numpy.uint16), 12, 2), 'RGB').save(judges + '/rgb 12 bits packed here.tif.png')
Image.fromarray(packed_tiff(folder + '/grey alpha 9 bits packed here.tif',
                            quarters([(100, 511), (300, 511), (511, 200), (480, 511)], 2, numpy.uint16), 9, 1, [2]),
                'LA').save(judges + '/grey alpha 9 bits packed here.tif.png')
# CMYK and a fifth sample of unspecified meaning: no ink, cyan, magenta and yellow, half black;
# the fifth sample 0, 77, 200 and 255.
inks = [(0, 0, 0, 0, 0), (255, 0, 0, 0, 77), (0, 255, 255, 0, 200), (0, 0, 0, 128, 255)]
tifffile.imwrite(folder + '/cmyk extra 8 bits.tif', quarters(inks, 5), photometric='separated',
                 extrasamples=['unspecified'])
judged_by_libtiff('cmyk extra 8 bits.tif')
# Neither libtiff's RGBA reading nor Pillow takes 16-bit inks; ImageMagick reads the fifth sample
# as alpha: judged by its reading of the same inks without it.
tifffile.imwrite(folder + '/cmyk extra 16 bits.tif', quarters(inks, 5, numpy.uint16) * 257, photometric='separated',
                 extrasamples=['unspecified'])
tifffile.imwrite(judges + '/cmyk extra 16 bits.tif', quarters(inks, 5, numpy.uint16)[:, :, :4] * 257,
                 photometric='separated')
# ImageMagick's, whose fifth sample is the picture's alpha, marked as of unspecified meaning.
subprocess.check_call(['convert', judges + '/source rgba.png', '-colorspace', 'CMYK', '-define', 'tiff:alpha=unspecified',
                       folder + '/cmyk extra imagemagick.tif'])
judged_by_libtiff('cmyk extra imagemagick.tif')
# With a CMYK profile: judged so too, through the profile. Black in place of no ink: the program
# shows no ink white (Little CMS's transforms fix white to white unless told not to), ImageMagick
# the profile's tinted paper.
inks[0] = (0, 0, 0, 96, 0)
with open(cmyk_profile, 'rb') as f:
    icc = f.read()
profile = [(34675, 'B', len(icc), icc, True)]
tifffile.imwrite(folder + '/cmyk extra profile.tif', quarters(inks, 5), photometric='separated',
                 extrasamples=['unspecified'], extratags=profile)
tifffile.imwrite(judges + '/cmyk extra profile.tif', quarters(inks, 5)[:, :, :4], photometric='separated',
                 extratags=profile)
# CMYK of 10 to 14 bits: ImageMagick's (its fifth sample the picture's alpha, marked as of
# unspecified meaning: judged by its reading of the file without it), and packed here as
# gdal_translate -co NBITS=12 -co PHOTOMETRIC=CMYK writes it (no InkSet tag, uncompressed), with
# an extra sample and the CMYK profile (judged by the same inks at 8 bits, through the profile).
subprocess.check_call(['convert', judges + '/source rgba.png', '-alpha', 'off', '-colorspace', 'CMYK', '-depth', '12',
                       folder + '/cmyk 12 bits imagemagick.tif'])
judged_by_imagemagick('cmyk 12 bits imagemagick.tif')
subprocess.check_call(['convert', judges + '/source rgba.png', '-colorspace', 'CMYK', '-depth', '10', '-define',
                       'tiff:alpha=unspecified', folder + '/cmyk extra 10 bits imagemagick.tif'])
subprocess.check_call(['convert', folder + '/cmyk extra 10 bits imagemagick.tif', '-alpha', 'off',
                       judges + '/cmyk extra 10 bits imagemagick.tif'])
deep_inks = [(0, 0, 0, 0), (255, 0, 0, 0), (0, 255, 255, 0), (0, 0, 0, 128)]
shown = packed_tiff(folder + '/cmyk 12 bits packed here.tif',
                    numpy.round(quarters(deep_inks, 4, numpy.uint16) * (4095 / 255)).astype(numpy.uint16), 12, 5)
tifffile.imwrite(judges + '/cmyk 12 bits packed here.tif', shown, photometric='separated')
# The same in one deflated strip, and (tiffcp's copy) in one ZSTD strip: decoded a row at a time.
packed_tiff(folder + '/cmyk 12 bits deflated strip packed here.tif',
            numpy.round(quarters(deep_inks, 4, numpy.uint16) * (4095 / 255)).astype(numpy.uint16), 12, 5, compression=8)
shutil.copy(judges + '/cmyk 12 bits packed here.tif', judges + '/cmyk 12 bits deflated strip packed here.tif')
subprocess.check_call(['tiffcp', '-c', 'zstd', '-r', '48', folder + '/cmyk 12 bits packed here.tif',
                       folder + '/cmyk 12 bits zstd strip tiffcp.tif'])
shutil.copy(judges + '/cmyk 12 bits packed here.tif', judges + '/cmyk 12 bits zstd strip tiffcp.tif')
# RGB with alpha in separate planes and grey stored white as 0, deflated in strips of 5 rows.
Image.fromarray(packed_tiff(folder + '/rgb alpha 12 bits planes packed here.tif',
                            quarters([(top12, 0, 0, top12), (0, top12, 0, top12), (640, 1280, 3200, 2000),
                                      (top12, top12, 0, top12)], 4, numpy.uint16), 12, 2, [2], rows=5, planar=2,
                            compression=8), 'RGBA').save(judges + '/rgb alpha 12 bits planes packed here.tif.png')
Image.fromarray(255 - packed_tiff(folder + '/grey 12 bits white is zero strips packed here.tif',
                                  quarters([400, 1500, 2800, 4095], 1, numpy.uint16), 12, 0, rows=5, compression=8),
                'L').save(judges + '/grey 12 bits white is zero strips packed here.tif.png')
deep_inks[0] = (0, 0, 0, 96)
shown = packed_tiff(folder + '/cmyk extra 14 bits profile packed here.tif',
                    numpy.round(quarters([ink + (i * 80,) for i, ink in enumerate(deep_inks)], 5, numpy.uint16) *
                                (16383 / 255)).astype(numpy.uint16), 14, 5, [0], icc)
tifffile.imwrite(judges + '/cmyk extra 14 bits profile packed here.tif', shown[:, :, :4], photometric='separated',
                 extratags=profile)
# Grey of 16 and 32 bits stored white as 0: libvips' (from a 16-bit PNG) and tifffile's, in strips
# and in compressed tiles, judged by libtiff's RGBA reading; at 32 bits, which it does not read and
# ImageMagick reads as if black were 0, by the greys written.
greys16 = quarters([51, 128, 204, 255], 1, numpy.uint16)[:, :, 0] * 257
Image.fromarray(greys16).save(judges + '/source grey 16 bits.png')
subprocess.check_call(['vips', 'tiffsave', judges + '/source grey 16 bits.png',
                       folder + '/grey 16 bits white is zero vips.tif', '--miniswhite'])
judged_by_libtiff('grey 16 bits white is zero vips.tif')
tifffile.imwrite(folder + '/grey 16 bits white is zero tifffile.tif', 65535 - greys16, photometric='miniswhite')
judged_by_libtiff('grey 16 bits white is zero tifffile.tif')
tifffile.imwrite(folder + '/grey 16 bits white is zero tiles.tif', 65535 - greys16, photometric='miniswhite',
                 tile=(16, 16), compression='zlib')
judged_by_libtiff('grey 16 bits white is zero tiles.tif')
tifffile.imwrite(folder + '/grey 32 bits white is zero tifffile.tif', (65535 - greys16).astype(numpy.uint32) * 65537,
                 photometric='miniswhite')
Image.fromarray((greys16 // 257).astype(numpy.uint8), 'L').save(judges + '/grey 32 bits white is zero tifffile.tif.png')
# Grey in floating point stored white as 0, of 32 bits and of 64 (tifffile's, in strips and in
# compressed tiles, and libvips' of a double picture): shown as stored, 0 black and 1 white, as
# every reader here shows floating point grey. Judged by the samples tifffile reads.
floats = quarters([0.2, 0.5, 0.8, 0.65], 1, numpy.float64)[:, :, 0]
tifffile.imwrite(folder + '/grey 32 bits float white is zero tifffile.tif', floats.astype(numpy.float32),
                 photometric='miniswhite')
tifffile.imwrite(folder + '/grey 64 bits float white is zero tifffile.tif', floats, photometric='miniswhite')
tifffile.imwrite(folder + '/grey 64 bits float white is zero tiles.tif', floats, photometric='miniswhite',
                 tile=(16, 16), compression='zlib')
Image.fromarray(numpy.round(floats * 255).astype(numpy.uint8), 'L').save(judges + '/source float grey.png')
subprocess.check_call(['vips', 'cast', judges + '/source float grey.png', judges + '/double.v', 'double'])
subprocess.check_call(['vips', 'linear', judges + '/double.v', judges + '/unit.v', str(1 / 255), '0'])
subprocess.check_call(['vips', 'tiffsave', judges + '/unit.v', folder + '/grey 64 bits float white is zero vips.tif',
                       '--miniswhite'])
for name in ('grey 32 bits float white is zero tifffile', 'grey 64 bits float white is zero tifffile',
             'grey 64 bits float white is zero tiles', 'grey 64 bits float white is zero vips'):
    stored = tifffile.imread(folder + '/' + name + '.tif')
    Image.fromarray(numpy.round(stored * 255).astype(numpy.uint8), 'L').save(judges + '/' + name + '.tif.png')
)";

class tiff_depths_and_inks : public ::testing::Test {
protected:
    app_test::program_home home;
    std::unique_ptr<app_test::rotavue_process> program;
    app_test::remote_test_client controller;
};

TEST_F(tiff_depths_and_inks, each_exports_as_the_first_photograph_with_its_colours) {
    const QString photos = home.path("photos"), judges = home.path("judges"), profile = home.path("cmyk.icc");
    ASSERT_TRUE(QDir().mkpath(photos) && QDir().mkpath(judges));
    fixtures::write_file(profile, fixtures::tinted_cmyk_profile_bytes());
    ASSERT_TRUE(fixtures::tool_output(python, {"-c", QString(packed_tiff_script) + files_script, photos, judges, profile}));
    // Each file and what libtiff reads of its tags: the kind is what the writer was asked for.
    const struct {
        const char* name;
        QStringList tags;
    } files[] = {
        {"grey 2 bits", {"Bits/Sample: 2", "min-is-black"}},
        {"grey 2 bits white is zero", {"Bits/Sample: 2", "min-is-white"}},
        {"grey 4 bits white is zero", {"Bits/Sample: 4", "min-is-white"}},
        {"grey 1 bit white is zero", {"Bits/Sample: 1", "min-is-white"}},
        {"grey 12 bits", {"Bits/Sample: 12", "min-is-black", "Samples/Pixel: 1"}},
        {"grey 14 bits", {"Bits/Sample: 14", "min-is-black", "Samples/Pixel: 1"}},
        {"rgb 10 bits", {"Bits/Sample: 10", "RGB color", "Samples/Pixel: 3"}},
        {"rgb alpha 12 bits", {"Bits/Sample: 12", "RGB color", "Extra Samples: 1<unassoc-alpha>"}},
        {"grey alpha 14 bits", {"Bits/Sample: 14", "min-is-black", "Extra Samples: 1<unassoc-alpha>"}},
        {"rgb 12 bits packed here", {"Bits/Sample: 12", "RGB color", "Samples/Pixel: 3"}},
        {"grey alpha 9 bits packed here", {"Bits/Sample: 9", "min-is-black", "Extra Samples: 1<unassoc-alpha>"}},
        {"cmyk extra 8 bits", {"Bits/Sample: 8", "separated", "Extra Samples: 1<unspecified>"}},
        {"cmyk extra 16 bits", {"Bits/Sample: 16", "separated", "Extra Samples: 1<unspecified>"}},
        {"cmyk extra imagemagick", {"Bits/Sample: 8", "separated", "Extra Samples: 1<unspecified>"}},
        {"cmyk extra profile", {"separated", "Extra Samples: 1<unspecified>", "ICC Profile"}},
        {"cmyk 12 bits imagemagick", {"Bits/Sample: 12", "separated", "Samples/Pixel: 4"}},
        {"cmyk extra 10 bits imagemagick", {"Bits/Sample: 10", "separated", "Extra Samples: 1<unspecified>"}},
        {"cmyk 12 bits packed here", {"Bits/Sample: 12", "separated", "Samples/Pixel: 4"}},
        {"cmyk 12 bits deflated strip packed here", {"Bits/Sample: 12", "separated", "Rows/Strip: 48", "Deflate"}},
        {"cmyk 12 bits zstd strip tiffcp", {"Bits/Sample: 12", "separated", "Rows/Strip: 48", "ZSTD"}},
        {"rgb alpha 12 bits planes packed here",
         {"Bits/Sample: 12", "RGB color", "Extra Samples: 1<unassoc-alpha>", "separate image planes", "Rows/Strip: 5"}},
        {"grey 12 bits white is zero strips packed here", {"Bits/Sample: 12", "min-is-white", "Rows/Strip: 5"}},
        {"cmyk extra 14 bits profile packed here",
         {"Bits/Sample: 14", "separated", "Extra Samples: 1<unspecified>", "ICC Profile"}},
        {"grey 16 bits white is zero vips", {"Bits/Sample: 16", "min-is-white", "Samples/Pixel: 1"}},
        {"grey 16 bits white is zero tifffile", {"Bits/Sample: 16", "min-is-white", "Samples/Pixel: 1"}},
        {"grey 16 bits white is zero tiles", {"Bits/Sample: 16", "min-is-white", "Tile Width: 16"}},
        {"grey 32 bits white is zero tifffile", {"Bits/Sample: 32", "min-is-white", "Samples/Pixel: 1"}},
        {"grey 32 bits float white is zero tifffile", {"Bits/Sample: 32", "IEEE floating point", "min-is-white"}},
        {"grey 64 bits float white is zero tifffile", {"Bits/Sample: 64", "IEEE floating point", "min-is-white"}},
        {"grey 64 bits float white is zero tiles", {"Bits/Sample: 64", "min-is-white", "Tile Width: 16"}},
        {"grey 64 bits float white is zero vips", {"Bits/Sample: 64", "IEEE floating point", "min-is-white"}},
    };
    QStringList paths, judged;
    for (const auto& file : files) {
        paths << photos + "/" + file.name + ".tif";
        const QString judge = judges + "/" + file.name + ".tif";
        judged << (QFile::exists(judge) ? judge : judge + ".png");
        const std::optional<QByteArray> tags = fixtures::tool_output("tiffinfo", {paths.back()});
        for (const QString& tag : file.tags)
            EXPECT_TRUE(tags && tags->contains(tag.toUtf8())) << file.name << " lacks " << tag.toStdString();
    }
    app_test::expect_each_exported_first_as_judged(home, program, controller, paths, judged);
}

// Samples stored with horizontal differencing at 12 bits, which libtiff does not undo at that
// depth (GDAL, ImageMagick and tiffcp fail on them too): not one row decodes, and the photograph is
// named as one that does not decode, as one whose tiles don't decode is, with nothing exported for
// it, on both roads (alone as the first photograph, whose size comes from its header, and in a
// series). A photograph of which one strip of six does not decode is still exported in part.
const char* const rows_script = R"(
import sys
from PIL import Image
folder, judges = sys.argv[1], sys.argv[2]
greys = quarters([400, 1500, 2800, 4095], 1, numpy.uint16)
inks = numpy.round(quarters([(0, 0, 0, 0), (255, 0, 0, 0), (0, 255, 255, 0), (0, 0, 0, 128)], 4, numpy.uint16) *
                   (4095 / 255)).astype(numpy.uint16)
packed_tiff(folder + '/grey 12 bits predictor.tif', greys, 12, 1, compression=8, predictor=2)
packed_tiff(folder + '/cmyk 12 bits predictor.tif', inks, 12, 5, compression=8, predictor=2, rows=8)
packed_tiff(folder + '/cmyk 12 bits predictor planes.tif', inks, 12, 5, compression=8, predictor=2, rows=8, planar=2)
Image.fromarray(packed_tiff(folder + '/grey 12 bits a strip corrupt.tif', greys, 12, 1, compression=8, rows=8,
                            corrupt=[2]), 'L').save(judges + '/grey 12 bits a strip corrupt.tif.png')
Image.new('L', (64, 48), 128).save(folder + '/a readable photograph.png')
)";

TEST_F(tiff_depths_and_inks, rows_none_of_which_decode_name_the_photograph_and_nothing_is_exported_for_it) {
    const QString photos = home.path("photos"), judges = home.path("judges");
    ASSERT_TRUE(QDir().mkpath(photos) && QDir().mkpath(judges));
    ASSERT_TRUE(fixtures::tool_output(python, {"-c", QString(packed_tiff_script) + rows_script, photos, judges}));
    const QString in_part = photos + "/grey 12 bits a strip corrupt.tif";
    QStringList undecoded;
    for (const char* name : {"grey 12 bits predictor", "cmyk 12 bits predictor", "cmyk 12 bits predictor planes"}) {
        undecoded << photos + "/" + name + ".tif";
        const std::optional<QByteArray> tags = fixtures::tool_output("tiffinfo", {undecoded.back()});
        EXPECT_TRUE(tags && tags->contains("Bits/Sample: 12") && tags->contains("Predictor: horizontal differencing"))
            << name;
    }
    const auto named_as_not_decoding = [](const QString& message, const QString& path) {
        return message.contains("Can't read the photograph " + path + ": the file does not decode as TIFF; it was left out.") &&
               !message.contains("The photograph " + path + " could be read only in part");
    };
    home.store_output_boxes(300, 500, true);
    program = std::make_unique<app_test::rotavue_process>(home, QStringList{"--enable-remote"});
    ASSERT_TRUE(controller.connect_to(home.socket(), app_test::program_timeout_ms)) << program->output();
    // Each alone, as the first photograph.
    for (int i = 0; i < undecoded.size(); ++i) {
        controller.send("DoAction", {{"Name", "Reset"}});
        controller.ask_export({undecoded[i]}, home.path("www"), QStringLiteral("first%1").arg(i));
        ASSERT_TRUE(controller.wait_for_messages(std::size_t(i) + 1, app_test::program_timeout_ms)) << program->output();
        const QVariantMap answer = controller.received.back().args;
        EXPECT_EQ(answer.value("Result").toString(), "error");
        EXPECT_TRUE(named_as_not_decoding(answer.value("Message").toString(), undecoded[i]))
            << answer.value("Message").toString().toStdString();
        const QStringList pictures = QDir(home.path(QStringLiteral("www/first%1").arg(i))).entryList({"*.jpg"});
        EXPECT_TRUE(pictures.isEmpty()) << pictures.join(", ").toStdString();
    }
    // In a series, behind a readable photograph and before one read in part: those two are exported.
    controller.send("DoAction", {{"Name", "Reset"}});
    controller.ask_export(QStringList{photos + "/a readable photograph.png"} + undecoded + QStringList{in_part},
                          home.path("www"), "series");
    ASSERT_TRUE(controller.wait_for_messages(std::size_t(undecoded.size()) + 1, app_test::program_timeout_ms))
        << program->output();
    const QVariantMap answer = controller.received.back().args;
    const QString message = answer.value("Message").toString();
    EXPECT_EQ(answer.value("Result").toString(), "error");
    for (const QString& path : undecoded)
        EXPECT_TRUE(named_as_not_decoding(message, path)) << path.toStdString() << ": " << message.toStdString();
    EXPECT_TRUE(message.contains("The photograph " + in_part + " could be read only in part (1 of its 6 strips"))
        << message.toStdString();
    const QStringList pictures = QDir(home.path("www/series")).entryList({"*.jpg"});
    EXPECT_EQ(pictures.size(), 4) << pictures.join(", ").toStdString() << "\n" << message.toStdString();
    // Its strips that decode show their greys (a picture's place is its photograph's).
    std::vector<app_test::looked_at> looks;
    for (const QPointF& point : {QPointF(0.25, 0.25), QPointF(0.75, 0.25), QPointF(0.25, 0.75), QPointF(0.75, 0.75)})
        looks.push_back({point, true});
    const std::vector<app_test::rgba> expected = app_test::shown_colours(judges + "/grey 12 bits a strip corrupt.tif.png", looks);
    const QStringList full_size = pictures.filter(QRegularExpression("^full_(?!0_0\\.)"));
    ASSERT_EQ(full_size.size(), 1) << pictures.join(", ").toStdString();
    const std::vector<app_test::rgba> shown = app_test::shown_colours(home.path("www/series/" + full_size.front()), looks);
    for (std::size_t q = 0; q < 4; ++q)
        EXPECT_TRUE(app_test::near(shown[q], expected[q], 16)) << "quarter " << q << " shows " << shown[q] << ", not " << expected[q];
    EXPECT_TRUE(program->running()) << program->output();
}

}  // namespace
