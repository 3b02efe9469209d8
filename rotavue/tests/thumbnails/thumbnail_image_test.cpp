// make_thumbnail and load_preview: every kind of file the image library reads becomes a picture
// of the right size and colour; files it can't read give the no-preview picture and no preview.
#include "fixtures.h"
#include "thumbnails/thumbnail_image.h"

#include <qv/image/exiftool.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The source is 4:3. Fitted into the box, its thumbnail is 106 × 80, the width rounded down from
// 80 × 64 / 48 = 106.67.
constexpr int source_width = 64;
constexpr int source_height = 48;

// Which channel a picture of the file shows strongest, and which weakest.
enum class hue { red, grey };

// One kind of input file: the name it is saved under in the suite's scratch folder, the writer
// that makes it, and the hue that a correct picture of it shows.
struct input_kind {
    const char* name;
    std::function<void(const QString&)> write;
    hue colour;
};

// Fills every pixel of a bitmap of the given FreeImage type with one value and saves it. Each scan
// line is reinterpreted as an array of Pixel, so Pixel must match the pixel layout of `type`.
template <typename Pixel>
void write_typed(const QString& path, FREE_IMAGE_TYPE type, FREE_IMAGE_FORMAT fif, Pixel value) {
    qv::freeimage_bitmap dib(FreeImage_AllocateT(type, source_width, source_height));
    for (int y = 0; y < source_height; ++y) {
        auto* line = reinterpret_cast<Pixel*>(FreeImage_GetScanLine(dib.get(), y));
        std::fill(line, line + source_width, value);
    }
    fixtures::save(dib.get(), fif, path);
}

// Makes an 8-bit paletted picture in which every pixel is index 200. The palette is a grey ramp
// with entry 200 replaced by `colour`, so the picture shows that colour. FreeImage's RGBQUAD lists
// blue, green, red, so {30, 40, 210} is a red.
void write_palette(const QString& path, FREE_IMAGE_FORMAT fif, RGBQUAD colour) {
    qv::freeimage_bitmap dib(FreeImage_Allocate(source_width, source_height, 8));
    for (int i = 0; i < 256; ++i)
        FreeImage_GetPalette(dib.get())[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    FreeImage_GetPalette(dib.get())[200] = colour;
    for (int y = 0; y < source_height; ++y)
        std::fill_n(FreeImage_GetScanLine(dib.get(), y), source_width, BYTE(200));
    fixtures::save(dib.get(), fif, path);
}

// Built once and shared by the suite's setup, which writes each file, and by the tests, which read
// the files back under the same names.
const std::vector<input_kind>& input_kinds() {
    static const std::vector<input_kind> kinds = {
        {"rgb.jpg",
         [](const QString& p) {
             qv::freeimage_bitmap dib = fixtures::rgb24(source_width, source_height, [](int, int) { return 0xC83C28u; });
             fixtures::save(dib.get(), FIF_JPEG, p, 95);
         },
         hue::red},
        {"deep.png", [](const QString& p) { write_typed(p, FIT_RGB16, FIF_PNG, FIRGB16{52000, 15000, 10000}); },
         hue::red},
        {"deep_alpha.tif",
         [](const QString& p) { write_typed(p, FIT_RGBA16, FIF_TIFF, FIRGBA16{52000, 15000, 10000, 65535}); },
         hue::red},
        {"float.tif", [](const QString& p) { write_typed(p, FIT_RGBF, FIF_TIFF, FIRGBF{0.8f, 0.2f, 0.1f}); },
         hue::red},
        {"grey16.png", [](const QString& p) { write_typed(p, FIT_UINT16, FIF_PNG, WORD(30000)); }, hue::grey},
        {"grey.png", [](const QString& p) { write_palette(p, FIF_PNG, RGBQUAD{200, 200, 200, 0}); }, hue::grey},
        {"palette.bmp", [](const QString& p) { write_palette(p, FIF_BMP, RGBQUAD{30, 40, 210, 0}); }, hue::red},
        {"cmyk.jpg",
         [](const QString& p) {
             fixtures::write_cmyk_jpeg(p, source_width, source_height,
                                       [](int, int) { return std::array<std::uint8_t, 4>{0, 200, 220, 0}; }, {});
         },
         hue::red},
        {"shot.dng",
         [](const QString& p) {
             fixtures::write_dng(p, source_width, source_height,
                                 [](int, int) { return std::array<float, 3>{0.6f, 0.2f, 0.1f}; });
         },
         hue::red},
    };
    return kinds;
}

// Judges the centre pixel only, which must be opaque. Red means red beats both green and blue by
// more than 40. Grey means the three channels lie within 3 of each other and green is above 40, so
// black does not pass.
void expect_hue(const QImage& picture, hue colour, const std::string& what) {
    const QRgb p = picture.pixel(picture.width() / 2, picture.height() / 2);
    EXPECT_EQ(qAlpha(p), 255) << what;
    if (colour == hue::red) {
        EXPECT_GT(qRed(p), qGreen(p) + 40) << what;
        EXPECT_GT(qRed(p), qBlue(p) + 40) << what;
    } else {
        EXPECT_NEAR(qRed(p), qGreen(p), 3) << what;
        EXPECT_NEAR(qGreen(p), qBlue(p), 3) << what;
        EXPECT_GT(qGreen(p), 40) << what;
    }
}

// The files are written once in SetUpTestSuite and shared by every test of this fixture. The
// scratch folder is deleted in TearDownTestSuite.
class ThumbnailImage : public testing::Test {
protected:
    static void SetUpTestSuite() {
        files = new fixtures::scratch;
        for (const input_kind& kind : input_kinds())
            kind.write(files->path(kind.name));
    }
    static void TearDownTestSuite() {
        delete files;
        files = nullptr;
    }
    static fixtures::scratch* files;
};
fixtures::scratch* ThumbnailImage::files = nullptr;

// Standard output is captured only to keep the library's messages out of the log. Each kind must
// load into a 106 × 80 ARGB32 thumbnail of its own hue.
TEST_F(ThumbnailImage, EveryKindOfFileGivesAFittedThumbnail) {
    testing::internal::CaptureStdout();
    for (const input_kind& kind : input_kinds()) {
        const thumbnail made = make_thumbnail(files->path(kind.name));
        EXPECT_TRUE(made.loaded) << kind.name;
        // 64 × 48 (camera RAW decodes at half size, of the same shape) fills the box's height.
        EXPECT_EQ(made.image.size(), QSize(106, 80)) << kind.name;
        EXPECT_EQ(made.image.format(), QImage::Format_ARGB32) << kind.name;
        expect_hue(made.image, kind.colour, kind.name);
    }
    testing::internal::GetCapturedStdout();
}

// A preview keeps the source's 64 × 48 size. The hue is read only from a preview that exists,
// since a null one already fails the size check.
TEST_F(ThumbnailImage, EveryKindOfFileGivesAWholePreview) {
    testing::internal::CaptureStdout();
    for (const input_kind& kind : input_kinds()) {
        const QImage preview = load_preview(files->path(kind.name));
        EXPECT_EQ(preview.size(), QSize(source_width, source_height)) << kind.name;
        EXPECT_EQ(preview.format(), QImage::Format_ARGB32) << kind.name;
        if (!preview.isNull())
            expect_hue(preview, kind.colour, kind.name);
    }
    testing::internal::GetCapturedStdout();
}

TEST(ThumbnailSize, LargePhotographsDecodeSmallerAndStillFitTheBox) {
    fixtures::scratch files;
    struct size_case {
        int width, height;
        QSize thumbnail;
    };
    for (const size_case& c : {size_case{400, 300, {106, 80}}, size_case{600, 200, {112, 37}},
                               size_case{300, 400, {60, 80}}, size_case{30, 20, {112, 74}},
                               // Slivers keep one pixel across instead of giving no picture.
                               size_case{2000, 10, {112, 1}}, size_case{10, 2000, {1, 80}}}) {
        const QString path = files.path(QString("%1x%2.jpg").arg(c.width).arg(c.height));
        qv::freeimage_bitmap dib = fixtures::rgb24(c.width, c.height, [](int x, int) { return x % 2 ? 0xFFFFFFu : 0u; });
        fixtures::save(dib.get(), FIF_JPEG, path, 90);
        testing::internal::CaptureStdout();
        const thumbnail made = make_thumbnail(path);
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(made.loaded) << c.width << " x " << c.height;
        EXPECT_EQ(made.image.size(), c.thumbnail) << c.width << " x " << c.height;
        EXPECT_EQ(thumbnail_size(QSize(c.width, c.height)), c.thumbnail) << c.width << " x " << c.height;
    }
}

// Four files that do not load: text under a JPEG name, an empty file, 3000 equal bytes under a
// camera RAW name, and a path with no file. Each must give loaded false, exactly the no-preview
// picture, and a "Can't load" message on standard error, and load_preview must give a null image.
TEST(ThumbnailImageFailure, FilesThatDontLoadGiveTheNoPreviewPictureAndNoPreview) {
    fixtures::scratch files;
    fixtures::write_file(files.path("notes.jpg"), std::string("no photograph in here"));
    fixtures::write_file(files.path("empty.png"), std::string());
    fixtures::write_file(files.path("broken.nef"), fixtures::bytes(3000, 0x42));
    const QImage no_preview = no_preview_image();
    ASSERT_EQ(no_preview.size(), QSize(thumbnail_width, thumbnail_height));
    for (const char* name : {"notes.jpg", "empty.png", "broken.nef", "missing.jpg"}) {
        testing::internal::CaptureStderr();
        const thumbnail made = make_thumbnail(files.path(name));
        const std::string thumbnail_errors = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(made.loaded) << name;
        EXPECT_EQ(made.image, no_preview) << name;
        EXPECT_NE(thumbnail_errors.find("Can't load"), std::string::npos) << name << ": " << thumbnail_errors;

        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        EXPECT_TRUE(load_preview(files.path(name)).isNull()) << name;
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
    }
}

// A 40 × 20 picture, red on the left and blue on the right, gets orientation 6 written into its
// metadata. The preview turns to 20 × 40. The thumbnail fits that 20 × 40 to the box's height of
// 80 and becomes 40 × 80. Both have red on top.
TEST(PreviewOrientation, ThePreviewAndTheThumbnailTurnAsTheTagSays) {
    fixtures::scratch files;
    const QString path = files.path("turned.jpg");
    // Red on the left half, blue on the right.
    qv::freeimage_bitmap dib = fixtures::rgb24(40, 20, [](int x, int) { return x < 20 ? 0xFF0000u : 0x0000FFu; });
    fixtures::save(dib.get(), FIF_JPEG, path, 95);
    // The # after the tag name makes exiftool write the number 6 as given, without converting it
    // from a printed name.
    ASSERT_TRUE(qv::exiftool::instance()->execute_raw_command(path, "-Orientation#=6"));

    testing::internal::CaptureStdout();
    const QImage preview = load_preview(path);
    const thumbnail made = make_thumbnail(path);
    testing::internal::GetCapturedStdout();
    // Orientation 6: the camera was turned clockwise, so the picture turns clockwise to stand:
    // the left half (red) comes on top.
    ASSERT_EQ(preview.size(), QSize(20, 40));
    EXPECT_GT(qRed(preview.pixel(10, 5)), 200);
    EXPECT_GT(qBlue(preview.pixel(10, 35)), 200);
    // The thumbnail reads no metadata, but the orientation stored in the file turns it the same way.
    ASSERT_EQ(made.image.size(), QSize(40, 80));
    EXPECT_GT(qRed(made.image.pixel(20, 10)), 200);
    EXPECT_GT(qBlue(made.image.pixel(20, 70)), 200);
}

}  // namespace
