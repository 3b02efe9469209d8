// The unified image: flags from the file name, the direct road, copies, and qv::exception.
#include "fixtures.h"

#include <qv/image/exception.h>
#include <qv/image/freeimage_file_extensions.h>
#include <qv/image/image_unified.h>

#include <gtest/gtest.h>

namespace {

using freeimage_image = qv::image_unified<qv::image_freeimage>;
using qimage_image = qv::image_unified<qv::image_crossbreed>;
using grey_image = qv::image_unified<qv::image_simple<1, unsigned char>>;

// Only the last suffix counts and case is ignored: "a.jpeg.png" sets no flag, "x.raw.jpg" is a
// JPEG, and NEF and hdr both count as raw. The files are never written, so each load fails and the
// picture tests false, yet the flags are set.
TEST(ImageUnified, FileKindFlagsComeFromTheSuffix) {
    struct {
        const char* name;
        bool jpeg, tiff, raw;
    } const cases[] = {
        {"Photo.JPG", true, false, false}, {"photo.jpeg", true, false, false}, {"scan.TIFF", false, true, false},
        {"scan.Tif", false, true, false},  {"a.jpeg.png", false, false, false}, {"noextension", false, false, false},
        {"camera.NEF", false, false, true}, {"render.hdr", false, false, true}, {"x.raw.jpg", true, false, false},
    };
    fixtures::scratch files;
    for (const auto& c : cases) {
        // What the failing load writes to standard error is captured and dropped.
        testing::internal::CaptureStderr();
        const freeimage_image image(files.path(c.name), false, false, false);  // the files don't exist
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(image.is_jpeg, c.jpeg) << c.name;
        EXPECT_EQ(image.is_tiff, c.tiff) << c.name;
        EXPECT_EQ(image.is_raw, c.raw) << c.name;
        EXPECT_FALSE(image) << c.name;
    }
}

TEST(ImageUnified, RawPatternsAreTheFortyTwoCameraSuffixes) {
    const QStringList& patterns = qv::freeimage_file_extensions::filter_raw();
    EXPECT_EQ(patterns.size(), 42);
    // The same list object comes back on each call, as the matching addresses show.
    EXPECT_EQ(&patterns, &qv::freeimage_file_extensions::filter_raw());
    for (const QString& pattern : patterns)
        EXPECT_TRUE(pattern.startsWith("*.") && pattern == pattern.toLower()) << pattern.toStdString();
}

TEST(ImageUnified, DirectRoadAndResourcesLeaveMetadataAndFlagsAlone) {
    fixtures::scratch files;
    qv::freeimage_bitmap dib = fixtures::rgb24(2, 1, [](int, int) { return 0xFFFFFFu; });
    fixtures::save(dib.get(), FIF_TIFF, files.path("shot.tif"));

    freeimage_image image;
    image.metadata["ColorSpace"] = "sRGB";
    testing::internal::CaptureStdout();
    EXPECT_TRUE(image.load(files.path("shot.tif"), true, false, true));
    // The current map reaches the reader's EXIF colour-space fallback.
    EXPECT_NE(testing::internal::GetCapturedStdout().find("sRGB profile detected"), std::string::npos);
    // This load sets no kind flag despite the .tif name, and the one entry put into the metadata
    // beforehand is still the only one.
    EXPECT_FALSE(image.is_tiff);
    EXPECT_EQ(image.metadata.size(), 1u);

    qimage_image placeholder;
    placeholder.is_raw = true;
    // A Qt resource path loads like a file, and the is_raw flag set beforehand is kept.
    EXPECT_TRUE(placeholder.load(":/images/no_preview.png", false, false, false));
    EXPECT_TRUE(placeholder.is_raw);
    EXPECT_EQ(placeholder.width(), 112);

    grey_image missing;
    EXPECT_FALSE(missing.load(files.path("missing.png"), true, false, false));
}

TEST(ImageUnified, SizeConstructorFillsOpaqueBlack) {
    const freeimage_image black(2, 2, true);
    // Bytes 4 to 7 of row 1 are the second pixel: three zero colour bytes and an alpha of 255;
    // with the flag clear that pixel reads back as 0.
    const unsigned char* bytes = black.data_row(1);
    EXPECT_EQ(bytes[4], 0);
    EXPECT_EQ(bytes[5], 0);
    EXPECT_EQ(bytes[6], 0);
    EXPECT_EQ(bytes[7], 255);
    EXPECT_EQ(freeimage_image(2, 2, false).get(1, 1), 0u);
    EXPECT_EQ(grey_image(3, 2, false).pixel_count(), 6);
}

TEST(ImageUnified, CopiesHaveTheirOwnMetadata) {
    freeimage_image source(1, 1, true);
    source.metadata = {{"Make", "Rotavue"}, {"Model", "Test"}};
    source.is_jpeg = true;
    // Metadata and kind flags are copied, and clearing the copy's map leaves the source's two
    // entries; the grey case checks the same through assignment.
    freeimage_image copy(source);
    EXPECT_EQ(copy.metadata, source.metadata);
    EXPECT_TRUE(copy.is_jpeg);
    copy.metadata.clear();
    EXPECT_EQ(source.metadata.size(), 2u);

    grey_image plain(2, 2, false);
    plain.metadata["a"] = "b";
    grey_image assigned;
    assigned = plain;
    EXPECT_EQ(assigned.metadata.at("a"), "b");
    EXPECT_EQ(assigned.pixel_count(), 4);
}

TEST(ImageUnified, LoadedPhotographsArePlainBgra) {
    fixtures::scratch files;
    qv::freeimage_bitmap dib = fixtures::rgb24(3, 3, [](int, int) { return 0x00A0FFu; });
    fixtures::save(dib.get(), FIF_PNG, files.path("photo.png"));
    testing::internal::CaptureStdout();
    const freeimage_image image(files.path("photo.png"), false, false, false);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(image);
    // The file stores 0x00A0FF in each pixel; get gives it back with 0xFF in the top byte, the
    // opaque alpha of the 32-bit layout.
    EXPECT_EQ(image.get(2, 2), 0xFF00A0FFu);
}

// Throwing qv::exception ends the process with exit code 255 and its message on standard error,
// where EXPECT_EXIT matches it.
TEST(ExceptionDeathTest, ReportsTheMessageAndEndsTheProcess) {
    EXPECT_EXIT(throw qv::exception("blur_box: unsupported pixel size"), testing::ExitedWithCode(255),
                "blur_box: unsupported pixel size");
}

}  // namespace
