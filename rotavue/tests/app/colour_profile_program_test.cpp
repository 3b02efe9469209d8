// Photographs with an Adobe RGB profile where the image library does not hand it over by itself,
// exported through the real program: a PNG's embedded profile (its iCCP chunk) and a TIFF's
// profile beside camera tags (an EXIF directory), 8 and 16 bits a channel, with and without alpha,
// scaled and copied, as PNG and as JPEG. Every picture must show the colours its photograph shows:
// each, converted to sRGB through its own embedded profile, is compared with the photograph
// converted through its own (ImageMagick does both, as a user's viewer would). A photograph of a
// kind the library can't hold is refused with the reason; ordinary CMYK TIFFs are exported.
#include "export_fixtures.h"
#include "remote_program.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using app_test::program_timeout_ms;
using app_test::rotavue_process;

// Debian's icc-profiles-free.
const QString srgb_profile = QStringLiteral("/usr/share/color/icc/sRGB.icc");
const QString adobe_profile = QStringLiteral("/usr/share/color/icc/compatibleWithAdobeRGB1998.icc");

constexpr int photo_width = 240;
constexpr int photo_height = 160;

// ImageMagick's `convert` with these arguments; its standard output, or nothing when it failed.
std::optional<QByteArray> convert(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("convert"), arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << "convert " << arguments.join(' ').toStdString() << ": " << process.readAllStandardError().toStdString();
        return std::nullopt;
    }
    return process.readAllStandardOutput();
}

struct rgb {
    int red = -1, green = -1, blue = -1;
};

std::ostream& operator<<(std::ostream& out, const rgb& c) {
    return out << c.red << "/" << c.green << "/" << c.blue;
}

bool near(const rgb& a, const rgb& b, int tolerance) {
    return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
           std::abs(a.blue - b.blue) <= tolerance;
}

// The colour the middle of the picture shows: converted to sRGB through the profile the file
// carries (one without a profile is taken as sRGB), in 8 bits a channel.
rgb shown_colour(const QString& path) {
    const std::optional<QByteArray> text =
        convert({path, "-profile", srgb_profile, "-gravity", "center", "-crop", "1x1+0+0", "+repage", "-alpha", "off",
                 "-depth", "8", "txt:-"});
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("\\((\\d+),(\\d+),(\\d+)")).match(QString::fromLatin1(text.value_or("")));
    if (!m.hasMatch())
        return {};
    return {m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()};
}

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
        const char* preview = c.scaled ? "120" : "400";
        home.store_setting("output_width", preview);
        home.store_setting("output_height", preview);
        home.store_setting("output_full_width", c.scaled ? "200" : "400");
        home.store_setting("output_full_height", c.scaled ? "200" : "400");
        home.store_setting("always_export_jpeg", c.jpeg);
        return app_test::start_and_export(home, program, controller, photos);
    }

    app_test::program_home home;
    std::unique_ptr<rotavue_process> program;
    app_test::remote_test_client controller;
};

TEST_P(colour_profiles, every_picture_shows_the_colours_of_its_photograph) {
    const export_configuration c = GetParam();
    QStringList photos;
    std::vector<rgb> expected;
    for (const photograph_kind& kind : kinds()) {
        photos << make_photograph(kind);
        expected.push_back(shown_colour(photos.back()));
        // The fixture is what it should be: the Adobe RGB values differ from the sRGB colour.
        ASSERT_TRUE(near(expected.back(), {224, 80, 32}, 3)) << kind.file << " shows " << expected.back();
    }
    ASSERT_FALSE(HasFailure());

    const QVariantMap answer = export_as(c, photos);
    EXPECT_EQ(answer.value("Result").toString(), "ok") << answer.value("Message").toString().toStdString();

    const QString suffix = c.jpeg ? "jpg" : "png";
    int wrong = 0;
    for (int i = 0; i < photos.size(); ++i)
        for (const char* prefix : {"", "full_"}) {
            const QString picture = home.path(QStringLiteral("www/shoe/%1%2_%3.%4").arg(prefix).arg(0).arg(i).arg(suffix));
            const rgb shown = shown_colour(picture);
            if (!near(shown, expected[std::size_t(i)], 8)) {
                ++wrong;
                ADD_FAILURE() << QFileInfo(picture).fileName().toStdString() << " of " << kinds()[std::size_t(i)].file
                              << " shows " << shown << " where the photograph shows " << expected[std::size_t(i)];
            }
        }
    EXPECT_EQ(wrong, 0) << "of " << 2 * photos.size() << " pictures; the program's log:\n" << program->output();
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
    const rgb cmyk = shown_colour(home.path("www/shoe/full_0_3.jpg"));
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

}  // namespace
