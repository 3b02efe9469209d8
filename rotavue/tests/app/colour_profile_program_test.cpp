// Photographs with an Adobe RGB profile where the image library does not hand it over by itself,
// exported through the real program: a PNG's embedded profile (its iCCP chunk) and a TIFF's
// profile beside camera tags (an EXIF directory), 8 and 16 bits a channel, with and without alpha,
// scaled and copied, as PNG and as JPEG. Every picture must show the colours its photograph shows:
// each, converted to sRGB through its own embedded profile, is compared with the photograph
// converted through its own (ImageMagick does both, as a user's viewer would). A photograph of a
// kind the library can't hold is refused with the reason; ordinary CMYK TIFFs are exported.
#include "export_fixtures.h"
#include "fixtures.h"
#include "remote_program.h"
#include "shown_colours.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

using app_test::convert;
using app_test::near;
using app_test::program_timeout_ms;
using app_test::looked_at;
using app_test::rgba;
using app_test::rotavue_process;
using app_test::shown_colour;
using app_test::shown_colours;
using app_test::srgb_profile;

// Debian's icc-profiles-free.
const QString adobe_profile = QStringLiteral("/usr/share/color/icc/compatibleWithAdobeRGB1998.icc");

constexpr int photo_width = 240;
constexpr int photo_height = 160;

// A kind of photograph, as ImageMagick writes it with the Adobe RGB profile: its values are the
// sRGB colour converted into Adobe RGB, where they are much less red.
struct photograph_kind {
    const char* file;
    QStringList options;  // ImageMagick's, before the output name
    QString output_prefix;  // the encoder and pixel layout ImageMagick is to write
    bool camera_tags;       // Make, Model and DateTimeOriginal, the date in an EXIF directory
};

const std::vector<photograph_kind>& kinds() {
    static const std::vector<photograph_kind> all = {
        {"01 png 8 bits.png", {"-depth", "8"}, "PNG24:", false},
        {"02 png 8 bits alpha.png", {"-depth", "8"}, "PNG32:", false},
        {"03 png 16 bits.png", {"-depth", "16"}, "PNG48:", false},
        {"04 png 16 bits alpha.png", {"-depth", "16"}, "PNG64:", false},
        {"05 tiff 8 bits.tif", {"-depth", "8", "-alpha", "off", "-compress", "lzw"}, "", true},
        {"06 tiff 8 bits alpha.tif", {"-depth", "8", "-alpha", "on", "-compress", "lzw"}, "", true},
        {"07 tiff 16 bits.tif", {"-depth", "16", "-alpha", "off", "-compress", "lzw"}, "", true},
        {"08 tiff 16 bits alpha.tif", {"-depth", "16", "-alpha", "on", "-compress", "lzw"}, "", true},
    };
    return all;
}

// How the program is set to export: the branch (the photographs are larger than the preview box,
// or not) and the format ("always_export_jpeg", or as the first photograph, a PNG).
struct export_configuration {
    const char* name;
    bool scaled;
    bool jpeg;
};

void PrintTo(const export_configuration& c, std::ostream* out) {
    *out << c.name;
}

class colour_profiles : public ::testing::TestWithParam<export_configuration> {
protected:
    // Writes a photograph of `kind` in photos/ in one orange-red; its path.
    QString make_photograph(const photograph_kind& kind) {
        const QString path = home.path("photos/") + kind.file;
        convert(QStringList{"-size", QStringLiteral("%1x%2").arg(photo_width).arg(photo_height), "xc:#e05020"} +
                kind.options + QStringList{"-profile", srgb_profile, "-profile", adobe_profile, kind.output_prefix + path});
        if (kind.camera_tags)
            export_fixtures::set_text_tags(path, {{"Make", "Studio North"},
                                                  {"Model", "Turntable 3"},
                                                  {"DateTimeOriginal", "2024:05:06 07:08:09"}});
        return path;
    }

    // Starts the program set up as `c` and exports `photos` in one row as "shoe" into www/; the answer.
    QVariantMap export_as(const export_configuration& c, const QStringList& photos) {
        // Scaled: a preview box below the photographs' size; copied: one that holds them.
        home.store_output_boxes(c.scaled ? 120 : 400, c.scaled ? 200 : 400, c.jpeg);
        return app_test::start_and_export(home, program, controller, photos);
    }

    // Exports `photos` as `c` into one row and looks at each picture, preview and full size, at
    // each of `points`: it must show, within `tolerance`, what its photograph shows there
    // (`expected[photograph][point]`, laid over white for JPEG output).
    void expect_pictures_show(const export_configuration& c, const QStringList& photos,
                              const std::vector<QPointF>& points, const std::vector<std::vector<rgba>>& expected,
                              int tolerance) {
        const QVariantMap answer = export_as(c, photos);
        EXPECT_EQ(answer.value("Result").toString(), "ok") << answer.value("Message").toString().toStdString();
        const QString suffix = c.jpeg ? "jpg" : "png";
        int wrong = 0;
        std::vector<looked_at> looks;
        for (const QPointF& point : points)
            looks.push_back({point, false});
        for (int i = 0; i < photos.size(); ++i)
            for (const char* prefix : {"", "full_"}) {
                const QString picture = home.path(QStringLiteral("www/shoe/%1%2_%3.%4").arg(prefix).arg(0).arg(i).arg(suffix));
                const std::vector<rgba> shown_at = shown_colours(picture, looks);
                for (std::size_t p = 0; p < points.size(); ++p) {
                    const rgba& shown = shown_at[p];
                    const rgba& photographed = expected[std::size_t(i)][p];
                    if (!near(shown, photographed, tolerance)) {
                        ++wrong;
                        ADD_FAILURE() << QFileInfo(picture).fileName().toStdString() << " of "
                                      << QFileInfo(photos[i]).fileName().toStdString() << " shows " << shown << " at ("
                                      << points[p].x() << ", " << points[p].y() << ") where the photograph shows "
                                      << photographed;
                    }
                }
            }
        EXPECT_EQ(wrong, 0) << "of " << 2 * points.size() * std::size_t(photos.size())
                            << " looks at pictures; the program's log:\n"
                            << program->output();
    }

    app_test::program_home home;
    std::unique_ptr<rotavue_process> program;
    app_test::remote_test_client controller;
};

TEST_P(colour_profiles, every_picture_shows_the_colours_of_its_photograph) {
    const export_configuration c = GetParam();
    QStringList photos;
    std::vector<std::vector<rgba>> expected;
    for (const photograph_kind& kind : kinds()) {
        photos << make_photograph(kind);
        expected.push_back({shown_colour(photos.back())});
        // The fixture is what it should be: the Adobe RGB values differ from the sRGB colour.
        ASSERT_TRUE(near(expected.back()[0], {224, 80, 32, 255}, 3)) << kind.file << " shows " << expected.back()[0];
    }
    ASSERT_FALSE(HasFailure());
    expect_pictures_show(c, photos, {{0.5, 0.5}}, expected, 8);
}

// Grey photographs, with and without transparency, in PNG and TIFF, with grey profiles of ICC
// versions 2 (linear) and 4 (gamma 1.8) and without any: every picture shows the grey the
// photograph shows, where it is opaque and where it is partly transparent (its transparency kept in
// a PNG, laid over white in a JPEG).
TEST_P(colour_profiles, grey_photographs_show_their_grey_and_keep_their_transparency) {
    const export_configuration c = GetParam();
    const QString linear = QStringLiteral("/usr/share/color/icc/Gray.icc");
    const QString gamma_18 = home.path("grey gamma 1.8 v4.icc");
    fixtures::write_file(gamma_18, fixtures::grey_profile_bytes(1.8, 4.3));
    // A gradient from dark to light, its upper right part 60 % opaque.
    const QStringList grey = {"-size", QStringLiteral("%1x%2").arg(photo_width).arg(photo_height),
                              "gradient:#3060a0-#f0d090", "-colorspace", "Gray"};
    const QStringList grey_alpha =
        grey + QStringList{"-alpha", "set", "-region",
                           QStringLiteral("%1x%2+%1+0").arg(photo_width / 2).arg(photo_height / 4),
                           "-channel", "A", "-evaluate", "set", "60%", "+channel", "+region"};
    struct grey_kind {
        const char* file;
        QStringList options;
    };
    const std::vector<grey_kind> greys = {
        {"01 grey alpha 8 bits linear.png", grey_alpha + QStringList{"-depth", "8", "-profile", linear}},
        {"02 grey alpha 16 bits gamma 1.8.png", grey_alpha + QStringList{"-depth", "16", "-profile", gamma_18}},
        {"03 grey alpha 16 bits.tif", grey_alpha + QStringList{"-depth", "16", "-compress", "LZW"}},
        {"04 grey alpha 16 bits linear.tif", grey_alpha + QStringList{"-depth", "16", "-compress", "LZW", "-profile", linear}},
        {"05 grey alpha 8 bits.tif", grey_alpha + QStringList{"-depth", "8", "-compress", "LZW"}},
        {"06 grey alpha 8 bits gamma 1.8.tif", grey_alpha + QStringList{"-depth", "8", "-profile", gamma_18}},
        {"07 grey 8 bits linear.png", grey + QStringList{"-depth", "8", "-profile", linear}},
        {"08 grey 16 bits linear.tif", grey + QStringList{"-depth", "16", "-compress", "LZW", "-profile", linear}},
    };
    // The middle of the picture, opaque; a point where it is 60 % opaque, and one of the same grey
    // beside it, opaque.
    const std::vector<QPointF> points = {{0.5, 0.5}, {0.75, 0.125}, {0.25, 0.125}};
    QStringList photos;
    std::vector<std::vector<rgba>> expected;
    for (const grey_kind& kind : greys) {
        photos << home.path("photos/") + kind.file;
        convert(kind.options + QStringList{photos.back()});
        expected.emplace_back();
        for (const QPointF& point : points)
            expected.back().push_back(shown_colour(photos.back(), {point, c.jpeg}));
    }
    // The fixtures are what they should be: a profile shows another grey than the values.
    ASSERT_TRUE(near(shown_colour(photos[0], {{0.75, 0.125}, false}), {171, 171, 171, 154}, 2))
        << shown_colour(photos[0], {{0.75, 0.125}, false});
    ASSERT_FALSE(HasFailure());
    expect_pictures_show(c, photos, points, expected, 3);
}

// Grey kinds whose transparency the library's usual decoder loses: grey PNGs of 1, 2 and 4 bits
// whose tRNS chunk makes one grey transparent, with and without a grey profile, and grey TIFFs of
// two samples whose writer left out the ExtraSamples tag (libtiff calls the second sample
// unspecified; ImageMagick and vips take it as alpha, unassociated). Every picture shows what its
// photograph shows: the transparent grey transparent (white in a JPEG), the grey beside it as its
// profile shows it, the TIFF's partly transparent part as partly transparent.
TEST_P(colour_profiles, rare_grey_kinds_keep_their_transparency) {
    const export_configuration c = GetParam();
    const fixtures::bytes linear = fixtures::read_file(QStringLiteral("/usr/share/color/icc/Gray.icc"));
    ASSERT_FALSE(linear.empty());
    // The upper right quarter is the picture's transparent part; the left half and the lower right
    // quarter are opaque greys.
    const auto in_transparent_part = [](int x, int y) { return x >= photo_width / 2 && y < photo_height / 4; };
    const auto greys = [in_transparent_part](double transparent, double left, double right) {
        return [=](int x, int y) { return in_transparent_part(x, y) ? transparent : x < photo_width / 2 ? left : right; };
    };
    struct png_kind {
        const char* file;
        int bits;
        double transparent, left, right;  // the greys, as fractions of the greatest value
        bool profile;
    };
    const std::vector<png_kind> pngs = {
        {"01 grey 1 bit transparent white.png", 1, 1.0, 0.0, 0.0, false},
        {"02 grey 2 bits.png", 2, 1 / 3.0, 2 / 3.0, 1.0, false},
        {"03 grey 2 bits linear.png", 2, 1 / 3.0, 2 / 3.0, 1.0, true},
        {"04 grey 4 bits.png", 4, 3 / 15.0, 10 / 15.0, 1.0, false},
        {"05 grey 4 bits linear.png", 4, 3 / 15.0, 10 / 15.0, 1.0, true},
    };
    QStringList photos;
    for (const png_kind& kind : pngs) {
        photos << home.path("photos/") + kind.file;
        fixtures::write_file(photos.back(), fixtures::grey_png_with_transparent_grey(
                                                photo_width, photo_height, kind.bits,
                                                greys(kind.transparent, kind.left, kind.right), kind.transparent,
                                                {kind.profile ? linear : fixtures::bytes()}));
    }
    const auto gradient = [](int x, int) { return 0.2 + 0.7 * x / (photo_width - 1); };
    const auto alpha = [in_transparent_part](int x, int y) { return in_transparent_part(x, y) ? 0.4 : 1.0; };
    for (const int bits : {8, 16}) {
        photos << home.path("photos/") + QStringLiteral("0%1 grey alpha %2 bits untagged.tif").arg(photos.size() + 1).arg(bits);
        fixtures::grey_tiff_layout untagged{bits};
        untagged.extras_tagged = false;
        fixtures::write_grey_tiff(photos.back(), photo_width, photo_height, untagged, gradient, alpha);
    }
    // The transparent part; the opaque greys of the left half and the lower right quarter.
    const std::vector<QPointF> points = {{0.75, 0.125}, {0.25, 0.5}, {0.75, 0.75}};
    std::vector<std::vector<rgba>> expected;
    for (const QString& photo : photos) {
        expected.emplace_back();
        for (const QPointF& point : points)
            expected.back().push_back(shown_colour(photo, {point, c.jpeg}));
    }
    // The fixtures are what they should be: transparent where they should be, as a viewer reads them.
    for (int i = 0; i < photos.size(); ++i) {
        const rgba transparent_part = shown_colour(photos[i], {points[0], false});
        EXPECT_EQ(transparent_part.alpha, i < int(pngs.size()) ? 0 : 102)
            << photos[i].toStdString() << " shows " << transparent_part;
    }
    EXPECT_FALSE(near(shown_colour(photos[2], {points[1], false}), shown_colour(photos[1], {points[1], false}), 8))
        << "the linear profile shows another grey";
    ASSERT_FALSE(HasFailure());
    expect_pictures_show(c, photos, points, expected, 3);
}

// PNGs with the profiles photographs carry, from the smallest to a large one of lookup tables
// (10 MB, more than libpng takes of a chunk unless asked): every picture shows the photograph's
// colours.
TEST_P(colour_profiles, png_profiles_small_and_large_show_their_colours) {
    const export_configuration c = GetParam();
    const QString lut_profile = home.path("adobe in tables.icc");
    fixtures::write_file(lut_profile, fixtures::lut_rgb_profile_bytes(81));
    ASSERT_GT(QFileInfo(lut_profile).size(), 9'000'000);
    const QString size = QStringLiteral("%1x%2").arg(photo_width).arg(photo_height);
    QStringList photos;
    std::vector<std::vector<rgba>> expected;
    for (const QString& profile : {srgb_profile, adobe_profile, lut_profile}) {
        photos << home.path("photos/") + QStringLiteral("0%1 %2.png").arg(photos.size() + 1).arg(QFileInfo(profile).baseName());
        convert({"-size", size, "xc:#e05020", "-profile", srgb_profile, "-profile", profile, "PNG24:" + photos.back()});
        expected.push_back({shown_colour(photos.back())});
        EXPECT_TRUE(near(expected.back()[0], {224, 80, 32, 255}, 3)) << photos.back().toStdString() << " shows " << expected.back()[0];
    }
    // The fixture is what it should be: the values in the file differ from the colour shown.
    const std::optional<QByteArray> values = convert({photos.back(), "-format", "%[pixel:p{0,0}]", "info:"});
    EXPECT_NE(values.value_or(""), "srgb(224,80,32)") << values.value_or("").toStdString();
    ASSERT_FALSE(HasFailure());
    expect_pictures_show(c, photos, {{0.5, 0.5}}, expected, 8);
}

INSTANTIATE_TEST_SUITE_P(branches_and_formats, colour_profiles,
                         ::testing::Values(export_configuration{"scaled_as_png", true, false},
                                           export_configuration{"scaled_as_jpeg", true, true},
                                           export_configuration{"copied_as_png", false, false},
                                           export_configuration{"copied_as_jpeg", false, true}),
                         [](const ::testing::TestParamInfo<export_configuration>& info) { return info.param.name; });

// A 16-bit CMYK TIFF with an alpha channel is a kind FreeImage can't hold: named with that reason,
// within a series and as its first photograph. CMYK TIFFs without alpha are exported.
TEST_F(colour_profiles, a_kind_of_photograph_the_library_cant_hold_is_refused_with_the_reason) {
    const QString size = QStringLiteral("%1x%2").arg(photo_width).arg(photo_height);
    const QString first = home.path("photos/01 first.png");
    const QString unsupported = home.path("photos/02 cmyk 16 bits alpha.tif");
    const QStringList ordinary = {home.path("photos/03 cmyk 8 bits.tif"), home.path("photos/04 cmyk 16 bits.tif")};
    convert({"-size", size, "xc:#e05020", "PNG24:" + first});
    convert({"-size", size, "xc:#e05020", "-colorspace", "CMYK", "-depth", "16", "-alpha", "on", unsupported});
    convert({"-size", size, "xc:#e05020", "-colorspace", "CMYK", "-depth", "8", ordinary[0]});
    convert({"-size", size, "xc:#e05020", "-colorspace", "CMYK", "-depth", "16", ordinary[1]});
    ASSERT_FALSE(HasFailure());

    const QVariantMap answer = export_as({"scaled_as_jpeg", true, true}, QStringList{first, unsupported} + ordinary);
    const QString message = answer.value("Message").toString();
    EXPECT_EQ(answer.value("Result").toString(), "error");
    EXPECT_TRUE(message.contains(unsupported) && message.contains("not supported") && message.contains("CMYK") &&
                message.contains("alpha"))
        << message.toStdString();
    for (const char* picture : {"0_0.jpg", "full_0_0.jpg", "0_2.jpg", "full_0_2.jpg", "0_3.jpg", "full_0_3.jpg"})
        EXPECT_TRUE(export_fixtures::is_whole_picture(home.path("www/shoe/") + picture)) << picture;
    EXPECT_FALSE(QFileInfo::exists(home.path("www/shoe/0_1.jpg")));
    // CMYK ink of orange-red: far more red than blue once converted.
    const rgba cmyk = shown_colour(home.path("www/shoe/full_0_3.jpg"));
    EXPECT_GT(cmyk.red, cmyk.blue + 100) << cmyk;

    // As the first photograph, it is the one the output sizes would be computed from.
    controller.send("DoAction", {{"Name", "Reset"}});
    controller.ask_export({unsupported}, home.path("www"), "alone");
    ASSERT_TRUE(controller.wait_for_messages(2, program_timeout_ms)) << program->output();
    const QString first_message = controller.received.back().args.value("Message").toString();
    EXPECT_EQ(controller.received.back().args.value("Result").toString(), "error");
    EXPECT_TRUE(first_message.contains(unsupported) && first_message.contains("not supported") &&
                first_message.contains("CMYK") && first_message.contains("alpha"))
        << first_message.toStdString();
    EXPECT_TRUE(program->running());
}

// A profile larger than a JPEG's markers can carry (255 markers of 65,519 bytes): the pictures
// are converted into sRGB and carry sRGB, as ExifTool reads it back, and show the photograph's
// colours.
TEST_F(colour_profiles, a_profile_too_large_for_a_jpeg_is_converted_into_srgb) {
    // Adobe RGB, its declared size (the header's first four bytes, big-endian) padded to 20 MB.
    fixtures::bytes padded = fixtures::read_file(adobe_profile);
    ASSERT_FALSE(padded.empty());
    constexpr std::uint32_t padded_size = 20'000'000;
    padded.resize(padded_size, 0);
    for (int i = 0; i < 4; ++i)
        padded[std::size_t(i)] = static_cast<unsigned char>(padded_size >> (24 - 8 * i));
    const QString profile = home.path("padded adobe.icc");
    fixtures::write_file(profile, padded);
    const QString photo = home.path("photos/01 large profile.tif");
    convert({"-size", QStringLiteral("%1x%2").arg(photo_width).arg(photo_height), "xc:#e05020", "-profile", srgb_profile,
             "-profile", profile, "-compress", "lzw", photo});
    const rgba expected = shown_colour(photo);
    ASSERT_TRUE(near(expected, {224, 80, 32, 255}, 3)) << expected;

    const QVariantMap answer = export_as({"scaled_as_jpeg", true, true}, {photo});
    EXPECT_EQ(answer.value("Result").toString(), "ok") << answer.value("Message").toString().toStdString();
    for (const char* name : {"0_0.jpg", "full_0_0.jpg"}) {
        const QString picture = home.path("www/shoe/") + name;
        EXPECT_EQ(export_fixtures::text_tags_of(picture, {"ProfileDescription"}),
                  (std::map<std::string, std::string>{{"ProfileDescription", "sRGB built-in"}}))
            << name << ": " << program->output();
        const rgba shown = shown_colour(picture);
        EXPECT_TRUE(near(shown, expected, 8)) << name << " shows " << shown << " where the photograph shows " << expected;
    }
}

}  // namespace
