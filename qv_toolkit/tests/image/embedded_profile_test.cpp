// The ICC profile a photograph carries in its own bytes, where FreeImage gives none (a PNG's iCCP
// chunk) or a copy it read after libtiff freed it (a TIFF's profile beside an EXIF directory): the
// plain load, the preview's and the thumbnail's all come with the file's own profile. A kind of
// picture FreeImage can't hold is refused with a reason a user understands.
#include "fixtures.h"

#include <qv/image/exiftool.h>
#include <qv/image/icc_profile.h>
#include <qv/image/image_load_reduced.h>
#include <qv/image/image_unified.h>
#include <qv/image/monitor_profile_helper.h>

#include <gtest/gtest.h>

#include <jpeglib.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using qv::image_freeimage;
using photo = qv::image_unified<image_freeimage>;

// Pixel must be the struct whose layout FreeImage uses for `type` (FIRGB16 for FIT_RGB16, FIRGBA16
// for FIT_RGBA16), since each scan line is written as eight Pixels; the 8 × 6 size matches the
// 8-bit bitmaps the other profiled files are made from.
template <typename Pixel>
qv::freeimage_bitmap deep_bitmap(FREE_IMAGE_TYPE type, Pixel value) {
    qv::freeimage_bitmap dib(FreeImage_AllocateT(type, 8, 6));
    for (int y = 0; y < 6; ++y) {
        auto* line = reinterpret_cast<Pixel*>(FreeImage_GetScanLine(dib.get(), y));
        std::fill(line, line + 8, value);
    }
    return dib;
}

// One file to save with a profile: `name` is its name in the scratch folder, `fif` the format it
// is saved as, and `make` builds its pixels before the profile is attached.
struct profiled_file {
    const char* name;
    FREE_IMAGE_FORMAT fif;
    std::function<qv::freeimage_bitmap()> make;
    bool camera_tags;  // a date that ExifTool writes into an EXIF directory
};

// Built once and shared: PNGs of 8 and 16 bits per channel with and without alpha, and TIFFs,
// which alone get camera tags so that an EXIF directory stands beside their profile.
const std::vector<profiled_file>& profiled_files() {
    static const std::vector<profiled_file> files = {
        {"rgb24.png", FIF_PNG, [] { return fixtures::rgb24(8, 6, [](int, int) { return 0xC05030u; }); }, false},
        {"rgba32.png", FIF_PNG, [] { return qv::freeimage_bitmap(FreeImage_ConvertTo32Bits(fixtures::rgb24(8, 6, [](int, int) { return 0xC05030u; }).get())); }, false},
        {"rgb48.png", FIF_PNG, [] { return deep_bitmap(FIT_RGB16, FIRGB16{50000, 20000, 12000}); }, false},
        {"rgba64.png", FIF_PNG, [] { return deep_bitmap(FIT_RGBA16, FIRGBA16{50000, 20000, 12000, 65535}); }, false},
        {"rgb24 camera.tif", FIF_TIFF, [] { return fixtures::rgb24(8, 6, [](int, int) { return 0xC05030u; }); }, true},
        {"rgba64 camera.tif", FIF_TIFF, [] { return deep_bitmap(FIT_RGBA16, FIRGBA16{50000, 20000, 12000, 65535}); }, true},
    };
    return files;
}

// Copies the profile's bytes so they can be compared with ==; a missing profile or one without
// data gives an empty vector, which then fails the comparison instead of reading through a null
// pointer.
fixtures::bytes profile_of(const image_freeimage& image) {
    const FIICCPROFILE* icc = image.get_icc_profile();
    if (!icc || !icc->data)
        return {};
    const auto* data = static_cast<const unsigned char*>(icc->data);
    return fixtures::bytes(data, data + icc->size);
}

// Each file gets the Adobe RGB profile, and the same bytes must come back from the plain load, the
// preview and the thumbnail.
TEST(EmbeddedProfile, EveryRoadTakesThePngsAndTheTiffsOwnProfile) {
    fixtures::scratch files;
    const fixtures::bytes adobe = fixtures::adobe_rgb_profile_bytes();
    for (const profiled_file& file : profiled_files()) {
        const QString path = files.path(file.name);
        qv::freeimage_bitmap dib = file.make();
        fixtures::attach_profile(dib.get(), adobe);
        fixtures::save(dib.get(), file.fif, path);
        if (file.camera_tags) {
            // ExifTool writes after FreeImage has saved the file, so the TIFF ends up with an EXIF
            // directory beside its profile.
            ASSERT_TRUE(qv::exiftool::instance()->write_exif_data(
                path, {{"Make", "Studio North"}, {"DateTimeOriginal", "2024:05:06 07:08:09"}}))
                << file.name;
        }

        // Both streams are captured and joined, so the checks below find the library's messages on
        // either of them.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const image_freeimage plain(path, false, {});
        const std::string printed = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        EXPECT_NE(printed.find("has embedded ICC profile"), std::string::npos) << file.name << ": " << printed;
        EXPECT_EQ(printed.find("can't be read"), std::string::npos) << file.name << ": " << printed;
        EXPECT_TRUE(profile_of(plain) == adobe) << file.name << ", the plain load";
        const photo preview(path, false, false, true);
        EXPECT_TRUE(profile_of(preview.storage()) == adobe) << file.name << ", the preview";
        // A reduced load to 4 pixels, the thumbnail road, must keep the profile too.
        const photo thumbnail = qv::load_reduced(path, 4);
        EXPECT_TRUE(profile_of(thumbnail.storage()) == adobe) << file.name << ", the thumbnail";
    }
}

// CMYK with alpha, at 8 and at 16 bits per channel, is the kind refused.
TEST(EmbeddedProfile, AKindFreeImageCantHoldIsRefusedWithTheReason) {
    fixtures::scratch files;
    for (const int bits : {8, 16}) {
        const QString path = files.path(QStringLiteral("cmyk alpha %1.tif").arg(bits));
        fixtures::write_cmyk_alpha_tiff(path, 8, 6, bits);
        testing::internal::CaptureStderr();
        const image_freeimage image(path, false, {});
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(image) << bits;
        // The reason is everything after "Can't load <path>: " to the end of stderr, so it keeps
        // the trailing newline, which is why load_failure() gets "\n" appended when the two are
        // compared.
        const std::string start = "Can't load " + path.toStdString() + ": ";
        ASSERT_NE(errors.find(start), std::string::npos) << errors;
        const std::string why = errors.substr(errors.find(start) + start.size());
        for (const std::string& words : {std::string("not supported"), std::string("CMYK"), std::string("alpha"),
                                          std::to_string(bits) + " bits"})
            EXPECT_NE(why.find(words), std::string::npos) << bits << " bits: " << why;
        EXPECT_EQ(image.load_failure().toStdString() + "\n", why) << "the reason is kept for the caller";
        // find equals rfind only when the text appears at most once, so the error is not printed
        // twice.
        EXPECT_EQ(errors.find("FreeImage Error"), errors.rfind("FreeImage Error")) << "said once: " << errors;
    }

    // A file that is not what its name says gives another reason; a load that gives a picture, none.
    fixtures::write_file(files.path("text.tif"), std::string("This is a text file, not a photograph.\n"));
    fixtures::save(fixtures::rgb24(2, 2, [](int, int) { return 0x102030u; }).get(), FIF_TIFF, files.path("fine.tif"));
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // The same object is used for both loads, so that the later successful load must clear the
    // failure kept from the first.
    image_freeimage image(files.path("text.tif"), false, {});
    const QString text_failure = image.load_failure();
    image.load(files.path("fine.tif"), qv::metadata_map());
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(text_failure.isEmpty());
    // A file that is not a TIFF must not be blamed on an unsupported kind of picture.
    EXPECT_EQ(text_failure.indexOf("not supported"), -1) << text_failure.toStdString();
    EXPECT_TRUE(image);
    EXPECT_TRUE(image.load_failure().isEmpty());
}

// The ICC profile of a JPEG file as libjpeg-turbo reads it (its APP2 markers, numbered); empty
// when it finds none, or the markers are not well formed.
fixtures::bytes jpeg_profile(const QString& path) {
    const fixtures::bytes file = fixtures::read_file(path);
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    // This must come before jpeg_read_header, which is where the APP2 markers are read and saved;
    // 0xFFFF keeps every byte of each marker, so jpeg_read_icc_profile can put the numbered pieces
    // back together.
    jpeg_save_markers(&info, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&info, TRUE);
    JOCTET* data = nullptr;
    unsigned size = 0;
    fixtures::bytes profile;
    // libjpeg-turbo allocates `data` with malloc and the caller owns it; when no profile is found,
    // `data` stays null and std::free of null does nothing.
    if (jpeg_read_icc_profile(&info, &data, &size))
        profile.assign(data, data + size);
    std::free(data);
    jpeg_destroy_decompress(&info);
    return profile;
}

// A profile larger than a JPEG's 255 markers of 65,519 bytes carry: the JPEG's pixels are
// converted into sRGB and it carries sRGB; a PNG carries the profile itself.
TEST(EmbeddedProfile, AProfileTooLargeForAJpegIsConvertedIntoSrgb) {
    fixtures::scratch files;
    fixtures::bytes padded = fixtures::adobe_rgb_profile_bytes();
    // 255 × 65,519 = 16,707,345, so 16,707,346 is one byte more than a JPEG's markers can hold.
    const std::uint32_t padded_size = 255 * 65519 + 1;
    padded.resize(padded_size, 0);
    // The ICC header starts with the profile's size as a big-endian 32-bit number: byte 0 takes
    // bits 24 to 31, byte 3 takes bits 0 to 7, so the padded profile declares its padded length.
    for (int i = 0; i < 4; ++i)
        padded[std::size_t(i)] = static_cast<unsigned char>(padded_size >> (24 - 8 * i));
    const std::uint32_t adobe_value = 0xC05030;
    qv::freeimage_bitmap dib = fixtures::rgb24(16, 16, [=](int, int) { return adobe_value; });
    fixtures::attach_profile(dib.get(), padded);
    fixtures::save(dib.get(), FIF_TIFF, files.path("large profile.tif"));
    // What the library prints goes to the log; what the saves print is looked at.
    testing::internal::CaptureStdout();
    const image_freeimage image(files.path("large profile.tif"), false, {});
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(profile_of(image) == padded) << "the photograph carries its profile";

    testing::internal::CaptureStdout();
    // Because of &&, the PNG is saved only when the JPEG save succeeds; `saved` holds whether both
    // did.
    const bool saved = image.save(files.path("picture.jpg"), 95) && image.save(files.path("picture.png"), 95);
    const std::string said = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(saved);
    // The notice names the JPEG and the profile's full size in bytes.
    EXPECT_NE(said.find(files.utf8("picture.jpg") + ": its ICC profile (" + std::to_string(padded_size) + " bytes) is larger"),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("picture.png:"), std::string::npos) << said;

    const fixtures::bytes carried = jpeg_profile(files.path("picture.jpg"));
    ASSERT_FALSE(carried.empty()) << "libjpeg finds a profile";
    const qv::lcms_profile profile = qv::open_profile(carried.data(), carried.size());
    // The JPEG must carry the library's built-in sRGB profile, not a piece of the padded one.
    EXPECT_EQ(qv::monitor_profile_helper::get_profile_description(profile.get()).toStdString(), "sRGB built-in");
    // The Adobe RGB value as sRGB.
    const qv::lcms_profile adobe = qv::load_adobe_rgb_profile();
    const qv::lcms_profile srgb = qv::make_srgb_profile();
    // The same colour converted from Adobe RGB to sRGB with perceptual intent is the value the
    // JPEG's pixels should show, within 3 levels for the loss from JPEG coding at quality 95.
    const qv::lcms_transform to_srgb(
        cmsCreateTransform(adobe.get(), TYPE_RGB_8, srgb.get(), TYPE_RGB_8, INTENT_PERCEPTUAL, 0));
    const unsigned char in[3] = {0xC0, 0x50, 0x30};
    unsigned char expected[3] = {};
    cmsDoTransform(to_srgb.get(), in, expected, 1);
    testing::internal::CaptureStdout();
    const image_freeimage written(files.path("picture.jpg"), false, {});
    const image_freeimage png(files.path("picture.png"), false, {});
    testing::internal::GetCapturedStdout();
    // Every pixel of the 16 × 16 picture holds the same colour, so the centre stands for all of
    // them.
    const qv::pixel_argb shown = written.get(8, 8);
    EXPECT_NEAR(int(qv::argb_red(shown)), expected[0], 3);
    EXPECT_NEAR(int(qv::argb_green(shown)), expected[1], 3);
    EXPECT_NEAR(int(qv::argb_blue(shown)), expected[2], 3);
    // The PNG has no marker limit, so it must keep the padded profile byte for byte.
    EXPECT_TRUE(profile_of(png) == padded);
}

}  // namespace
