// Photographs that carry pictures besides their own (an EXIF or JFIF extension thumbnail, a TIFF's
// second page, SubIFD or Photoshop thumbnail, a PSD's thumbnail resources, a WebP's EXIF
// thumbnail, the EXIF thumbnail of a JNG's JPEG stream, an OpenEXR preview), an EXIF block whose
// first directory claims more than the block holds, and JPEGs that end without their end-of-image
// marker, handed to the real program.
// Their own picture is legal: each is exported with its colours and tags, whether the other
// picture is whole, damaged, or claims gigabytes of pixels in a few hundred bytes; the program's
// memory follows the file, not what that other picture claims. A JPEG that lacks only its final
// marker, or has zeros in its place, is whole; one cut short inside its image data (and filled
// with zeros to its size) is still exported in part, and named.
#include "embedded_picture_fixtures.h"
#include "fixtures.h"
#include "judged_exports.h"
#include "remote_program.h"
#include "shown_colours.h"
#include "stored_sample_fixtures.h"

#include <qv/image/image_freeimage.h>

#include <QBuffer>
#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

namespace {

using app_test::near;
using app_test::rgba;
using app_test::shown_colours;
using fixtures::second_picture_link;

// The photographs' own pictures: four quarters of these colours.
const rgba quarter_colours[4] = {{220, 60, 40, 255}, {50, 170, 80, 255}, {40, 70, 200, 255}, {230, 200, 50, 255}};
const QPointF quarter_points[4] = {{0.25, 0.25}, {0.75, 0.25}, {0.25, 0.75}, {0.75, 0.75}};

std::uint32_t quarters(int x, int y, int width, int height) {
    const rgba& c = quarter_colours[(y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1)];
    return std::uint32_t(c.red) << 16 | std::uint32_t(c.green) << 8 | std::uint32_t(c.blue);
}

const std::function<std::uint32_t(int, int)> quarters_of_320 = [](int x, int y) { return quarters(x, y, 320, 240); };

fixtures::bytes jpeg_of(const QImage& image, int quality) {
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", quality);
    return fixtures::bytes(encoded.begin(), encoded.end());
}

fixtures::bytes jpeg_of_quarters() {
    QImage image(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            image.setPixel(x, y, quarters(x, y, 640, 480));
    return jpeg_of(image, 95);
}

// A small thumbnail as a camera writes it, whole.
fixtures::bytes whole_thumbnail() {
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(QColor(90, 90, 90));
    return jpeg_of(image, 85);
}

// A few hundred bytes whose frame declares 30000 × 30000: 2.7 GB as decoded.
fixtures::bytes claiming_thumbnail() {
    return fixtures::jpeg_claiming_pixels(30000, 30000);
}

// `fif` of the photographs' own picture, as FreeImage writes it with `flags`.
fixtures::bytes written_by_freeimage(FREE_IMAGE_FORMAT fif, int flags) {
    qv::image_freeimage::init();
    const qv::freeimage_bitmap dib = fixtures::rgb24(320, 240, quarters_of_320);
    FreeImage_FlipVertical(dib.get());
    const qv::freeimage_memory memory(FreeImage_OpenMemory());
    BYTE* data = nullptr;
    DWORD size = 0;
    if (!FreeImage_SaveToMemory(fif, dib.get(), memory.get(), flags) || !FreeImage_AcquireMemory(memory.get(), &data, &size))
        throw std::runtime_error("FreeImage could not write the picture");
    return fixtures::bytes(data, data + size);
}

fixtures::bytes webp_of_quarters() {
    return written_by_freeimage(FIF_WEBP, WEBP_LOSSLESS);
}

// A 20000 × 20000 white picture in ZSTD: 1.2 GB as decoded, some tens of kilobytes as stored.
constexpr std::uint32_t large_side = 20000;

enum class answer { ok, in_part };

struct photograph_kind {
    const char* name;
    const char* file;
    std::function<fixtures::bytes()> make;
    answer expected = answer::ok;
    std::pair<const char*, const char*> tag = {};  // a tag its pictures carry, and its value
};

void PrintTo(const photograph_kind& kind, std::ostream* out) {
    *out << kind.name;
}

// The program holds some 100 to 300 MB with a few small photographs (more in the sanitizer build);
// a decoded thumbnail or second page of those claimed would take gigabytes.
constexpr long memory_bound_mb = 800;

class embedded_pictures : public ::testing::TestWithParam<photograph_kind> {
protected:
    app_test::program_home home;
    std::unique_ptr<app_test::rotavue_process> program;
    app_test::remote_test_client controller;
};

TEST_P(embedded_pictures, photographs_export_as_their_own_picture_alone_says) {
    const photograph_kind& kind = GetParam();
    home.make_photos(2);
    // First in the series: the export measures its sizes from it, then loads it.
    const QString photograph = home.path("photos/00 ") + kind.file;
    fixtures::write_file(photograph, kind.make());
    home.store_setting("output_width", "200");
    home.store_setting("output_height", "200");
    home.store_setting("output_full_width", "400");
    home.store_setting("output_full_height", "400");

    const QVariantMap reply = app_test::start_and_export(
        home, program, controller, {photograph, home.path("photos/01.jpg"), home.path("photos/02.jpg")});
    const QString message = reply.value("Message").toString();
    const std::string result = reply.value("Result").toString().toStdString();
    if (kind.expected == answer::ok) {
        EXPECT_EQ(result, "ok") << message.toStdString() << "\n" << program->output();
    } else {
        EXPECT_EQ(result, "error");
        EXPECT_TRUE(message.contains(photograph) && message.contains("could be read only in part"))
            << message.toStdString();
    }
    ASSERT_TRUE(program->running());
    const long peak = program->peak_memory_mb();
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, memory_bound_mb) << "MB at the most";

    EXPECT_EQ(QDir(home.path("www/shoe")).entryList({"*.jpg"}).size(), 6);
    for (const char* prefix : {"", "full_"}) {
        const QString picture = home.path(QStringLiteral("www/shoe/") + prefix + "0_0.jpg");
        const std::vector<rgba> shown =
            shown_colours(picture, {{quarter_points[0]}, {quarter_points[1]}, {quarter_points[2]}, {quarter_points[3]}});
        // A picture read only in part shows its photograph's upper half at least.
        for (int q = 0; q < (kind.expected == answer::ok ? 4 : 2); ++q)
            EXPECT_TRUE(near(shown[std::size_t(q)], quarter_colours[q], 16))
                << prefix << "picture shows " << shown[std::size_t(q)] << " in quarter " << q;
        if (kind.tag.first) {
            EXPECT_EQ(export_fixtures::tags_of(picture)[kind.tag.first], kind.tag.second) << prefix << "picture";
        }
    }
}

fixtures::bytes cut_at(fixtures::bytes jpeg, double fraction) {
    jpeg.resize(std::size_t(double(jpeg.size()) * fraction));
    return jpeg;
}

fixtures::bytes without_end_of_image(fixtures::bytes jpeg) {
    if (jpeg.size() >= 2 && jpeg[jpeg.size() - 2] == 0xFF && jpeg[jpeg.size() - 1] == 0xD9)
        jpeg.resize(jpeg.size() - 2);
    return jpeg;
}

fixtures::bytes tiff_with(second_picture_link link, std::uint32_t side = large_side, const fixtures::bytes& thumbnail = {}) {
    return fixtures::tiff_with_second_picture(320, 240, quarters_of_320, link, side, side,
                                              {COMPRESSION_ZSTD, 8, 3, 16}, thumbnail);
}

// The tags the fixtures write into the photographs' EXIF.
const std::pair<const char*, const char*> artist = {"Artist", "Studio North"}, exposure = {"ExposureTime", "1/100"};

INSTANTIATE_TEST_SUITE_P(
    kinds, embedded_pictures,
    ::testing::Values(
        // JPEG: the EXIF thumbnail, whole, damaged, or claiming 30000 × 30000.
        photograph_kind{"jpeg_exif_thumbnail", "thumbnail.jpg",
                        [] { return fixtures::jpeg_with_exif_thumbnail(jpeg_of_quarters(), whole_thumbnail(), "Studio North"); },
                        answer::ok, artist},
        photograph_kind{"jpeg_exif_thumbnail_cut_short", "thumbnail cut.jpg",
                        [] {
                            return fixtures::jpeg_with_exif_thumbnail(jpeg_of_quarters(), cut_at(whole_thumbnail(), 0.5),
                                                                      "Studio North");
                        },
                        answer::ok, artist},
        photograph_kind{"jpeg_exif_thumbnail_claiming_gigabytes", "thumbnail claiming.jpg",
                        [] { return fixtures::jpeg_with_exif_thumbnail(jpeg_of_quarters(), claiming_thumbnail(), "Studio North"); },
                        answer::ok, artist},
        // JPEG: an EXIF block whose first directory claims 65535 entries: FreeImage read the link to
        // the thumbnail from where they would end, far past the block (out of its memory).
        photograph_kind{"jpeg_exif_directory_claiming_more_than_it_holds", "exif directory.jpg",
                        [] {
                            return fixtures::with_first_exif_directory_claiming(
                                fixtures::jpeg_with_exif_thumbnail(jpeg_of_quarters(), whole_thumbnail(), "Studio North"),
                                0xFFFF);
                        }},
        // JPEG: an EXIF block whose first directory lies within its header, so that its link to
        // the thumbnail does too: laid over with zeros, the link moved that directory to the block's
        // first byte, and FreeImage read the link past the block (the load road's fuzzing found it).
        // JPEG: that block behind a marker libjpeg does not know, whose next bytes, read as a length,
        // leap over the block: FreeImage lets libjpeg go on right after the marker, to the block. The
        // marker is damage libjpeg warns of: named as read only in part.
        photograph_kind{"jpeg_exif_directory_claiming_more_behind_an_unknown_marker", "unknown marker.jpg",
                        [] {
                            return fixtures::with_first_exif_directory_claiming(
                                fixtures::with_unknown_marker_over_first_segment(fixtures::jpeg_with_exif_thumbnail(
                                    jpeg_of_quarters(), whole_thumbnail(), "Studio North")),
                                0xFFFF);
                        },
                        answer::in_part},
        photograph_kind{"jpeg_exif_directory_within_its_header", "exif header.jpg",
                        [] {
                            return fixtures::with_first_exif_directory_in_its_header(
                                fixtures::jpeg_with_exif_thumbnail(jpeg_of_quarters(), whole_thumbnail(), "Studio North"));
                        }},
        photograph_kind{"jpeg_jfxx_thumbnail_claiming_gigabytes", "jfxx.jpg",
                        [] { return fixtures::jpeg_with_jfxx_thumbnail(jpeg_of_quarters(), claiming_thumbnail()); }},
        // JPEG: its end-of-image marker missing, or its image data cut short.
        photograph_kind{"jpeg_without_end_of_image", "no end.jpg", [] { return without_end_of_image(jpeg_of_quarters()); }},
        photograph_kind{"jpeg_cut_short", "cut.jpg", [] { return cut_at(jpeg_of_quarters(), 0.8); }, answer::in_part},
        // Its end-of-image marker replaced by zeros, as a file written into space filled with
        // zeros beforehand ends: the whole picture is there. Cut short and so filled, it is not.
        photograph_kind{"jpeg_end_of_image_replaced_by_zeros", "zeros.jpg",
                        [] {
                            fixtures::bytes jpeg = without_end_of_image(jpeg_of_quarters());
                            jpeg.resize(jpeg.size() + 100, 0);
                            return jpeg;
                        }},
        photograph_kind{"jpeg_cut_short_and_filled_with_zeros", "cut zeros.jpg",
                        [] {
                            fixtures::bytes jpeg = jpeg_of_quarters();
                            const std::size_t size = jpeg.size();
                            jpeg.resize(size * 8 / 10);
                            jpeg.resize(size, 0);
                            return jpeg;
                        },
                        answer::in_part},
        // TIFF: a second picture of 20000 × 20000 behind an EXIF directory, or as a SubIFD; a
        // Photoshop thumbnail claiming 30000 × 30000; an EXIF directory alone; two pages.
        photograph_kind{"tiff_exif_and_second_page_of_gigabytes", "second page.tif",
                        [] { return tiff_with(second_picture_link::exif_and_page); }},
        photograph_kind{"tiff_sub_directory_of_gigabytes", "sub directory.tif",
                        [] { return tiff_with(second_picture_link::sub_directory); }},
        photograph_kind{"tiff_photoshop_thumbnail_claiming_gigabytes", "photoshop.tif",
                        [] { return tiff_with(second_picture_link::photoshop_thumbnail, 0, claiming_thumbnail()); }},
        photograph_kind{"tiff_exif_directory", "exif.tif", [] { return tiff_with(second_picture_link::exif_and_page, 0); },
                        answer::ok, exposure},
        photograph_kind{"tiff_two_pages", "pages.tif", [] { return tiff_with(second_picture_link::page, 64); }},
        photograph_kind{"tiff_exif_and_small_second_page", "small second page.tif",
                        [] { return tiff_with(second_picture_link::exif_and_page, 64); }, answer::ok, exposure},
        // PSD: its thumbnail resource, and the thumbnail of its EXIF resource, claiming 30000 × 30000.
        photograph_kind{"psd_thumbnails_claiming_gigabytes", "thumbnails.psd",
                        [] { return fixtures::psd_with_thumbnails(320, 240, quarters_of_320, claiming_thumbnail(), claiming_thumbnail()); }},
        photograph_kind{"psd_thumbnail", "thumbnail.psd",
                        [] { return fixtures::psd_with_thumbnails(320, 240, quarters_of_320, whole_thumbnail()); }},
        // WebP: the thumbnail of its EXIF chunk, claiming 30000 × 30000.
        photograph_kind{"webp_exif_thumbnail_claiming_gigabytes", "exif.webp",
                        [] { return fixtures::webp_with_exif_thumbnail(webp_of_quarters(), 320, 240, claiming_thumbnail()); }},
        // JNG: the EXIF thumbnail of its JPEG stream, claiming 30000 × 30000.
        photograph_kind{"jng_exif_thumbnail_claiming_gigabytes", "exif.jng",
                        [] {
                            return fixtures::jng_with_exif_thumbnail(written_by_freeimage(FIF_JNG, 0), claiming_thumbnail(),
                                                                     "Studio North");
                        }},
        // OpenEXR: a preview of 160 × 120, which OpenEXR decodes with the header.
        photograph_kind{"exr_preview", "preview.exr",
                        [] { return fixtures::exr_with_preview(fixtures::exr_of(320, 240, quarters_of_320), 160, 120, true); }}),
    [](const ::testing::TestParamInfo<photograph_kind>& info) { return info.param.name; });

// A camera file's preview: the program shows none (it decodes the sensor's picture), and LibRaw
// hands on no preview whose bytes are a TIFF. A DNG whose preview directory holds a whole CMYK TIFF
// in tiles of 16 (a kind FreeImage's TIFF reader showed with its cyan and yellow swapped), labelled
// as a JPEG or as stored inks, is exported as the first photograph (its size from its header) as
// the same DNG without it is, pixel for pixel, and FreeImage's TIFF reader is handed nothing.
TEST(camera_file_previews, a_preview_holding_a_tiff_changes_nothing_exported) {
    app_test::program_home home;
    std::unique_ptr<app_test::rotavue_process> program;
    app_test::remote_test_client controller;
    const QString photos = home.path("photos"), notes = home.path("freeimage reads.txt");
    ASSERT_TRUE(QDir().mkpath(photos));
    const auto sensor = [](int x, int y) {
        const rgba& c = quarter_colours[(y < 48 ? 0 : 2) + (x < 64 ? 0 : 1)];
        return std::array<float, 3>{c.red / 255.0f, c.green / 255.0f, c.blue / 255.0f};
    };
    const fixtures::bytes preview = fixtures::tiff_in_contiguous_tiles(
        {PHOTOMETRIC_SEPARATED, 8, 4}, 40, 30, [](int x, int, int sample, int) { return unsigned(40 * sample + x); });
    const struct {
        const char* file;
        std::optional<std::uint16_t> label;
    } files[] = {{"plain.dng", std::nullopt}, {"labelled jpeg.dng", COMPRESSION_JPEG}, {"labelled stored.dng", COMPRESSION_NONE}};
    for (const auto& f : files) {
        fixtures::write_dng(photos + "/" + f.file, 128, 96, sensor);
        if (f.label)
            fixtures::append_dng_preview(photos + "/" + f.file, 40, 30, preview, *f.label);
    }
    home.store_output_boxes(300, 500, true);
    program = std::make_unique<app_test::rotavue_process>(home, QStringList{"--enable-remote"}, QStringList{},
                                                          app_test::noting_freeimage_tiff_reads(notes));
    ASSERT_TRUE(controller.connect_to(home.socket(), app_test::program_timeout_ms)) << program->output();
    for (std::size_t i = 0; i < std::size(files); ++i) {
        const QVariantMap answer = app_test::answer_to_export(home, *program, controller, {photos + "/" + files[i].file},
                                                              QStringLiteral("first%1").arg(i));
        EXPECT_EQ(answer.value("Result").toString(), "ok") << files[i].file << ": " << answer.value("Message").toString().toStdString();
    }
    for (const char* picture : {"0_0.jpg", "full_0_0.jpg"}) {
        const QImage plain(home.path(QStringLiteral("www/first0/") + picture));
        ASSERT_FALSE(plain.isNull()) << picture;
        for (std::size_t i = 1; i < std::size(files); ++i) {
            const QImage exported(home.path(QStringLiteral("www/first%1/").arg(i) + picture));
            EXPECT_TRUE(!exported.isNull() && exported == plain) << files[i].file << ": " << picture << " differs";
        }
    }
    EXPECT_TRUE(program->running()) << program->output();
    EXPECT_TRUE(app_test::notes_of(notes).isEmpty())
        << "FreeImage's TIFF reader was handed files:\n" << app_test::notes_of(notes).toStdString();
}

}  // namespace
