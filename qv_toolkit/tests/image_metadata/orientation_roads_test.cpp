// A photograph with an orientation tag stands upright exactly once on every road the program
// takes: the preview (tags read, turned), the thumbnail (pixels only, at full or reduced size,
// turned) and the export (tags read, not turned, saved with the tags, then shown by a viewer that
// honours the tag).
// A camera RAW file, which LibRaw decodes upright, must agree with a JPEG of the same picture.
#include "fixtures.h"
#include "metadata_fixtures.h"

#include <qv/image/image_load_reduced.h>
#include <qv/image/image_unified.h>
#include <qv/image/orientation_text.h>

#include <QPoint>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

namespace {

using photo = qv::image_unified<qv::image_freeimage>;

// The upright picture: four quadrants, red | green over blue | white. Any turn or mirror puts
// another colour into the top-left corner or changes the shape.
char quadrant(int x, int y, int width, int height) {
    const bool left = x < width / 2, top = y < height / 2;
    return top ? (left ? 'R' : 'G') : (left ? 'B' : 'W');
}

// Where a stored pixel lands when the picture is shown upright, as EXIF defines each value.
QPoint upright_position(int exif, int x, int y, int width, int height) {
    switch (exif) {
    case 3: return {width - 1 - x, height - 1 - y};
    case 5: return {y, x};
    case 6: return {height - 1 - y, x};  // "Rotate 90 CW"
    case 8: return {y, width - 1 - x};   // "Rotate 270 CW"
    default: return {x, y};
    }
}

constexpr int stored_width = 64, stored_height = 48;

// The quadrant that the stored pixel (x, y) shows, for a file tagged `exif`.
char stored_quadrant(int exif, int x, int y) {
    const bool sides_swap = exif >= 5;
    const QPoint p = upright_position(exif, x, y, stored_width, stored_height);
    return quadrant(p.x(), p.y(), sides_swap ? stored_height : stored_width,
                    sides_swap ? stored_width : stored_height);
}

std::array<float, 3> linear_colour(char q) {
    switch (q) {
    case 'R': return {0.7f, 0.05f, 0.05f};
    case 'G': return {0.05f, 0.6f, 0.05f};
    case 'B': return {0.05f, 0.05f, 0.7f};
    default: return {0.7f, 0.7f, 0.7f};
    }
}

std::uint32_t srgb_colour(char q) {
    switch (q) {
    case 'R': return 0xE01010;
    case 'G': return 0x10C010;
    case 'B': return 0x1010E0;
    default: return 0xE0E0E0;
    }
}

char colour_name(qv::pixel_argb p) {
    const int r = int(qv::argb_red(p)), g = int(qv::argb_green(p)), b = int(qv::argb_blue(p));
    const int high = std::max({r, g, b}), low = std::min({r, g, b});
    if (high - low < 60)
        return low > 120 ? 'W' : '?';
    return high == r ? 'R' : high == g ? 'G' : 'B';
}

// The size and the colours at the quadrants' centres, as a viewer shows the image: "48x64 RGBW";
// for a picture decoded smaller, its shape instead of its size: "portrait RGBW".
std::string as_shown(const photo& image, bool exact_size = true) {
    const int w = image.width(), h = image.height();
    std::string seen = exact_size ? std::to_string(w) + "x" + std::to_string(h) + " "
                                  : std::string(w < h ? "portrait " : "landscape ");
    if (!image || image.bytes_per_pixel() != 4)
        return seen + "(no 32-bit pixels)";
    for (const QPoint& p : {QPoint(w / 4, h / 4), QPoint(3 * w / 4, h / 4), QPoint(w / 4, 3 * h / 4),
                            QPoint(3 * w / 4, 3 * h / 4)})
        seen += colour_name(image.get(p.x(), p.y()));
    return seen;
}

std::string exiftool_text(int exif) {
    switch (exif) {
    case 3: return "Rotate 180";
    case 5: return "Mirror horizontal and rotate 270 CW";
    case 6: return "Rotate 90 CW";
    case 8: return "Rotate 270 CW";
    default: return "Horizontal (normal)";
    }
}

// One orientation a test, so that they run side by side.
class orientation_roads : public testing::TestWithParam<int> {
protected:
    QString write_jpeg(int exif) const {
        const QString path = dir.path(QString("tagged_%1.jpg").arg(exif));
        const qv::freeimage_bitmap dib = fixtures::rgb24(
            stored_width, stored_height, [exif](int x, int y) { return srgb_colour(stored_quadrant(exif, x, y)); });
        fixtures::save(dib.get(), FIF_JPEG, path, JPEG_QUALITYSUPERB);
        metadata_fixtures::set_tags(path, {QString("-Orientation#=%1").arg(exif)});
        return path;
    }
    QString write_camera_raw(int exif) const {
        const QString path = dir.path(QString("tagged_%1.dng").arg(exif));
        fixtures::write_dng(
            path, stored_width, stored_height,
            [exif](int x, int y) { return linear_colour(stored_quadrant(exif, x, y)); }, exif);
        return path;
    }

    // The export's road: loaded without a turn, saved with its metadata; then shown as a viewer
    // that honours the written tag shows it.
    std::string exported(const QString& path, std::string& read_tag, std::string& written_tag) const {
        const photo loaded(path, false, false, false);
        read_tag = loaded.metadata.at("Orientation");
        const QString out = path + ".export.jpg";
        if (!loaded.save(out, "", 85, false, true, false, false))
            return "not saved";
        written_tag = metadata_fixtures::tag_of(out, "Orientation");
        photo shown(out, true, false, false);
        shown.correct_orientation(qv::orientation_code_from_text(written_tag));
        return as_shown(shown);
    }

    fixtures::scratch dir;
};

TEST_P(orientation_roads, every_road_shows_the_picture_upright_once_for_jpeg_and_camera_raw) {
    const int exif = GetParam();
    const std::string upright = exif >= 5 ? "48x64 RGBW" : "64x48 RGBW";
    const std::string upright_shape = exif >= 5 ? "portrait RGBW" : "landscape RGBW";
    const QString jpeg = write_jpeg(exif);
    const QString raw = write_camera_raw(exif);

    for (const QString& path : {jpeg, raw}) {
        const std::string file = QFileInfo(path).fileName().toStdString();
        EXPECT_EQ(as_shown(photo(path, false, false, true)), upright) << file << ": preview";
        EXPECT_EQ(as_shown(photo(path, true, false, true)), upright) << file << ": thumbnail, direct load";
        EXPECT_EQ(as_shown(qv::load_reduced(path, 112), false), upright_shape) << file << ": thumbnail, reduced load";
        std::string read_tag, written_tag;
        EXPECT_EQ(exported(path, read_tag, written_tag), upright) << file << ": export, written tag " << written_tag;
        // A JPEG keeps its stored pixels and its tag; LibRaw has turned the camera file, so its
        // map, and the file exported with it, say that it stands upright.
        EXPECT_EQ(read_tag, path == jpeg ? exiftool_text(exif) : "Horizontal (normal)") << file;
        EXPECT_EQ(written_tag, read_tag) << file;
    }
}

INSTANTIATE_TEST_SUITE_P(tagged, orientation_roads, testing::Values(1, 3, 6, 8, 5),
                         [](const testing::TestParamInfo<int>& info) { return "exif_" + std::to_string(info.param); });

}  // namespace
