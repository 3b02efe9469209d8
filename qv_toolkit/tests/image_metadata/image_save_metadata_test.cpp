// Saving with metadata, and the export's whole road: load a photograph with its profile and
// tags, scale it, give the result the photograph's profile and tags, save it.
#include "file_size_limit.h"
#include "fixtures.h"
#include "metadata_fixtures.h"

#include <qv/image/image_unified.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include <sys/stat.h>

namespace {

using metadata_fixtures::exiftool_cli;
using metadata_fixtures::set_tags;
using metadata_fixtures::tag_of;
using metadata_fixtures::tags_of;
using photo = qv::image_unified<qv::image_freeimage>;

// Absent tags read as "", so expecting "" covers both "not written" and "written empty".
std::string value_of(const std::map<std::string, std::string>& tags, const std::string& name) {
    const auto found = tags.find(name);
    return found == tags.end() ? "" : found->second;
}

// A 64 × 48 photograph in Adobe RGB with a thumbnail and tags of every sort.
QString write_photograph(const fixtures::scratch& dir) {
    const QString path = dir.path("photograph.jpg");
    // A diagonal gradient, so the pixels vary. For example, (1, 0) gives 0x203040 + 0x010203 =
    // 0x213243.
    qv::freeimage_bitmap dib = fixtures::rgb24(64, 48, [](int x, int y) { return 0x203040u + 0x010203u * unsigned(x + y); });
    // The profile is attached before saving, so the JPEG carries the exact Adobe RGB bytes that
    // the export test compares later.
    fixtures::attach_profile(dib.get(), fixtures::adobe_rgb_profile_bytes());
    fixtures::save(dib.get(), FIF_JPEG, path, JPEG_QUALITYSUPERB);
    const QString thumbnail = dir.path("thumbnail.jpg");
    // The thumbnail goes through a separate file because "-ThumbnailImage<=" reads the value from
    // a file. It is removed at once, so the directory listing in the export test shows only the
    // photograph.
    fixtures::save(fixtures::rgb24(8, 6, [](int, int) { return 0x808080u; }).get(), FIF_JPEG, thumbnail);
    // The description holds '=' and '&' to show the value arrives unsplit. The size tags state the
    // stored 64 × 48, so a save must rewrite them.
    set_tags(path, {"-Artist=J\xC3\xBCrgen \xC3\x96zil \xE2\x9C\x93", "-ImageDescription=x=1&y=2",
                    "-Copyright=Quorvane", "-Orientation=Rotate 90 CW", "-Make=Rotavue", "-ExifImageWidth=64",
                    "-ExifImageHeight=48", "-ThumbnailImage<=" + thumbnail});
    QFile::remove(thumbnail);
    return path;
}

// Each test gets a fresh scratch directory with a newly written photograph.
class image_save_metadata : public testing::Test {
protected:
    // What the export saves: the photograph scaled, with its profile and its tags.
    photo scaled_copy() const {
        // The photograph is loaded anew on each call, so every save starts from an independent
        // copy.
        const photo photograph(source, false, false, false);
        photo scaled = photograph.scaled_bilinear(32, 24);
        // The scaled image gets the source's details and a copy of its map. That map still says 64
        // × 48 and holds the thumbnail, both of which the save has to correct.
        scaled.copy_impl_details(photograph);
        scaled.metadata = photograph.metadata;
        return scaled;
    }

    // dir is declared before source, so it exists when source's initializer writes into it.
    fixtures::scratch dir;
    QString source = write_photograph(dir);
};

TEST_F(image_save_metadata, the_export_road_keeps_tags_and_profile_and_describes_the_new_file) {
    const photo photograph(source, false, false, false);
    // The thumbnail reaches the map only as ExifTool's "(Binary data" placeholder text. The checks
    // below show that neither this text nor a thumbnail reaches the output.
    ASSERT_NE(photograph.metadata.at("ThumbnailImage").find("(Binary data"), std::string::npos);

    for (const char* name : {"full_0_0.jpg", "full_0_1.png"}) {
        const QString out = dir.path(name);
        // The fifth argument, true here, asks for the map to be copied.
        ASSERT_TRUE(scaled_copy().save(out, "", 85, false, true, false, false)) << name;

        const auto tags = tags_of(out);
        EXPECT_EQ(value_of(tags, "Artist"), "J\xC3\xBCrgen \xC3\x96zil \xE2\x9C\x93") << name;
        EXPECT_EQ(value_of(tags, "ImageDescription"), "x=1&y=2") << name;
        EXPECT_EQ(value_of(tags, "Copyright"), "Quorvane") << name;
        EXPECT_EQ(value_of(tags, "Orientation"), "Rotate 90 CW") << name;
        // The map's 64 × 48 must give way to the scaled size. ImageWidth and ImageHeight come from
        // the encoded picture itself.
        EXPECT_EQ(value_of(tags, "ExifImageWidth"), "32") << name;
        EXPECT_EQ(value_of(tags, "ExifImageHeight"), "24") << name;
        EXPECT_EQ(value_of(tags, "ImageWidth"), "32") << name;
        EXPECT_EQ(value_of(tags, "ImageHeight"), "24") << name;
        EXPECT_EQ(value_of(tags, "ThumbnailImage"), "") << name;
        const fixtures::bytes written = fixtures::read_file(out);
        // The raw bytes are searched as well, so the placeholder can't hide in a tag that ExifTool
        // doesn't list.
        EXPECT_EQ(std::string(written.begin(), written.end()).find("Binary data"), std::string::npos) << name;

        const fixtures::bytes adobe = fixtures::adobe_rgb_profile_bytes();
        // -b prints the binary profile, which must equal the attached bytes exactly.
        EXPECT_EQ(exiftool_cli({"-b", "-ICC_Profile", out}), std::string(adobe.begin(), adobe.end())) << name;
        EXPECT_FALSE(QFile::exists(out + "_original")) << name;
    }
    // Besides the two outputs, only the source is left: no temporary files, backups or thumbnail.
    EXPECT_EQ(QDir(dir.path(".")).entryList(QDir::Files),
              (QStringList{"full_0_0.jpg", "full_0_1.png", "photograph.jpg"}));
}

TEST_F(image_save_metadata, copies_the_map_and_resets_the_orientation_on_request) {
    // Each row's two flags go in as the fifth and sixth save arguments. Make exists only in the
    // map, so it appears only when copying. A reset writes "Horizontal (normal)" even without
    // copying. The size tag is written in every row.
    const struct {
        bool copy_metadata, reset_orientation;
        const char* make;
        const char* orientation;
    } rows[] = {
        {true, false, "Rotavue", "Rotate 90 CW"},
        {false, false, "", ""},
        {false, true, "", "Horizontal (normal)"},
        {true, true, "Rotavue", "Horizontal (normal)"},
    };
    // save is const, so one scaled copy serves all four rows unchanged.
    const photo scaled = scaled_copy();
    int n = 0;
    for (const auto& row : rows) {
        const QString out = dir.path(QStringLiteral("out%1.jpg").arg(n++));
        ASSERT_TRUE(scaled.save(out, "", 85, false, row.copy_metadata, row.reset_orientation, false));
        const auto tags = tags_of(out);
        const std::string which = out.toStdString();
        EXPECT_EQ(value_of(tags, "Make"), row.make) << which;
        EXPECT_EQ(value_of(tags, "Orientation"), row.orientation) << which;
        EXPECT_EQ(value_of(tags, "ExifImageWidth"), "32") << which;
    }
}

TEST_F(image_save_metadata, an_empty_orientation_removes_the_tag) {
    photo scaled = scaled_copy();
    // The source's "Rotate 90 CW" is overwritten, so any Orientation left in the output would have
    // to come from somewhere other than the map.
    scaled.metadata["Orientation"] = "";  // what load keeps for a file without the tag
    const QString out = dir.path("out.jpg");
    ASSERT_TRUE(scaled.save(out, "", 85, false, true, false, false));
    EXPECT_EQ(value_of(tags_of(out), "Orientation"), "");
}

TEST_F(image_save_metadata, skip_metadata_writes_pixels_only) {
    const QString out = dir.path("plain.jpg");
    // A stale neighbour is planted; it must go even when no tags are written.
    fixtures::write_file(out + "_original", std::string("left by an earlier run"));
    // Copying is requested, but the last argument, true, wins: no tags are written.
    ASSERT_TRUE(scaled_copy().save(out, "", 85, false, true, false, true));
    const auto tags = tags_of(out);
    EXPECT_EQ(value_of(tags, "Artist"), "");
    EXPECT_EQ(value_of(tags, "ExifImageWidth"), "");
    // Only the size that the encoder itself stores remains.
    EXPECT_EQ(value_of(tags, "ImageWidth"), "32");
    EXPECT_FALSE(QFile::exists(out + "_original"));
}

TEST_F(image_save_metadata, reports_what_it_could_not_write) {
    // A default-constructed photo has no pixels.
    const photo empty;
    const QString nothing = dir.path("empty.jpg");
    // Unlike after a successful save, this neighbour must survive a save that fails.
    fixtures::write_file(nothing + "_original", std::string("not ours"));
    EXPECT_FALSE(empty.save(nothing, "", 85, false, true, false, false));
    EXPECT_FALSE(QFile::exists(nothing));
    EXPECT_TRUE(QFile::exists(nothing + "_original"));

    EXPECT_FALSE(scaled_copy().save(dir.path("no-such-folder/out.jpg"), "", 85, false, true, false, false));
    // A path in a missing folder and an unknown extension both make save return false.
    EXPECT_FALSE(scaled_copy().save(dir.path("out.unknown-format"), "", 85, false, true, false, false));

    // A format ExifTool can't write into holds the pixels alone.
    const QString bitmap = dir.path("out.bmp");
    // The save still succeeds, and the file loads back.
    EXPECT_TRUE(scaled_copy().save(bitmap, "", 85, false, true, false, false));
    EXPECT_TRUE(photo(bitmap, true, false, false));
}

// The file at the path is replaced only by a complete picture with its tags: a save that fails
// at the pixels or at the tags leaves the earlier file as it was, and nothing beside it.
TEST_F(image_save_metadata, a_failing_save_leaves_the_earlier_file_whole) {
    const photo scaled = scaled_copy();  // the ExifTool bridge runs from here on, without a limit
    // The output gets its own folder, so the listing at the end sees only it and any leftovers.
    const QString out = dir.path("out/full_0_0.jpg");
    QDir().mkpath(dir.path("out"));
    ASSERT_TRUE(scaled.save(out, "", 85, false, true, false, false));
    const fixtures::bytes earlier = fixtures::read_file(out);
    // Over 1000 bytes, so the 600-byte limit below cuts the new file short at the pixels.
    ASSERT_GT(earlier.size(), 1000u);

    const struct {
        const char* what;
        std::function<bool()> save;
    } cases[] = {
        {"the file system fills up at the pixels",
         [&] {
             // The limit object is declared inside the lambda, so its lifetime covers only this
             // save. Quality 100 makes the new file differ from the earlier one, so unchanged
             // bytes show the file was not replaced.
             const stk_test::file_size_limit full(600);
             return scaled.save(out, "", 100, false, true, false, false);
         }},
        {"ExifTool can't write a tag",
         [&] {
             photo odd = scaled;
             // A key with spaces names no tag, and ExifTool refuses it.
             odd.metadata["no tag name"] = "x";
             return odd.save(out, "", 100, false, true, false, false);
         }},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(c.save()) << c.what;
        EXPECT_EQ(fixtures::read_file(out), earlier) << c.what;
        // QDir::Hidden also lists dot-files, so a hidden temporary file left beside the output
        // would fail the test.
        EXPECT_EQ(QDir(dir.path("out")).entryList(QDir::Files | QDir::Hidden), QStringList{"full_0_0.jpg"}) << c.what;
    }
}

TEST_F(image_save_metadata, a_link_at_the_path_is_replaced_and_its_target_kept) {
    const QString precious = dir.path("precious.jpg");
    const std::string own = "the user's own file";
    fixtures::write_file(precious, own);
    const QString out = dir.path("0_0.jpg");
    // The output path starts as a symbolic link to the user's file.
    ASSERT_TRUE(QFile::link(precious, out));
    ASSERT_TRUE(scaled_copy().save(out, "", 85, false, true, false, false));
    // The link itself is replaced by a regular file, and nothing is written through it into the
    // target.
    EXPECT_FALSE(QFileInfo(out).isSymLink());
    EXPECT_EQ(QImage(out).size(), QSize(32, 24));
    EXPECT_EQ(fixtures::read_file(precious), fixtures::bytes(own.begin(), own.end()));
}

// The file system's dates and permissions of the photograph are not copied: the file is as new
// as its writing. The photograph's own dates stay.
TEST_F(image_save_metadata, the_written_file_is_dated_when_written_and_keeps_the_photographs_dates) {
    // FileModifyDate is the file system's modification time as ExifTool sets it, so the source
    // really is dated in 2001.
    set_tags(source, {"-DateTimeOriginal=2001:02:03 04:05:06", "-FileModifyDate=2001:02:03 04:05:06"});
    QFile::setPermissions(source, QFile::ReadOwner | QFile::WriteOwner);
    // With umask 022, a new file is readable by others, unlike the source's owner-only mode.
    const mode_t umask_before = umask(022);
    // Two seconds of slack allow for coarse file timestamps.
    const QDateTime before_save = QDateTime::currentDateTime().addSecs(-2);
    const photo scaled = scaled_copy();
    // The map carries the 2001 file date, yet the written file must not take it on.
    ASSERT_EQ(value_of(scaled.metadata, "FileModifyDate").substr(0, 4), "2001");
    const QString out = dir.path("0_0.jpg");
    ASSERT_TRUE(scaled.save(out, "", 85, false, true, false, false));
    EXPECT_GE(QFileInfo(out).lastModified(), before_save);
    umask(umask_before);
    EXPECT_TRUE(QFileInfo(out).permissions() & QFile::ReadOther) << "as any new file: the photograph's were private";
    EXPECT_EQ(tag_of(out, "DateTimeOriginal"), "2001:02:03 04:05:06");
}

// Plain images from memory. The save passes the format "png" explicitly and copies no map.
TEST(image_save_plain, grey_becomes_a_grey_ramp_palette_and_rgb_24_bits) {
    fixtures::scratch dir;
    qv::image_unified<qv::image_simple<1, unsigned char>> grey(3, 1, false);
    qv::image_unified<qv::image_simple<3, unsigned char>> rgb(2, 1, false);
    const unsigned char grey_values[] = {0, 128, 255};
    for (int x = 0; x < 3; ++x)
        grey.at(x, 0) = qv::pixel<1>{{grey_values[x]}};
    rgb.at(0, 0) = qv::pixel<3>{{200, 30, 60}};
    rgb.at(1, 0) = qv::pixel<3>{{20, 180, 90}};
    ASSERT_TRUE(grey.save(dir.path("grey.png"), "png", 0, false, false, false, false));
    ASSERT_TRUE(rgb.save(dir.path("rgb.png"), "png", 0, false, false, false, false));

    const qv::freeimage_bitmap grey_file(FreeImage_Load(FIF_PNG, dir.utf8("grey.png").c_str(), 0));
    // An 8-bit image of type FIC_MINISBLACK has a palette that is a grey ramp, so each index
    // equals the grey value: 128 is stored as index 128.
    ASSERT_EQ(FreeImage_GetBPP(grey_file.get()), 8u);
    EXPECT_EQ(FreeImage_GetColorType(grey_file.get()), FIC_MINISBLACK);
    for (int x = 0; x < 3; ++x) {
        BYTE index = 0;
        FreeImage_GetPixelIndex(grey_file.get(), unsigned(x), 0, &index);
        EXPECT_EQ(index, grey_values[x]);
    }
    const QImage rgb_file(dir.path("rgb.png"));
    EXPECT_EQ(rgb_file.depth(), 32);  // Qt reads 24-bit PNGs as RGB32
    EXPECT_FALSE(rgb_file.hasAlphaChannel());
    EXPECT_EQ(rgb_file.pixel(0, 0), qRgb(200, 30, 60));
    EXPECT_EQ(rgb_file.pixel(1, 0), qRgb(20, 180, 90));
    // Even without copying, the written width tag is 2.
    EXPECT_EQ(metadata_fixtures::tags_of(dir.path("rgb.png")).at("ExifImageWidth"), "2");
}

// A plain image 0 pixels wide is not empty by the size test, but has no pixels to write: nothing
// is written, the metadata doesn't go into a file that happens to stand at the path, and the
// "_original" neighbour goes as after every save.
TEST(image_save_plain, no_pixels_write_nothing_and_leave_an_older_file_alone) {
    fixtures::scratch dir;
    const QString taken = dir.path("taken.png");
    ASSERT_TRUE(QImage(4, 4, QImage::Format_RGB32).save(taken));
    const fixtures::bytes before = fixtures::read_file(taken);
    fixtures::write_file(taken + "_original", std::string("left over"));

    // A width of 0 with a height of 5.
    const qv::image_unified<qv::image_simple<3, unsigned char>> no_pixels(0, 5, false);
    EXPECT_FALSE(no_pixels.save(taken, "", 85, false, true, false, false));
    // The file already at the path keeps its bytes, while the neighbour goes.
    EXPECT_EQ(fixtures::read_file(taken), before);
    EXPECT_FALSE(QFile::exists(taken + "_original"));

    EXPECT_FALSE(no_pixels.save(dir.path("new.png"), "", 85, false, true, false, false));
    EXPECT_FALSE(QFile::exists(dir.path("new.png")));
}

// Files of other layouts go the whole road with the colours they had: 8 × 8 sources, the left
// half one colour and the right half another, halved and saved as JPEG.
struct layout_case {
    const char* name;
    std::function<void(const QString&)> write;
    std::uint32_t left, right;  // 0xRRGGBB
    int tolerance;
};

// Calls `set` for each of the 64 pixels with its scan line and x. FreeImage stores rows bottom-up,
// which doesn't matter here because the halves depend on x alone.
qv::freeimage_bitmap halves_bitmap(FREE_IMAGE_TYPE type, int bpp, const std::function<void(BYTE*, int)>& set) {
    qv::freeimage_bitmap dib(FreeImage_AllocateT(type, 8, 8, bpp));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            set(FreeImage_GetScanLine(dib.get(), y), x);
    return dib;
}

void write_tiff16(const QString& path) {
    const qv::freeimage_bitmap dib = halves_bitmap(FIT_RGB16, 48, [](BYTE* line, int x) {
        // The 16-bit channels' high bytes give the expected colours: 0xC000, 0x4000, 0x2000 on the
        // left give 0xC04020.
        reinterpret_cast<FIRGB16*>(line)[x] = x < 4 ? FIRGB16{0xC000, 0x4000, 0x2000} : FIRGB16{0x2000, 0x8000, 0xF000};
    });
    fixtures::save(dib.get(), FIF_TIFF, path);
}

void write_palette_png(const QString& path) {
    const qv::freeimage_bitmap dib = halves_bitmap(FIT_BITMAP, 8, [](BYTE* line, int x) { line[x] = x < 4 ? 0 : 1; });
    RGBQUAD* palette = FreeImage_GetPalette(dib.get());
    // Index 0 has red 200, green 30 and blue 60, which gives the expected 0xC81E3C.
    palette[0] = RGBQUAD{60, 30, 200, 0};  // blue, green, red
    palette[1] = RGBQUAD{90, 180, 20, 0};
    // The unused entries are set to black.
    for (int i = 2; i < 256; ++i)
        palette[i] = RGBQUAD{0, 0, 0, 0};
    fixtures::save(dib.get(), FIF_PNG, path);
}

void write_grey_png(const QString& path) {
    // 40 is 0x28, so the left half is 0x282828; 220 gives 0xDCDCDC.
    const qv::freeimage_bitmap dib = halves_bitmap(FIT_BITMAP, 8, [](BYTE* line, int x) { line[x] = x < 4 ? 40 : 220; });
    RGBQUAD* palette = FreeImage_GetPalette(dib.get());
    for (int i = 0; i < 256; ++i)
        palette[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    fixtures::save(dib.get(), FIF_PNG, path);
}

void write_camera_raw(const QString& path) {
    fixtures::write_dng(path, 8, 8, [](int x, int) {
        // Linear levels of 0.05 and 0.8, which the load stretches to the expected black and white.
        const float level = x < 4 ? 0.05f : 0.8f;
        return std::array<float, 3>{level, level, level};
    });
}

// Checks red, green and blue separately. Against 0xC04020, a value of 0xC2401F differs by 2 in red
// and 1 in blue, which is within 4.
void expect_colour(std::uint32_t got, std::uint32_t want, int tolerance, const std::string& what) {
    for (int shift : {16, 8, 0})
        EXPECT_NEAR(int(got >> shift & 0xFF), int(want >> shift & 0xFF), tolerance)
            << what << " channel " << shift << std::hex << " got " << got << " want " << want;
}

TEST(image_save_layouts, go_load_scale_save_with_their_colours) {
    fixtures::scratch dir;
    const layout_case cases[] = {
        {"deep.tif", write_tiff16, 0xC04020, 0x2080F0, 4},
        {"palette.png", write_palette_png, 0xC81E3C, 0x14B45A, 4},
        {"grey.png", write_grey_png, 0x282828, 0xDCDCDC, 4},
        {"camera.dng", write_camera_raw, 0x000000, 0xFFFFFF, 8},  // stretched to black and white
    };
    for (const layout_case& c : cases) {
        const QString path = dir.path(c.name);
        c.write(path);
        const photo loaded(path, false, false, false);
        ASSERT_TRUE(loaded) << c.name;
        // Every layout loads as 4 bytes per pixel.
        ASSERT_EQ(loaded.bytes_per_pixel(), 4) << c.name;
        // (1, 4) lies in the left half.
        expect_colour(loaded.get(1, 4), c.left, c.tolerance, std::string(c.name) + " loaded");

        // The same three steps as scaled_copy, halving 8 × 8 to 4 × 4.
        photo half = loaded.scaled_bilinear(4, 4);
        half.copy_impl_details(loaded);
        half.metadata = loaded.metadata;
        const QString out = path + ".jpg";
        ASSERT_TRUE(half.save(out, "", 95, false, true, false, false)) << c.name;

        const photo written(out, true, false, false);
        ASSERT_EQ(written.width(), 4) << c.name;
        // Three more units of tolerance allow for the JPEG. Column 0 lies in the left half, and
        // column 3 in the right.
        expect_colour(written.get(0, 2), c.left, c.tolerance + 3, std::string(c.name) + " left");
        expect_colour(written.get(3, 2), c.right, c.tolerance + 3, std::string(c.name) + " right");
        EXPECT_EQ(metadata_fixtures::tags_of(out).at("ExifImageWidth"), "4") << c.name;
    }
}

}  // namespace
