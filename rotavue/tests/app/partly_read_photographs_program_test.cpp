// Photographs damaged inside their coded data (a strip of ten corrupt or all zeros, every strip's
// byte count halved, a corrupt tile, a PNG's corrupt image data), each made twice with the same
// damage: in RGBA, which the library's usual decoder reads, and as grey with alpha (or a grey PNG
// below 8 bits with a transparent grey), which the format's own library decodes. Exported in one
// series through the real program, the grey one is answered as the RGBA one is: exported as far
// as it could be read, with the reason, where the RGBA one is, and there the strips that were not
// damaged show the photograph's colours; left out where the RGBA one is.
#include "fixtures.h"
#include "remote_program.h"
#include "shown_colours.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using app_test::convert;
using app_test::looked_at;
using app_test::near;
using app_test::rgba;
using app_test::shown_colour;

constexpr int photo_width = 240;
constexpr int photo_height = 160;  // ten strips of 16 rows

enum class answered { whole, in_part, left_out };

const char* name_of(answered a) {
    return a == answered::whole ? "whole" : a == answered::in_part ? "read only in part" : "left out";
}

// How the export's answer names the photograph at `path`.
answered how_answered(const QString& message, const QString& path) {
    if (message.contains(QStringLiteral("The photograph %1 could be read only in part (").arg(path)))
        return answered::in_part;
    if (message.contains(QStringLiteral("Can't read the photograph %1").arg(path)))
        return answered::left_out;
    return answered::whole;
}

// A kind of damaged photograph, made both ways.
struct damaged_kind {
    const char* name;
    QStringList layout;  // ImageMagick's options for the TIFF's layout; empty: a PNG
    fixtures::strile_damage damage;
    answered expected;  // how the RGBA one is answered
    // Where both show what was photographed: in strips the damage left alone.
    std::vector<QPointF> intact;
};

const QStringList strips = {"-depth", "8", "-compress", "zip", "-define", "tiff:rows-per-strip=16"};

const std::vector<damaged_kind>& kinds() {
    static const std::vector<damaged_kind> all = {
        {"one corrupt strip", strips, fixtures::strile_damage::corrupt_one, answered::in_part, {{0.5, 0.1}, {0.5, 0.9}}},
        {"one strip of zeros", strips, fixtures::strile_damage::zeros_one, answered::in_part, {{0.5, 0.1}, {0.5, 0.9}}},
        {"byte counts halved 16 bits",
         {"-depth", "16", "-compress", "zip", "-define", "tiff:rows-per-strip=16"},
         fixtures::strile_damage::counts_halved,
         answered::in_part,
         {}},
        // The middle strip is the first of a later plane.
        {"one corrupt strip of separate planes", strips + QStringList{"-interlace", "plane"},
         fixtures::strile_damage::corrupt_one, answered::in_part, {{0.5, 0.3}, {0.5, 0.9}}},
        {"one corrupt tile", {"-depth", "8", "-compress", "zip", "-define", "tiff:tile-geometry=48x48"},
         fixtures::strile_damage::corrupt_one, answered::left_out, {}},
        {"corrupt image data", {}, fixtures::strile_damage::corrupt_one, answered::left_out, {}},
    };
    return all;
}

class partly_read_photographs : public ::testing::Test {
protected:
    // Writes the photograph `kind` in RGBA (grey with alpha when `grey`) undamaged and damaged;
    // the damaged one's path.
    QString make(const damaged_kind& kind, bool grey, const QString& base) {
        const QString whole = home.path("whole/") + base;
        QDir().mkpath(home.path("whole"));
        if (kind.layout.isEmpty() && grey) {
            const auto greys = [](int x, int) { return x < photo_width / 2 ? 1 / 3.0 : 2 / 3.0; };
            fixtures::write_file(whole, fixtures::grey_png_with_transparent_grey(photo_width, photo_height, 2, greys, 0.0));
        } else {
            QStringList picture = {"-size", QStringLiteral("%1x%2").arg(photo_width).arg(photo_height),
                                   "gradient:#3060a0-#f0d090"};
            if (grey)
                picture << "-colorspace" << "Gray";
            picture << "-alpha" << "set" << "-channel" << "A" << "-evaluate" << "set" << "80%" << "+channel";
            convert(picture + kind.layout + QStringList{(kind.layout.isEmpty() ? "PNG32:" : "") + whole});
        }
        const fixtures::bytes bytes = fixtures::read_file(whole);
        const QString damaged = home.path("photos/") + base;
        fixtures::write_file(damaged, kind.layout.isEmpty() ? fixtures::with_corrupt_image_data(bytes)
                                                            : fixtures::with_damaged_striles(bytes, kind.damage));
        return damaged;
    }

    app_test::program_home home;
    std::unique_ptr<app_test::rotavue_process> program;
    app_test::remote_test_client controller;
};

TEST_F(partly_read_photographs, grey_ones_are_answered_and_exported_as_rgba_ones) {
    QStringList photos;
    // The first photograph, whole: the sizes and the pictures' format (PNG) come from it.
    photos << home.path("photos/01 first.png");
    convert({"-size", QStringLiteral("%1x%2").arg(photo_width).arg(photo_height), "xc:#e05020", "PNG32:" + photos.back()});
    for (std::size_t k = 0; k < kinds().size(); ++k) {
        const QString suffix = kinds()[k].layout.isEmpty() ? "png" : "tif";
        photos << make(kinds()[k], false, QStringLiteral("%1a rgba.%2").arg(k + 2, 2, 10, QLatin1Char('0')).arg(suffix));
        photos << make(kinds()[k], true, QStringLiteral("%1b grey.%2").arg(k + 2, 2, 10, QLatin1Char('0')).arg(suffix));
    }
    ASSERT_FALSE(HasFailure());
    home.store_output_boxes(120, 200, false);
    const QVariantMap answer = app_test::start_and_export(home, program, controller, photos);
    const QString message = answer.value("Message").toString();
    EXPECT_EQ(answer.value("Result").toString(), "error");

    for (std::size_t k = 0; k < kinds().size(); ++k) {
        const damaged_kind& kind = kinds()[k];
        const QString& rgba_photo = photos[int(1 + 2 * k)];
        const QString& grey_photo = photos[int(2 + 2 * k)];
        EXPECT_STREQ(name_of(how_answered(message, rgba_photo)), name_of(kind.expected)) << kind.name;
        EXPECT_STREQ(name_of(how_answered(message, grey_photo)), name_of(kind.expected)) << kind.name;
        if (kind.expected != answered::in_part)
            continue;
        for (const QString& photo : {rgba_photo, grey_photo}) {
            const int column = photos.indexOf(photo);
            for (const char* prefix : {"", "full_"}) {
                const QString picture = home.path(QStringLiteral("www/shoe/%1%2_%3.png").arg(prefix).arg(0).arg(column));
                if (!export_fixtures::is_whole_picture(picture)) {
                    ADD_FAILURE() << kind.name << ": no picture " << picture.toStdString();
                    continue;
                }
                const QString whole = home.path("whole/") + QFileInfo(photo).fileName();
                for (const QPointF& point : kind.intact) {
                    const rgba photographed = shown_colour(whole, {point, false});
                    const rgba shown = shown_colour(picture, {point, false});
                    EXPECT_TRUE(near(shown, photographed, 6))
                        << kind.name << ": " << QFileInfo(picture).fileName().toStdString() << " of "
                        << QFileInfo(photo).fileName().toStdString() << " shows " << shown << " at (" << point.x()
                        << ", " << point.y() << ") where the photograph shows " << photographed;
                }
            }
        }
    }
    EXPECT_FALSE(HasFailure()) << message.toStdString() << "\n" << program->output();
}

}  // namespace
