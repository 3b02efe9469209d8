// Photographs of a few kilobytes whose structure claims far more than the file holds (a PNG chunk
// of 1.6 GB, pixels that no data of the file could fill, also behind a stray byte or in strips
// that share their data, TIFF strips and tiles beyond its end, pixels or texts in codings with no
// known greatest ratio that no photograph is compressed to, a PNG's profile or other chunks that
// ExifTool inflates; BMP, PPM, Photoshop, WebP, Radiance, PFM, OpenEXR, MNG and JNG files whose
// pixels their data can't hold, a BMP under a JPEG's name among them, an OpenEXR attribute beyond
// the file's end, OpenEXR headers that end before their own end and an MNG that ends before its
// first picture (their readers read on past the end), an RLE SGI image whose row tables are cut
// short, a blank JPEG 2000 picture of 20000 × 20000 in 90 bytes, and a camera's DNG
// whose sensor of 30000 × 30000 is coded in 128 bytes; files of the older raster formats, from
// GIF to DDS, that claim pixels they don't hold, or whose structure would hold their decoder for
// ever, XBMs of fewer values than they declare and PCX and Sun raster files cut short among them),
// handed to the real program: each is named once, within a series and as the first photograph, as
// damaged in one clause or, a legal picture larger than cameras make in a coding without a known
// ratio, as too large to load for the memory it would take; the others are exported (a preview
// and a full size each), and the memory of the program and of ExifTool follows the files' sizes,
// not what they claim (their peaks, VmHWM, stay far below what a reader that believed them would
// fill).
#include "fixtures.h"
#include "coded_format_fixtures.h"
#include "format_fixtures.h"
#include "older_format_fixtures.h"
#include "remote_program.h"

#include <QBuffer>
#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

namespace {

using app_test::program_timeout_ms;

// Why such a file is refused: it is damaged (it claims what it does not hold), or it is a legal
// picture larger than cameras make whose decode would cost more than a photograph's.
enum class refused { as_damaged, for_cost };

struct damaged_kind {
    const char* name;
    const char* file;
    std::function<fixtures::bytes()> make;
    refused why = refused::as_damaged;
};

void PrintTo(const damaged_kind& kind, std::ostream* out) {
    *out << kind.name;
}

// More than a gigabyte claimed by each (some gigabytes once decoded to 32 bits a pixel); the
// program holds some 100 to 300 MB with a few small photographs (more in the sanitizer build).
constexpr long memory_bound_mb = 800;
// ExifTool holds some 40 to 100 MB with its tag tables loaded; inflating what a PNG's chunks hold
// takes it twice as much as they inflate to.
constexpr long exiftool_memory_bound_mb = 400;
constexpr std::uint64_t gigabyte = 1'000'000'000;

// The first `percent` of `file`.
fixtures::bytes cut_to(fixtures::bytes file, std::size_t percent) {
    file.resize(file.size() * percent / 100);
    return file;
}

// A legal JPEG of 8 × 8 grey pixels.
fixtures::bytes small_jpeg() {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(QColor(128, 128, 128));
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return fixtures::bytes(encoded.begin(), encoded.end());
}

class damaged_photographs : public ::testing::TestWithParam<damaged_kind> {
protected:
    app_test::program_home home;
    std::unique_ptr<app_test::rotavue_process> program;
    app_test::remote_test_client controller;
};

TEST_P(damaged_photographs, are_named_as_damaged_and_dont_set_the_programs_memory) {
    const damaged_kind& kind = GetParam();
    home.make_photos(2);
    const QString damaged = home.path("photos/") + kind.file;
    fixtures::write_file(damaged, kind.make());
    // Named once, in one clause of what is wrong with it: damage is damage, and a cost is a cost
    // a user can weigh, not called damage.
    const auto names_it = [&damaged, &kind](const QVariantMap& answer) {
        const QString message = answer.value("Message").toString();
        const bool damage_said = message.count("the file is damaged: ") == 1;
        const bool cost_said = message.contains("too large to load") && message.contains(" MB of memory") &&
                               !message.contains("damaged");
        return answer.value("Result").toString() == "error" && message.count(damaged) == 1 &&
               (kind.why == refused::as_damaged ? damage_said : cost_said);
    };

    // Within a series: the others are exported.
    const QVariantMap answer =
        app_test::start_and_export(home, program, controller, {home.path("photos/01.jpg"), damaged, home.path("photos/02.jpg")});
    EXPECT_TRUE(names_it(answer)) << answer.value("Message").toString().toStdString() << "\n" << program->output();
    const QStringList pictures = QDir(home.path("www/shoe")).entryList({"*.jpg"});
    EXPECT_EQ(pictures.size(), 4) << pictures.join(", ").toStdString();
    for (const QString& picture : pictures)
        EXPECT_TRUE(export_fixtures::is_whole_picture(home.path("www/shoe/") + picture)) << picture.toStdString();

    // As the first photograph, the one the sizes are measured from.
    controller.send("DoAction", {{"Name", "Reset"}});
    controller.ask_export({damaged}, home.path("www"), "alone");
    ASSERT_TRUE(controller.wait_for_messages(2, program_timeout_ms)) << program->output();
    EXPECT_TRUE(names_it(controller.received.back().args))
        << controller.received.back().args.value("Message").toString().toStdString();

    // ExifTool is not held up by it either (it would inflate a PNG's texts, gigabytes of them).
    EXPECT_EQ(program->output().find("didn't answer"), std::string::npos) << program->output();
    ASSERT_TRUE(program->running());
    const long peak = program->peak_memory_mb();
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, memory_bound_mb) << "MB at the most";
    const long exiftool_peak = program->children_peak_memory_mb();
    EXPECT_GT(exiftool_peak, 0) << "ExifTool runs";
    EXPECT_LT(exiftool_peak, exiftool_memory_bound_mb) << "MB at the most, ExifTool's";
}

// ExifTool reads a file as whatever its bytes are: a PDF under a photograph's name, whose metadata
// stream of a few hundred kilobytes inflates to a gigabyte, held it for seconds at twice that. No
// decoder takes such bytes by what they are: ExifTool is not asked, and the file is named as one
// that can't be read, within a series.
TEST_F(damaged_photographs, bytes_no_decoder_takes_by_what_they_are_are_not_read_by_exiftool) {
    home.make_photos(2);
    const QString document = home.path("photos/document.jpg");
    fixtures::write_file(document, fixtures::pdf_with_metadata_inflating_to(gigabyte));
    const QVariantMap answer = app_test::start_and_export(
        home, program, controller, {home.path("photos/01.jpg"), document, home.path("photos/02.jpg")});
    const QString message = answer.value("Message").toString();
    EXPECT_EQ(answer.value("Result").toString(), "error");
    EXPECT_TRUE(message.contains("Can't read the photograph " + document)) << message.toStdString();
    EXPECT_EQ(QDir(home.path("www/shoe")).entryList({"*.jpg"}).size(), 4);
    EXPECT_EQ(program->output().find("didn't answer"), std::string::npos) << program->output();
    ASSERT_TRUE(program->running());
    EXPECT_LT(program->children_peak_memory_mb(), exiftool_memory_bound_mb) << "MB at the most, ExifTool's";
}

INSTANTIATE_TEST_SUITE_P(
    kinds, damaged_photographs,
    ::testing::Values(
        damaged_kind{"png_text_chunk", "text.png",
                     [] { return fixtures::png_with_chunk_claiming("tEXt", 1'600'000'000, 16384); }},
        damaged_kind{"png_pixels", "pixels.png", [] { return fixtures::png_claiming_pixels(20000, 20000); }},
        damaged_kind{"jpeg_pixels", "pixels.jpg", [] { return fixtures::jpeg_claiming_pixels(20000, 20000); }},
        damaged_kind{"tiff_strips", "strips.tif", [] { return fixtures::tiff_claiming_pixels(20000, 20000, false); }},
        damaged_kind{"tiff_tiles", "tiles.tif", [] { return fixtures::tiff_claiming_pixels(20000, 20000, true); }},
        // libjpeg skips a stray byte before a marker (with a warning) and decodes the frame.
        damaged_kind{"jpeg_pixels_after_a_stray_byte", "stray.jpg",
                     [] { return fixtures::jpeg_claiming_pixels(30000, 30000, {0x00}); }},
        // The strips of a 1.2 GB picture, all pointing at one stream of a few hundred bytes.
        damaged_kind{"tiff_strips_sharing_one_stream", "shared.tif",
                     [] { return fixtures::tiff_sharing_one_strip(20000, 20000); }},
        // Codings whose greatest ratio is not known: a few kilobytes of white, gigabytes of pixels.
        damaged_kind{"jpeg_arithmetic", "arithmetic.jpg",
                     [] { return fixtures::jpeg_claiming_pixels(20000, 20000, {}, true); }, refused::for_cost},
        damaged_kind{"tiff_group_4", "group4.tif",
                     [] { return fixtures::tiff_of_one_strile_repeated(30000, 30000, {COMPRESSION_CCITTFAX4, 1, 1}); }, refused::for_cost},
        damaged_kind{"tiff_zstd", "zstd.tif",
                     [] { return fixtures::tiff_of_one_strile_repeated(20000, 20000, {COMPRESSION_ZSTD}); }, refused::for_cost},
        damaged_kind{"tiff_lzma", "lzma.tif",
                     [] { return fixtures::tiff_of_one_strile_repeated(20000, 20000, {COMPRESSION_LZMA, 8, 3, 400}); }, refused::for_cost},
        damaged_kind{"tiff_webp", "webp.tif",
                     [] { return fixtures::tiff_of_one_strile_repeated(20000, 20000, {COMPRESSION_WEBP, 8, 3, 0, 1024}); }, refused::for_cost},
        damaged_kind{"tiff_grey_alpha_16_bits_zstd", "grey_alpha.tif",
                     [] { return fixtures::tiff_of_one_strile_repeated(20000, 20000, {COMPRESSION_ZSTD, 16, 2}); }, refused::for_cost},
        // Each text inflates to just under the most libpng holds of one (8,000,000 bytes), 1.6 GB in all.
        damaged_kind{"png_compressed_texts", "texts.png",
                     [] { return fixtures::png_with_compressed_texts(200, 7'900'000); }},
        damaged_kind{"png_compressed_international_texts", "international.png",
                     [] { return fixtures::png_with_compressed_texts(200, 7'900'000, true); }},
        // What else ExifTool inflates of a PNG's chunks, a gigabyte from a megabyte: its colour
        // profile, EXIF in a chunk marked compressed, chunks past the end chunk (which it reads as
        // more chunks), and any of them whatever the file is named.
        damaged_kind{"png_profile", "profile.png",
                     [] { return fixtures::png_with_chunks({fixtures::profile_inflating_to(gigabyte)}); }},
        damaged_kind{"png_compressed_exif", "exif.png",
                     [] {
                         fixtures::bytes exif = {0, 0, 0, 0, 0};  // compressed, then the stream
                         const fixtures::bytes stream = fixtures::deflated_zeros(gigabyte);
                         exif.insert(exif.end(), stream.begin(), stream.end());
                         return fixtures::png_with_chunks({{"eXIf", exif}});
                     }},
        damaged_kind{"png_profile_past_its_end", "trailer.png",
                     [] { return fixtures::png_with_chunks({}, {fixtures::profile_inflating_to(gigabyte)}); }},
        damaged_kind{"png_profile_named_as_a_camera_file", "profile.nef",
                     [] { return fixtures::png_with_chunks({fixtures::profile_inflating_to(gigabyte)}); }},
        // The other formats loading takes: pixels that no data of the file holds.
        damaged_kind{"bmp_pixels", "pixels.bmp", [] { return fixtures::bmp_claiming_pixels(20000, 20000); }},
        // Loading goes by the contents, not the name.
        damaged_kind{"bmp_pixels_named_jpeg", "bmp.jpg", [] { return fixtures::bmp_claiming_pixels(20000, 20000); }},
        damaged_kind{"bmp_rle8_blank", "blank.bmp", [] { return fixtures::blank_rle8_bmp(30000, 30000); }, refused::for_cost},
        damaged_kind{"ppm_pixels", "pixels.ppm", [] { return fixtures::ppm_claiming_pixels(20000, 20000); }},
        damaged_kind{"psd_pixels", "pixels.psd", [] { return fixtures::psd_claiming_pixels(20000, 20000, 0); }},
        damaged_kind{"psd_rle_rows", "rows.psd", [] { return fixtures::psd_claiming_pixels(20000, 20000, 1, 2); }},
        // A depth the decoder takes for 8 bits a pixel, and rows whose runs decode to more than a
        // row: the decoder would write on past its rows.
        damaged_kind{"psd_depth", "depth.psd", [] { return fixtures::psd_of_depth(8, 8, 24576); }},
        damaged_kind{"psd_rle_rows_beyond_a_row", "runs.psd",
                     [] { return fixtures::psd_with_packbits_rows(64, 64, {0x81, 0x80, 0x81, 0x80}); }},
        // 16384 × 16384 white pixels in 32 bytes, as libwebp decodes them.
        damaged_kind{"webp_lossless_blank", "blank.webp", [] { return fixtures::white_lossless_webp(16384, 16384); }, refused::for_cost},
        // A camera file whose sensor LibRaw would allocate and process whole.
        damaged_kind{"dng_lossless_jpeg", "sensor.dng", [] { return fixtures::dng_claiming_pixels(30000, 30000); }, refused::for_cost},
        // The older raster formats FreeImage reads: pixels that no data of the file holds (the
        // decoders allocate, and clear, what the header declares before they read a byte of it),
        // headers the decoder would read on for ever, rows that share their data.
        damaged_kind{"gif_pixels", "pixels.gif", [] { return fixtures::gif_claiming_pixels(65535, 65535); }},
        damaged_kind{"targa_pixels", "pixels.tga", [] { return fixtures::targa(20000, 20000, 24, 2, {}); }},
        // A thousand runs of 128 pixels each, for 30000 × 30000.
        damaged_kind{"targa_runs", "runs.tga",
                     [] {
                         fixtures::bytes runs;
                         for (int run = 0; run < 1000; ++run)
                             runs.insert(runs.end(), {0xFF, 0x20, 0x40, 0x60, 0xFF});
                         return fixtures::targa(30000, 30000, 32, 10, runs);
                     }},
        damaged_kind{"pcx_pixels", "pixels.pcx", [] { return fixtures::pcx_claiming_pixels(20000, 20000); }},
        damaged_kind{"ico_pixels", "pixels.ico", [] { return fixtures::ico(20000, 20000, 32, {}); }},
        // An icon whose image is a PNG, measured as a PNG is.
        damaged_kind{"ico_png_pixels", "png.ico",
                     [] {
                         const fixtures::bytes png = fixtures::png_claiming_pixels(30000, 30000);
                         fixtures::bytes icon = {0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 32, 0};
                         for (std::size_t value : {png.size(), std::size_t(22)})
                             for (int shift : {0, 8, 16, 24})
                                 icon.push_back(static_cast<unsigned char>(value >> shift));
                         icon.insert(icon.end(), png.begin(), png.end());
                         return icon;
                     }},
        damaged_kind{"sgi_pixels", "pixels.sgi", [] { return fixtures::sgi_claiming_pixels(20000, 20000, 3); }},
        damaged_kind{"sgi_rows_sharing_one_run", "rows.sgi", [] { return fixtures::sgi_rows_sharing_one_run(30000, 30000); },
                     refused::for_cost},
        damaged_kind{"sgi_row_tables_cut_short", "tables.sgi",
                     [] {
                         fixtures::bytes sgi = fixtures::sgi_rows_sharing_one_run(30000, 30000);
                         sgi.resize(4096);
                         return sgi;
                     }},
        damaged_kind{"sun_raster_pixels", "pixels.ras", [] { return fixtures::sun_raster(20000, 20000, 24); }},
        damaged_kind{"xpm_pixels", "pixels.xpm", [] { return fixtures::xpm("20000 20000 1 1", {std::string(20000, 'a')}); }},
        // The reader takes the size without its sign: 7 × 2147483647 pixels, from no values at all.
        damaged_kind{"xbm_negative_size", "negative.xbm", [] { return fixtures::xbm(-7, -2147483647, 0); }},
        // XBMs that hold fewer values than they declare: the reader would read on past the file's
        // end for ever. A 16 × 16 picture of one value in 72 bytes, netpbm's 600 × 400 cut to half
        // its values, 12000 × 12000 of 960 values, and one of the older version's 16-bit values.
        damaged_kind{"xbm_one_value", "one.xbm",
                     [] {
                         const std::string file = "#define t_width 16\n#define t_height 16\nstatic char t_bits[] = {\n0x00 };\n";
                         return fixtures::bytes(file.begin(), file.end());
                     }},
        damaged_kind{"xbm_half_its_values", "half.xbm", [] { return fixtures::xbm(600, 400, 15000); }},
        damaged_kind{"xbm_large_of_few_values", "large.xbm", [] { return fixtures::xbm(12000, 12000, 960); }},
        damaged_kind{"xbm_short_values_cut", "shorts.xbm", [] { return fixtures::xbm(600, 400, 7500, true); }},
        // An XPM colour of an unknown name, longer than the reader's message of it takes.
        damaged_kind{"xpm_long_colour_name", "name.xpm",
                     [] {
                         const std::string file = "/* XPM */\nstatic char *x[] = {\n\"2 1 1 1\",\n\"a c " +
                                                  std::string(3000, 'z') + "\",\n\"aa\"\n};\n";
                         return fixtures::bytes(file.begin(), file.end());
                     }},
        // PCX files cut short: a true-colour one at half its size, a palette one at 90 % (its
        // palette after the rows lost with them), and one whose rows are whole but whose palette
        // is cut.
        damaged_kind{"pcx_true_colour_at_half", "half.pcx", [] { return cut_to(fixtures::pcx_quarters(600, 400, false, true), 50); }},
        damaged_kind{"pcx_palette_at_90_percent", "ninety.pcx",
                     [] { return cut_to(fixtures::pcx_quarters(600, 400, true, true), 90); }},
        damaged_kind{"pcx_palette_cut", "palette.pcx",
                     [] {
                         fixtures::bytes file = fixtures::pcx_quarters(600, 400, true, true);
                         file.resize(file.size() - 300);
                         return file;
                     }},
        // An RLE Sun raster whose data ends halfway through its rows (stored bytes, one a pixel).
        damaged_kind{"sun_raster_rle_at_half", "half.ras",
                     [] {
                         fixtures::bytes file = fixtures::sun_raster(600, 400, 8);
                         file[23] = 2;  // its type: RLE
                         file.insert(file.end(), 600 * 200, 0x40);
                         return file;
                     }},
        damaged_kind{"wbmp_pixels", "pixels.wbmp", [] { return fixtures::wbmp_claiming_pixels(65535, 65535); }},
        damaged_kind{"wbmp_endless_header", "endless.wbmp", [] { return fixtures::wbmp_with_endless_header(); }},
        damaged_kind{"iff_pixels", "pixels.iff", [] { return fixtures::ilbm(20000, 20000, 24, {}); }},
        damaged_kind{"koala_cut_short", "short.koa", [] { return fixtures::koala_quarters(100); }},
        damaged_kind{"photo_cd_cut_short", "short.pcd", [] { return fixtures::bytes(1024, 0); }},
        damaged_kind{"halo_cut_pixels", "pixels.cut", [] { return fixtures::halo_cut(30000, 30000, {0x81, 0x10}); }},
        damaged_kind{"dds_pixels", "pixels.dds", [] { return fixtures::dds_dxt1(30000, 30000, 0); }},
        // Float pictures as renderers write them: rows their data can't hold.
        damaged_kind{"radiance_pixels", "pixels.hdr", [] { return fixtures::radiance_claiming_pixels(20000, 20000); }},
        damaged_kind{"pfm_pixels", "pixels.pfm", [] { return fixtures::pfm_claiming_pixels(20000, 20000); }},
        damaged_kind{"exr_pixels", "pixels.exr", [] { return fixtures::exr_claiming_pixels(20000, 20000); }},
        // An attribute of 2 GB in a file of 20 KB: OpenEXR read it for minutes.
        damaged_kind{"exr_attribute_beyond_end", "attribute.exr",
                     [] { return fixtures::exr_with_attribute(fixtures::exr_claiming_pixels(64, 48, 48), 0x7FFFFFF0, 16); }},
        // Headers that run past the file's end, which FreeImage's stream never tells OpenEXR: it read
        // on for ever from the values left in its buffers (the program at 100 % of a core, no answer).
        damaged_kind{"exr_magic_alone", "magic.exr", [] { return fixtures::bytes{0x76, 0x2F, 0x31, 0x01, 2, 0, 0, 0}; }},
        damaged_kind{"exr_header_without_its_end", "header.exr",
                     [] {
                         fixtures::bytes exr = fixtures::exr_claiming_pixels(64, 48);
                         exr.resize(exr.size() - 48 * 8 - 1);  // its table, and the empty name before it
                         return exr;
                     }},
        // A channel list read up to its empty name, whatever size it claims: one channel, then the end.
        damaged_kind{"exr_channel_list_past_its_size", "channels.exr",
                     [] {
                         fixtures::bytes exr{0x76, 0x2F, 0x31, 0x01, 2, 0, 0, 0};
                         const fixtures::bytes channel = {'R', 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
                         const fixtures::bytes attribute = fixtures::exr_attribute("channels", "chlist", 1, channel);
                         exr.insert(exr.end(), attribute.begin(), attribute.end());
                         return exr;
                     }},
        // A blank JPEG 2000 picture of 20000 × 20000 in 90 bytes, as a codestream and as a JP2.
        damaged_kind{"j2k_blank", "blank.j2k", [] { return fixtures::blank_j2k(20000, 20000); }, refused::for_cost},
        damaged_kind{"jp2_blank", "blank.jp2",
                     [] { return fixtures::jp2_of(fixtures::blank_j2k(20000, 20000), 20000, 20000); }, refused::for_cost},
        // An MNG's first picture is a PNG, a JNG's a JPEG and a PNG alpha channel, each decoded as such.
        damaged_kind{"mng_pixels", "pixels.mng",
                     [] { return fixtures::mng_of(fixtures::png_claiming_pixels(20000, 20000), 20000, 20000); }},
        damaged_kind{"mng_profile", "profile.mng",
                     [] { return fixtures::mng_of(fixtures::png_with_chunks({fixtures::profile_inflating_to(gigabyte)}), 64, 64); }},
        damaged_kind{"mng_signature_alone", "signature.mng",
                     [] { return fixtures::bytes{0x8A, 'M', 'N', 'G', '\r', '\n', 0x1A, '\n'}; }},
        damaged_kind{"jng_pixels", "pixels.jng",
                     [] { return fixtures::jng_of(fixtures::jpeg_claiming_pixels(20000, 20000), 20000, 20000); }},
        damaged_kind{"jng_alpha_pixels", "alpha.jng",
                     [] { return fixtures::jng_of(small_jpeg(), 30000, 30000, {}, fixtures::deflated_zeros(30001)); }}),
    [](const ::testing::TestParamInfo<damaged_kind>& info) { return info.param.name; });

}  // namespace
