// Loading with metadata: the two roads, the file-kind flags, the turn that "Orientation" asks
// for, and the tone of camera RAW files.
#include "fixtures.h"
#include "metadata_fixtures.h"

#include <qv/image/image_unified.h>
#include <qv/image/orientation_text.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using metadata_fixtures::set_tags;
using photo = qv::image_unified<qv::image_freeimage>;
using qimage_backed = qv::image_unified<qv::image_crossbreed>;

// Every pixel of the 3 × 2 source has its own colour: 0xRRGGBB = 0x10 * (x + 1), 0x40 * y, 0x80.
std::uint32_t colour_at(int x, int y) {
    return 0xFF000000u | std::uint32_t(0x10 * (x + 1)) << 16 | std::uint32_t(0x40 * y) << 8 | 0x80u;
}

void write_3x2(const QString& path, FREE_IMAGE_FORMAT fif) {
    const qv::freeimage_bitmap dib = fixtures::rgb24(3, 2, [](int x, int y) { return colour_at(x, y) & 0xFFFFFF; });
    fixtures::save(dib.get(), fif, path);
}

std::uint32_t pixel_of(const photo& image, int x, int y) {
    return image.get(x, y);
}
std::uint32_t pixel_of(const qimage_backed& image, int x, int y) {
    return image.at(x, y);
}

TEST(orientation_text, chooses_the_turn_by_the_text_exiftool_prints) {
    const struct {
        const char* text;
        int code;
    } rows[] = {
        {"Horizontal (normal)", 0},
        {"", 0},
        {"Mirror horizontal", 2},
        {"Rotate 180", 3},
        {"Mirror vertical", 4},
        {"Mirror horizontal and rotate 270 CW", 5},
        {"Rotate 90 CW", 8},  // EXIF 6, the clockwise turn
        {"Mirror horizontal and rotate 90 CW", 7},
        {"Rotate 270 CW", 6},  // EXIF 8, the counter-clockwise turn
        {"Unknown (0)", 0},
        {"rotate 90 cw", 0},
    };
    for (const auto& row : rows)
        EXPECT_EQ(qv::orientation_code_from_text(row.text), row.code) << row.text;

    // The number stored in the file: EXIF 6 and 8 swap, 1 and values out of range ask for nothing.
    const int exif_to_code[][2] = {{1, 0}, {2, 2}, {3, 3}, {4, 4},  {5, 5}, {6, 8},
                                   {7, 7}, {8, 6}, {0, 0}, {9, 0}, {-1, 0}};
    for (const auto& pair : exif_to_code)
        EXPECT_EQ(qv::orientation_code_from_exif(pair[0]), pair[1]) << "EXIF " << pair[0];
}

class image_load_metadata : public testing::Test {
protected:
    fixtures::scratch dir;
};

TEST_F(image_load_metadata, the_metadata_road_reads_tags_and_sets_the_flags) {
    const struct {
        const char* name;
        bool jpeg, tiff;
    } files[] = {{"photo.JPG", true, false}, {"scan.Tiff", false, true}, {"shot.raw.jpg", true, false},
                 {"plain.png", false, false}};
    for (const auto& file : files) {
        const QString path = dir.path(file.name);
        const QString suffix = QFileInfo(path).suffix().toLower();
        write_3x2(path, suffix == "png" ? FIF_PNG : suffix == "tiff" ? FIF_TIFF : FIF_JPEG);
        set_tags(path, {"-Artist=Ann", "-ImageDescription=a=b"});

        const photo image(path, false, false, false);
        ASSERT_TRUE(image) << file.name;
        EXPECT_EQ(image.metadata.at("Artist"), "Ann") << file.name;
        EXPECT_EQ(image.metadata.at("ImageDescription"), "a=b") << file.name;
        if (!file.tiff) {  // FreeImage writes an orientation into every TIFF
            EXPECT_EQ(image.metadata.at("Orientation"), "") << "a file without the tag gets an empty one";
        }
        EXPECT_EQ(image.is_jpeg, file.jpeg) << file.name;
        EXPECT_EQ(image.is_tiff, file.tiff) << file.name;
        EXPECT_FALSE(image.is_raw) << file.name;
    }
}

// ExifTool reads the tags while the pixels are decoded; the reader still guesses the profile of
// a file without one from them.
TEST_F(image_load_metadata, the_reader_guesses_the_profile_from_the_tags_read) {
    const QString path = dir.path("adobe-option-file.jpg");
    write_3x2(path, FIF_JPEG);
    set_tags(path, {"-ColorSpace=Uncalibrated", "-InteropIndex=R03"});
    const fixtures::bytes adobe = fixtures::adobe_rgb_profile_bytes();

    testing::internal::CaptureStdout();
    const photo image(path, false, false, false);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("has no embedded ICC profile. Trying EXIF... AdobeRGB profile detected"), std::string::npos)
        << printed;
    ASSERT_NE(image.get_icc_profile(), nullptr);
    EXPECT_EQ(std::size_t(image.get_icc_profile()->size), adobe.size());
    EXPECT_EQ(image.metadata.at("ColorSpace"), "Uncalibrated");
}

// A picture loaded to be shown reads the tags the load uses and no other: the profile is still
// guessed from them, and a file without a colour space is taken as sRGB as before.
TEST_F(image_load_metadata, a_picture_to_show_reads_only_the_tags_the_load_uses) {
    const QString path = dir.path("adobe-option-file.jpg");
    write_3x2(path, FIF_JPEG);
    set_tags(path, {"-ColorSpace=Uncalibrated", "-InteropIndex=R03", "-Artist=Ann"});
    testing::internal::CaptureStdout();
    photo image;
    ASSERT_TRUE(image.load_to_show(path));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Trying EXIF... AdobeRGB profile detected"), std::string::npos) << printed;
    EXPECT_EQ(image.metadata, (qv::metadata_map{{"ColorSpace", "Uncalibrated"},
                                                {"InteropIndex", "R03 - DCF option file (Adobe RGB)"},
                                                {"Orientation", ""}}));

    const QString plain = dir.path("plain.png");
    write_3x2(plain, FIF_PNG);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(image.load_to_show(plain));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("EXIF profile detection failed or not available. Assuming sRGB"),
              std::string::npos);
}

TEST_F(image_load_metadata, the_direct_road_reads_pixels_only) {
    const QString path = dir.path("photo.jpg");
    write_3x2(path, FIF_JPEG);
    set_tags(path, {"-Artist=Ann", "-Orientation=Rotate 90 CW"});

    photo image;
    image.metadata = {{"Kept", "yes"}};
    image.is_raw = true;
    for (const bool auto_orient : {false, true}) {
        EXPECT_TRUE(image.load(path, true, false, auto_orient));
        EXPECT_EQ(image.metadata, (qv::metadata_map{{"Kept", "yes"}})) << auto_orient;
        EXPECT_FALSE(image.is_jpeg) << auto_orient;
        EXPECT_TRUE(image.is_raw) << auto_orient;
        // Turned only when asked, by the orientation the decoder itself read from the file.
        EXPECT_EQ(image.width(), auto_orient ? 2 : 3) << auto_orient;
    }

    qimage_backed resource;
    resource.metadata = {{"Kept", "yes"}};
    EXPECT_TRUE(resource.load(":/images/no_preview.png", false, false, true));
    EXPECT_EQ(resource.metadata, (qv::metadata_map{{"Kept", "yes"}}));
}

TEST_F(image_load_metadata, a_missing_file_gives_no_pixels) {
    photo image;
    EXPECT_FALSE(image.load(dir.path("missing.jpg"), false, false, true));
    EXPECT_FALSE(image);
    EXPECT_TRUE(image.is_jpeg);
    EXPECT_EQ(image.metadata, (qv::metadata_map{{"Orientation", ""}}));
}

template <typename Image>
void expect_turned_clockwise(const Image& image, const std::string& what) {
    ASSERT_EQ(image.width(), 2) << what;
    ASSERT_EQ(image.height(), 3) << what;
    // Clockwise: the new top row is the old left column read from the bottom up.
    EXPECT_EQ(pixel_of(image, 0, 0), colour_at(0, 1)) << what;
    EXPECT_EQ(pixel_of(image, 1, 0), colour_at(0, 0)) << what;
    EXPECT_EQ(pixel_of(image, 0, 2), colour_at(2, 1)) << what;
    EXPECT_TRUE(image.metadata.empty()) << what;
    EXPECT_FALSE(image.is_jpeg || image.is_tiff || image.is_raw) << what;
}

TEST_F(image_load_metadata, auto_orient_turns_as_the_tag_says) {
    for (const char* name : {"turned.png", "turned.tif"}) {
        const QString path = dir.path(name);
        write_3x2(path, QString(name).endsWith("png") ? FIF_PNG : FIF_TIFF);
        set_tags(path, {"-Orientation=Rotate 90 CW"});

        expect_turned_clockwise(photo(path, false, false, true), name);
        // The direct road reads the tag from the file's bytes; the map and the flags stay.
        const photo thumbnail(path, true, false, true);
        ASSERT_EQ(thumbnail.width(), 2) << name << " on the direct road";
        EXPECT_EQ(pixel_of(thumbnail, 0, 0), colour_at(0, 1)) << name << " on the direct road";
        EXPECT_EQ(pixel_of(thumbnail, 1, 0), colour_at(0, 0)) << name << " on the direct road";
        const photo upright_as_stored(path, false, false, false);
        EXPECT_EQ(upright_as_stored.width(), 3) << name;
        EXPECT_EQ(upright_as_stored.metadata.at("Orientation"), "Rotate 90 CW") << name;
    }
    expect_turned_clockwise(qimage_backed(dir.path("turned.png"), false, false, true), "QImage-backed");
}

// A grey ramp seen by the camera through linear light, left to right; large enough for LibRaw,
// which takes nothing under 22 pixels a side.
constexpr int raw_width = 32, raw_height = 24;
void write_raw(const QString& path) {
    fixtures::write_dng(path, raw_width, raw_height, [](int x, int) {
        const float level = 0.02f + 0.06f * float(x / 2);
        return std::array<float, 3>{std::min(level, 1.0f), std::min(level, 1.0f), std::min(level, 1.0f)};
    });
}

int grey_at(const photo& image, int x, int y = raw_height / 2) {
    const std::uint32_t p = image.get(x, y);
    return int((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) / 3;
}

TEST_F(image_load_metadata, camera_raw_files_get_their_tone_and_come_upright_from_the_decoder) {
    const QString path = dir.path("camera.DNG");
    write_raw(path);

    const photo linear(path, true, false, false);
    const photo toned(path, false, false, false);
    ASSERT_TRUE(toned);
    EXPECT_TRUE(toned.is_raw);
    EXPECT_EQ(toned.width(), raw_width);
    EXPECT_EQ(toned.bytes_per_pixel(), 4);
    EXPECT_EQ(toned.metadata.at("Make"), "Rotavue");
    // The darkest tenth of a percent goes to black, the brightest to white, the middle is lifted.
    EXPECT_LE(grey_at(toned, 0), 5);
    EXPECT_GE(grey_at(toned, raw_width - 1), 250);
    EXPECT_GT(grey_at(toned, raw_width / 2), grey_at(linear, raw_width / 2) + 40);

    // LibRaw turns the picture as the tag asks; the load does not turn it again, and the map
    // says that these pixels stand upright.
    set_tags(path, {"-Orientation=Rotate 90 CW"});
    for (const bool auto_orient : {true, false}) {
        const photo turned(path, false, false, auto_orient);
        ASSERT_EQ(turned.width(), raw_height) << auto_orient;
        ASSERT_EQ(turned.height(), raw_width) << auto_orient;
        EXPECT_EQ(turned.metadata.at("Orientation"), "Horizontal (normal)") << auto_orient;
        EXPECT_TRUE(turned.is_raw) << auto_orient;
        // Clockwise: the bright right-hand side is now the bottom row, toned.
        EXPECT_GE(grey_at(turned, raw_height / 2, raw_width - 1), 250) << auto_orient;
        EXPECT_LE(grey_at(turned, raw_height / 2, 0), 5) << auto_orient;
    }
}

}  // namespace
