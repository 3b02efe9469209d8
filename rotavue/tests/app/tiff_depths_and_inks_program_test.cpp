// TIFFs of depths and inks FreeImage refuses or misreads, exported through the real program, each
// as the first photograph (its size read from its header alone): grey of 2 bits a sample (libvips'
// files, black or white as 0); samples of 9 to 15 bits, packed, in grey, RGB and CMYK, with alpha
// or an extra sample or not, scaled by the precision they declare (a 12-bit 4095 is white, or full
// ink); grey of 16 and 32 bits stored white as 0 (libvips' and tifffile's), whose samples FreeImage
// hands on as stored; and CMYK with an extra sample of unspecified meaning, which is no alpha:
// opaque ink, converted as other CMYK TIFFs are (plainly, or through its profile). Judged by
// libtiff's RGBA reading (tiff2rgba), by ImageMagick where that reads no such depth, and by the
// values a file was written with where the script packs them itself or no decoder here reads them
// as TIFF defines them. 1-bit and 4-bit grey, white as 0, which FreeImage decodes, beside them.
#include "fixtures.h"
#include "judged_exports.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Debian's, with the modules its packages add (Pillow, tifffile, numpy), whatever else PATH offers.
const QString python = QStringLiteral("/usr/bin/python3");

// Quarters of 64 × 48. Each file's judge goes into the judges' folder under the file's name.
const char* const files_script = R"(
import shutil, struct, subprocess, sys, numpy, tifffile
from PIL import Image
folder, judges, cmyk_profile = sys.argv[1], sys.argv[2], sys.argv[3]
def quarters(values, channels, kind=numpy.uint8):
    picture = numpy.zeros((48, 64, channels), kind)
    for i, value in enumerate(values):
        picture[(i // 2) * 24:(i // 2) * 24 + 24, (i % 2) * 32:(i % 2) * 32 + 32] = value
    return picture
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
# Packed here, as TIFF defines them: each row's samples one after another from the most
# significant bit on, the row ended at a byte. Judged by the values written, scaled to 8 bits.
# A profile goes with the ICC tag, as bytes.
def packed_tiff(path, values, bits, photometric, extras=(), icc=b''):
    height, width, samples = values.shape
    bit_planes = (values[:, :, :, None] >> numpy.arange(bits - 1, -1, -1)) & 1
    rows = numpy.packbits(bit_planes.reshape(height, -1).astype(numpy.uint8), axis=1).tobytes()
    entries = [(256, 4, [width]), (257, 4, [height]), (258, 3, [bits] * samples), (259, 3, [1]),
               (262, 3, [photometric]), (273, 4, [0]), (277, 3, [samples]), (278, 4, [height]),
               (279, 4, [len(rows)]), (284, 3, [1])] + ([(338, 3, list(extras))] if extras else []) + \
              ([(34675, 7, icc)] if icc else [])
    directory_at = 8 + len(rows) + len(rows) % 2
    after = directory_at + 2 + 12 * len(entries) + 4
    directory, more = b'', b''
    for tag, kind, items in entries:
        items = [8] if tag == 273 else items
        data = bytes(items) if kind == 7 else struct.pack('>%d%s' % (len(items), 'I' if kind == 4 else 'H'), *items)
        if len(data) > 4:
            directory += struct.pack('>HHII', tag, kind, len(items), after + len(more))
            more += data + b'\0' * (len(data) % 2)
        else:
            directory += struct.pack('>HHI', tag, kind, len(items)) + data.ljust(4, b'\0')
    with open(path, 'wb') as out:
        out.write(b'MM\0\x2a' + struct.pack('>I', directory_at) + rows + b'\0' * (len(rows) % 2) +
                  struct.pack('>H', len(entries)) + directory + b'\0\0\0\0' + more)
    shown = numpy.round(values.astype(numpy.float64) / ((1 << bits) - 1) * 255).astype(numpy.uint8)
    return shown[:, :, 0] if samples == 1 else shown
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
    ASSERT_TRUE(fixtures::tool_output(python, {"-c", files_script, photos, judges, profile}));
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
        {"cmyk extra 14 bits profile packed here",
         {"Bits/Sample: 14", "separated", "Extra Samples: 1<unspecified>", "ICC Profile"}},
        {"grey 16 bits white is zero vips", {"Bits/Sample: 16", "min-is-white", "Samples/Pixel: 1"}},
        {"grey 16 bits white is zero tifffile", {"Bits/Sample: 16", "min-is-white", "Samples/Pixel: 1"}},
        {"grey 16 bits white is zero tiles", {"Bits/Sample: 16", "min-is-white", "Tile Width: 16"}},
        {"grey 32 bits white is zero tifffile", {"Bits/Sample: 32", "min-is-white", "Samples/Pixel: 1"}},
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

}  // namespace
