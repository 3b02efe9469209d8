// The FreeImage storage: construction, accessors, copies, depth conversions, profiles and saving.
#include "fixtures.h"

#include <qv/image/freeimage_setup.h>
#include <qv/image/image_freeimage.h>
#include <qv/image/monitor_profile_helper.h>

#include <gtest/gtest.h>

#include <QFileInfo>

namespace {

using qv::image_freeimage;

TEST(ImageFreeimage, EmptyStorageReportsNothing) {
    // A default-built storage tests false, reports zero sizes, and gives null for its data and its
    // ICC profile record.
    const image_freeimage empty;
    EXPECT_FALSE(empty);
    EXPECT_EQ(empty.width(), 0);
    EXPECT_EQ(empty.height(), 0);
    EXPECT_EQ(empty.bytes_per_pixel(), 0);
    EXPECT_EQ(empty.data_ptr(), nullptr);
    EXPECT_EQ(empty.get_icc_profile(), nullptr);
}

TEST(ImageFreeimage, SizeConstructorsFillEveryPixelDespiteRowPadding) {
    // Five one-byte pixels need 5 bytes, but each row is padded to 8. A fill that ignored the
    // padding would shift later rows, so every real pixel of each row is checked.
    const image_freeimage grey(5, 3, qv::pixel_w(7));
    ASSERT_EQ(grey.bytes_per_pixel(), 1);
    EXPECT_EQ(grey.bytes_per_line(), 8);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(grey.data_row(y)[x], 7) << x << "," << y;

    const image_freeimage green(4, 2, qv::pixel_argb(0xFF00FF00));
    ASSERT_EQ(green.bytes_per_pixel(), 4);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(green.get(x, y), 0xFF00FF00u);

    // size() counts bytes: 3 rows of 3 four-byte pixels make 36, at 12 bytes per row with no
    // padding.
    const image_freeimage zero(3, 3, false);
    EXPECT_EQ(zero.get(2, 2), 0u);
    EXPECT_EQ(zero.size(), 36);
}

TEST(ImageFreeimage, GetClampsBothCoordinates) {
    // Pixel (x, y) holds 10y + x, so each expected value names the pixel read after clamping. For
    // example, (-5, 1) reads (0, 1) = 10 and (7, 7) reads (2, 1) = 12.
    image_freeimage image(3, 2, qv::pixel_argb(0));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            image.get(x, y) = qv::pixel_argb(10 * y + x);
    struct {
        int x, y;
        qv::pixel_argb expected;
    } const cases[] = {{-1, 0, 0}, {3, 0, 2}, {-5, 1, 10}, {99, 1, 12}, {1, -1, 1}, {1, 2, 11}, {7, 7, 12}};
    for (const auto& c : cases)
        EXPECT_EQ(image.get(c.x, c.y), c.expected) << c.x << "," << c.y;
}

TEST(ImageFreeimageDeathTest, GetOnGreyPixelsIsABrokenInvariant) {
    const image_freeimage grey(2, 2, qv::pixel_w(1));
    // get assumes four bytes per pixel. On a one-byte image its assertion ends the process and
    // prints bpp_ == 4.
    EXPECT_EXIT(grey.get(0, 0), testing::ExitedWithCode(255), "bpp_ == 4");
}

TEST(ImageFreeimage, CopyOwnsItsProfileAndTransforms) {
    // The source lives on the heap so it can be deleted while copy lives. The checks after the
    // delete show that the copy's profile and transforms are its own.
    auto* source = new image_freeimage(2, 2, qv::pixel_argb(0xFF102030));
    const qv::lcms_profile adobe = qv::open_profile(fixtures::adobe_rgb_profile_bytes().data(),
                                                    fixtures::adobe_rgb_profile_bytes().size());
    source->set_icc_profile(adobe.get());
    const image_freeimage copy(*source);
    EXPECT_NE(copy.get_profile(), source->get_profile());
    EXPECT_NE(copy.get_icc_profile_transform(), source->get_icc_profile_transform());
    delete source;

    ASSERT_NE(copy.get_icc_profile_transform(), nullptr);
    ASSERT_NE(copy.get_icc_profile_transform_reverse(), nullptr);
    EXPECT_EQ(copy.get(1, 1), 0xFF102030u);
    // These bytes are in BGRA order, the in-memory layout of the pixel 0xFF102030 on a
    // little-endian machine. The transform converts them in place.
    std::uint8_t pixel[4] = {0x30, 0x20, 0x10, 0xFF};
    cmsDoTransform(copy.get_icc_profile_transform(), pixel, pixel, 1);  // usable after the source is gone
    EXPECT_EQ(qv::monitor_profile_helper::get_profile_description(copy.get_profile()).toStdString(),
              qv::monitor_profile_helper::get_profile_description(adobe.get()).toStdString());
}

TEST(ImageFreeimage, AssignmentFromAnImageWithoutProfileDropsTheOldTransforms) {
    image_freeimage target(2, 2, false);
    target.set_icc_profile(qv::make_srgb_profile().get());
    ASSERT_NE(target.get_icc_profile_transform(), nullptr);
    // Assigning an image without a profile must clear both the old sRGB profile and its
    // transforms.
    target = image_freeimage(3, 1, false);
    EXPECT_EQ(target.width(), 3);
    EXPECT_EQ(target.get_profile(), nullptr);
    EXPECT_EQ(target.get_icc_profile_transform(), nullptr);
}

TEST(ImageFreeimage, SetIccProfileAttachesBytesAndNullRemovesThem) {
    image_freeimage image(2, 2, false);
    const fixtures::bytes adobe = fixtures::adobe_rgb_profile_bytes();
    const qv::lcms_profile profile = qv::open_profile(adobe.data(), adobe.size());
    image.set_icc_profile(profile.get());
    ASSERT_NE(image.get_icc_profile()->size, 0);
    EXPECT_NE(image.get_icc_profile_transform(), nullptr);
    EXPECT_NE(image.get_icc_profile_transform_reverse(), nullptr);
    // The Adobe RGB bytes carry a D50 illuminant, so profile_is_d50 holds once they are attached.
    EXPECT_TRUE(image.profile_is_d50());

    // A record of the image's own bytes is safe to hand back.
    image.set_icc_profile(image.get_icc_profile());
    EXPECT_NE(image.get_profile(), nullptr);

    // The cast picks the overload taking a profile handle, since a bare nullptr would match the
    // FIICCPROFILE one too. Null clears the handle and leaves a record of size 0.
    image.set_icc_profile(static_cast<cmsHPROFILE>(nullptr));
    EXPECT_EQ(image.get_icc_profile()->size, 0);
    EXPECT_EQ(image.get_profile(), nullptr);
    EXPECT_FALSE(image.profile_is_d50());
}

TEST(ImageFreeimage, CreateTransformReportsMissingProfiles) {
    image_freeimage image(1, 1, false);
    const qv::lcms_profile srgb = qv::make_srgb_profile();
    testing::internal::CaptureStderr();
    // A missing profile on either side prints its own message to stderr and leaves both transforms
    // null.
    image.create_transform(srgb.get(), nullptr, 0);
    image.create_transform(nullptr, srgb.get(), 0);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("create_transform to_profile is nullptr. Can't create transform!\n"), std::string::npos);
    EXPECT_NE(errors.find("create_transform from_profile is nullptr. Can't create transform!\n"), std::string::npos);
    EXPECT_EQ(image.get_icc_profile_transform(), nullptr);
    EXPECT_EQ(image.get_icc_profile_transform_reverse(), nullptr);
}

TEST(ImageFreeimage, DepthConversionsKeepTheProfileAndRebuildTransformsForTheNewLayout) {
    image_freeimage image(2, 1, qv::pixel_argb(0xFF804020));
    image.set_icc_profile(qv::make_srgb_profile().get());
    // The byte count is kept to show that each depth change carries the same profile bytes.
    const long profile_size = image.get_icc_profile()->size;

    // After each depth change the forward transform's input format follows the layout: 8 bytes
    // take TYPE_RGBA_16, 4 take TYPE_BGRA_8 and 3 take TYPE_BGR_8.
    image.convert_to_64_bits();
    ASSERT_EQ(image.bytes_per_pixel(), 8);
    EXPECT_EQ(image.get_icc_profile()->size, profile_size);
    EXPECT_EQ(cmsGetTransformInputFormat(image.get_icc_profile_transform()), cmsUInt32Number(TYPE_RGBA_16));

    image.convert_to_32_bits();
    ASSERT_EQ(image.bytes_per_pixel(), 4);
    // The trip from 8 to 16 and back to 8 bits per channel returns 0xFF804020 unchanged.
    EXPECT_EQ(image.get(0, 0), 0xFF804020u);
    EXPECT_EQ(image.get_icc_profile()->size, profile_size);
    EXPECT_EQ(cmsGetTransformInputFormat(image.get_icc_profile_transform()), cmsUInt32Number(TYPE_BGRA_8));

    image.set_bytes_per_pixel(3);
    ASSERT_EQ(image.bytes_per_pixel(), 3);
    EXPECT_EQ(image.get_icc_profile()->size, profile_size);
    EXPECT_EQ(cmsGetTransformInputFormat(image.get_icc_profile_transform()), cmsUInt32Number(TYPE_BGR_8));

    image.set_bytes_per_pixel(5);  // no such layout: nothing happens
    EXPECT_EQ(image.bytes_per_pixel(), 3);
}

TEST(ImageFreeimage, ConvertTo8BitsAveragesTheColourChannels) {
    // Channels 0x03, 0x06 and 0x09 average to 6, and the 0x80 alpha takes no part.
    image_freeimage image(2, 1, qv::pixel_argb(0x80030609));  // alpha is ignored
    image.convert_to_8_bits();
    ASSERT_EQ(image.bytes_per_pixel(), 1);
    EXPECT_EQ(image.data_row(0)[0], 6);

    image_freeimage deep(1, 1, qv::pixel_argb(0xFFFFFFFF));
    deep.convert_to_64_bits();
    // White widened to 16 bits sums to 196605 over three channels. Divided by 768 that is 255.99,
    // which truncates to 255 and so stays within a byte.
    deep.convert_to_8_bits();
    EXPECT_EQ(deep.data_row(0)[0], 255);  // 3 × 65535 / 768
}

TEST(ImageFreeimage, SaveFlagsFollowFormatAndQuality) {
    struct {
        FREE_IMAGE_FORMAT fif;
        int quality;
        int flags;
    } const cases[] = {
        {FIF_JPEG, 85, 85 + 0x10000}, {FIF_JPEG, -1, 100 + 0x10000}, {FIF_JPEG, 150, 100 + 0x10000},
        {FIF_JPEG, -7, 0x10000},      {FIF_PNG, 85, 8},                {FIF_PNG, 5, 0x100},
        {FIF_PNG, -1, 1},             {FIF_PNG, -2, 0x100},            {FIF_PNG, 100, 9},
        {FIF_TIFF, 10, 0x4000},       {FIF_BMP, 85, 0},
    };
    // For JPEG the flags are the quality plus 0x10000: -1 and 150 give 100, and -7 gives no
    // quality. PNG maps 85 to 8, 100 to 9, -1 to 1, and both 5 and -2 to 0x100. TIFF at 10 gives
    // 0x4000 and BMP gives nothing.
    for (const auto& c : cases)
        EXPECT_EQ(qv::freeimage_save_flags(c.fif, c.quality), c.flags) << c.fif << " q" << c.quality;
}

TEST(ImageFreeimage, SavingAJpegWritesA24BitCopyWithTheProfileAndLeavesTheImageAlone) {
    fixtures::scratch files;
    image_freeimage image(2, 2, qv::pixel_argb(0xFF000000));
    image.get(0, 0) = 0xFFFF0000;  // top-left red
    fixtures::bytes adobe = fixtures::adobe_rgb_profile_bytes();
    // The FIICCPROFILE record is flags, size and a data pointer. It points into adobe, which lives
    // until the test ends.
    const FIICCPROFILE record{0, DWORD(adobe.size()), adobe.data()};
    image.set_icc_profile(&record);

    // Saving as JPEG writes a 24-bit copy, while the image itself keeps four bytes per pixel and
    // its top-down rows.
    ASSERT_TRUE(image.save(files.path("out.jpg"), 95));
    EXPECT_EQ(image.bytes_per_pixel(), 4);
    EXPECT_EQ(image.get(0, 0), 0xFFFF0000u);  // rows flipped back

    qv::freeimage_bitmap written(FreeImage_Load(FIF_JPEG, files.utf8("out.jpg").c_str(), 0));
    ASSERT_TRUE(written);
    EXPECT_EQ(FreeImage_GetBPP(written.get()), 24u);
    const FIICCPROFILE* icc = FreeImage_GetICCProfile(written.get());
    ASSERT_EQ(std::size_t(icc->size), adobe.size());
    EXPECT_TRUE(std::equal(adobe.begin(), adobe.end(), static_cast<const unsigned char*>(icc->data)));
    RGBQUAD top_left;
    // Row 1 from the bottom is the top row of a two-row image. JPEG loss leaves the red only
    // approximate, hence the bounds.
    FreeImage_GetPixelColor(written.get(), 0, 1, &top_left);  // FreeImage counts rows from the bottom
    EXPECT_GT(top_left.rgbRed, 200);
    EXPECT_LT(top_left.rgbBlue, 60);
}

TEST(ImageFreeimage, SaveReportsWhatIsNotWritten) {
    fixtures::scratch files;
    const image_freeimage image(2, 2, false);
    testing::internal::CaptureStderr();
    // Three failures follow: an unknown extension, an empty image and a folder that does not
    // exist. Each reports Can't save on stderr, and the first two leave no file behind.
    EXPECT_FALSE(image.save(files.path("out.unknown"), 85));
    EXPECT_FALSE(image_freeimage().save(files.path("empty.png"), 85));
    EXPECT_FALSE(image.save(files.path("no/such/folder/out.png"), 85));
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("Can't save"), std::string::npos);
    EXPECT_FALSE(QFileInfo::exists(files.path("out.unknown")));
    EXPECT_FALSE(QFileInfo::exists(files.path("empty.png")));
}

TEST(ImageFreeimage, PngKeepsAlphaAndRowOrder) {
    fixtures::scratch files;
    image_freeimage image(1, 2, qv::pixel_argb(0x80112233));
    image.get(0, 1) = 0xFF445566;
    // Quality -1 is used for PNG here. The 0x80 alpha must survive the round trip, and row 1 must
    // come back as row 1.
    ASSERT_TRUE(image.save(files.path("out.png"), -1));
    const image_freeimage loaded(files.path("out.png"), false, {});
    ASSERT_EQ(loaded.bytes_per_pixel(), 4);
    EXPECT_EQ(loaded.get(0, 0), 0x80112233u);
    EXPECT_EQ(loaded.get(0, 1), 0xFF445566u);
}

TEST(ErrorHandlers, PrintTheFormatAndTheMessage) {
    // The fif number is printed beside the format's name, and -1, which names no format, reads
    // Unknown Format.
    EXPECT_EQ(qv::freeimage_error_text(FIF_JPEG, "broken"), "FreeImage Error (fif=2, format=JPEG Format): 'broken'");
    EXPECT_EQ(qv::freeimage_error_text(-1, "x"), "FreeImage Error (fif=-1, format=Unknown Format): 'x'");
    EXPECT_EQ(qv::lcms_error_text(8, "bad tag"), "LCMS2 Error (8): bad tag");

    testing::internal::CaptureStderr();
    qv::FreeImageErrorHandler(FIF_PNG, "oops");
    // The handler writes the same text to stderr with a newline before and after it.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\nFreeImage Error (fif=13, format=PNG Format): 'oops'\n");
}

}  // namespace
