// Whole exports through the road, without a window, of small photographs made in code: the files
// and their names, both branches, the sizes, profile and tags read back, the modes, the central
// description, the counter, and what happens to photographs and files that can't be used.
#include "export_fixtures.h"
#include "fixtures.h"

#include "export/export_road.h"
#include "export/image_export.h"
#include "export/output_sizes.h"
#include "file_size_limit.h"

#include <qv/image/image_freeimage.h>
#include <stk/whole_file.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <clocale>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace spin_export;
using namespace export_fixtures;

QColor colour_of(int i) {
    return QColor::fromHsv((i * 47) % 360, 255, 120 + (i * 23) % 120);
}

// `count` tagged JPEG photographs of `size`, each of its own colour, named 01.jpg, 02.jpg, ...
QStringList make_photos(const scratch& s, int count, QSize size = {400, 300}, const QString& folder = "photos") {
    QDir().mkpath(s.path(folder));
    QStringList photos;
    for (int i = 0; i < count; ++i) {
        photos << s.path(QStringLiteral("%1/%2.jpg").arg(folder).arg(i + 1, 2, 10, QLatin1Char('0')));
        write_tagged_jpeg(photos.back(), size, colour_of(i));
    }
    return photos;
}

struct run {
    export_outcome outcome;
    recording_host host;
};

run export_into(const scratch& s, export_request request, const QString& out = "out") {
    run r;
    r.host.folder_answer = s.path(out);
    r.outcome = run_export(std::move(request), r.host);
    return r;
}

TEST(ExportRoad, ScaledPhotographsAreNamedByCellFromTheStartingColumn) {
    scratch s;
    const QStringList photos = make_photos(s, 6);
    for (const bool invert : {false, true}) {
        export_request request = request_for(photos);
        request.panel.images_horizontal = "3";
        request.panel.images_vertical = "2";
        request.panel.starting_horizontal = "2";
        request.panel.invert_rotation = invert;
        const QString out = invert ? "inverted" : "plain";
        const run r = export_into(s, request, out);
        ASSERT_TRUE(r.outcome.ok()) << r.outcome.summary().toStdString();
        EXPECT_EQ(r.outcome.images_written, 6);
        // Photograph 2 (index 1) starts every row; inverted, the columns run the other way.
        const std::vector<std::pair<int, const char*>> cells =
            invert ? std::vector<std::pair<int, const char*>>{{0, "0_1"}, {1, "0_0"}, {2, "0_2"}, {3, "1_1"}, {5, "1_2"}}
                   : std::vector<std::pair<int, const char*>>{{0, "0_2"}, {1, "0_0"}, {2, "0_1"}, {3, "1_2"}, {5, "1_1"}};
        for (const auto& [index, cell] : cells) {
            const QString folder = s.path(out + "/spin/");
            EXPECT_TRUE(same_colour(centre_colour(folder + cell + ".jpg"), colour_of(index))) << cell;
            EXPECT_TRUE(same_colour(centre_colour(folder + "full_" + cell + ".jpg"), colour_of(index))) << cell;
        }
        EXPECT_EQ(r.host.progress_calls, 6 + 1);  // after each photograph, and before the viewer
        EXPECT_EQ(r.host.busy_calls, 1);
    }
}

TEST(ExportRoad, WrittenPhotographsKeepProfileAndTagsAtTheirSizes) {
    scratch s;
    const QStringList photos = make_photos(s, 2);
    const run r = export_into(s, request_for(photos));
    ASSERT_TRUE(r.outcome.ok()) << r.outcome.summary().toStdString();
    const auto source = tags_of(photos[0]);
    ASSERT_FALSE(source.at("ProfileDescription").empty());
    const struct {
        const char* file;
        QSize size;
    } written[] = {{"0_0.jpg", {200, 150}}, {"full_0_0.jpg", {300, 225}}};
    for (const auto& w : written) {
        const QString path = s.path(QStringLiteral("out/spin/") + w.file);
        EXPECT_EQ(image_size(path), w.size) << w.file;
        const auto tags = tags_of(path);
        EXPECT_EQ(tags.at("ProfileDescription"), source.at("ProfileDescription")) << w.file;
        for (const char* tag : {"Make", "Model", "Artist"})
            EXPECT_EQ(tags.at(tag), source.at(tag)) << w.file << " " << tag;
        EXPECT_EQ(tags.at("ExifImageWidth"), std::to_string(w.size.width())) << w.file;
    }
}

TEST(ExportRoad, TextTagsReachTheExportedPicturesByteForByte) {
    const std::map<std::string, std::string> text_tags = {
        {"UserComment", "Studio North\nask studio@example.com"},
        {"ImageDescription", "first line\r\nsecond line\rthird"},
        {"Artist", "Name:\tAnn\tB."},
        {"Copyright", "bell\a escape\x1b[1m unit\x1f delete\x7f end"},
        {"XPComment", "C:\\Photos\\spin\\"},
        {"XPTitle", "  spaced at both ends  "},
        {"Comment", "\\n is text, so are \\t, \\x41, \\r and \\\\"},
        {"XMP-dc:Description", "line one\n$5 @home\tcost\\"},
    };
    std::vector<std::string> names;
    for (const auto& tag : text_tags)
        names.push_back(tag.first);
    scratch s;
    const QStringList photos = make_photos(s, 2);
    set_text_tags(photos[0], text_tags);
    ASSERT_EQ(text_tags_of(photos[0], names), text_tags) << "the photograph holds the tags";

    const run r = export_into(s, request_for(photos));
    ASSERT_TRUE(r.outcome.ok()) << r.outcome.summary().toStdString();
    for (const char* file : {"0_0.jpg", "full_0_0.jpg"}) {
        const auto exported = text_tags_of(s.path(QStringLiteral("out/spin/") + file), names);
        for (const auto& [name, value] : text_tags)
            EXPECT_EQ(exported.count(name) ? exported.at(name) : "(none)", value) << file << " " << name;
    }
}

TEST(ExportRoad, FullSizeOfThePhotographsOwnSizeIsCopiedOnlyWhenItsKindMatches) {
    scratch s;
    QStringList photos = make_photos(s, 2);
    const QString jpeg_named_jpeg = s.path("photos/03.jpeg");
    QFile::copy(photos[0], jpeg_named_jpeg);
    const QString png_named_jpg = s.path("photos/04.jpg");
    write_png(png_named_jpg, {400, 300}, Qt::darkCyan);
    photos << jpeg_named_jpeg << png_named_jpg;

    export_request request = request_for(photos);
    request.panel.output_full_width = "400";  // "100.00%": the full size is the photograph's
    request.panel.output_full_height = "300";
    const run r = export_into(s, request);
    ASSERT_TRUE(r.outcome.ok()) << r.outcome.summary().toStdString();
    const QString folder = s.path("out/spin/");
    EXPECT_EQ(file_bytes(folder + "full_0_0.jpg"), file_bytes(photos[0])) << "a JPEG named .jpg is copied";
    const QByteArray resaved = file_bytes(folder + "full_0_2.jpg");
    EXPECT_NE(resaved, file_bytes(jpeg_named_jpeg)) << "a .jpeg is saved again";
    EXPECT_EQ(image_size(folder + "full_0_2.jpg"), QSize(400, 300));
    EXPECT_TRUE(file_bytes(folder + "full_0_3.jpg").startsWith("\xFF\xD8\xFF")) << "a PNG under .jpg becomes a JPEG";
    EXPECT_TRUE(same_colour(centre_colour(folder + "full_0_3.jpg"), Qt::darkCyan));
}

TEST(ExportRoad, JpegOutputLaysHalfTransparentPixelsOverWhite) {
    scratch s;
    QDir().mkpath(s.path("photos"));
    const QString photo = s.path("photos/glass.png");
    write_png(photo, {400, 300}, QColor(0, 0, 0), 128);
    for (const bool always_jpeg : {true, false}) {
        export_request request = request_for({photo});
        request.settings.always_export_jpeg = always_jpeg;
        const QString out = always_jpeg ? "jpeg" : "png";
        const run r = export_into(s, request, out);
        ASSERT_TRUE(r.outcome.ok()) << r.outcome.summary().toStdString();
        if (always_jpeg) {
            EXPECT_TRUE(same_colour(centre_colour(s.path("jpeg/spin/0_0.jpg")), QColor(127, 127, 127), 2));
        } else {
            const QImage preview(s.path("png/spin/0_0.png"));
            EXPECT_EQ(qAlpha(preview.pixel(100, 75)), 128) << "PNG keeps its transparency";
        }
    }
}

TEST(ExportRoad, SixteenBitPhotographsAreExported) {
    scratch s;
    QDir().mkpath(s.path("photos"));
    const QString photo = s.path("photos/deep.png");
    write_png16(photo, {400, 300}, QColor(200, 100, 50));
    const run r = export_into(s, request_for({photo}));
    ASSERT_TRUE(r.outcome.ok()) << r.outcome.summary().toStdString();
    EXPECT_TRUE(same_colour(centre_colour(s.path("out/spin/0_0.png")), QColor(200, 100, 50), 2));
    EXPECT_TRUE(same_colour(centre_colour(s.path("out/spin/full_0_0.png")), QColor(200, 100, 50), 2));
}

TEST(ExportRoad, CameraRawPhotographsAreMeasuredAndExportedThroughTheImageLibrary) {
    scratch s;
    QDir().mkpath(s.path("photos"));
    const QString photo = s.path("photos/shot.dng");
    // Green on the left half, blue on the right, as the sensor saw it.
    fixtures::write_dng(photo, 400, 300, [](int x, int) {
        return x < 200 ? std::array<float, 3>{0.05f, 0.6f, 0.05f} : std::array<float, 3>{0.05f, 0.05f, 0.6f};
    });
    const run r = export_into(s, request_for({photo}));
    ASSERT_TRUE(r.outcome.ok()) << r.outcome.summary().toStdString();
    EXPECT_EQ(image_size(s.path("out/spin/0_0.jpg")), QSize(200, 150));
    EXPECT_EQ(image_size(s.path("out/spin/full_0_0.jpg")), QSize(300, 225));
    const QImage preview(s.path("out/spin/0_0.jpg"));
    const QColor left = preview.pixelColor(50, 75);
    const QColor right = preview.pixelColor(150, 75);
    EXPECT_GT(left.green(), left.blue() + 40) << "the left half stays green";
    EXPECT_GT(right.blue(), right.green() + 40) << "the right half stays blue";
}

// The viewer asks for the full size of every cell when it zooms: in the copy branch it is the
// same picture as the preview.
TEST(ExportRoad, SmallPhotographsAreCopiedMirroredAndReencodedWhenTheirKindDiffers) {
    scratch s;
    QStringList photos = make_photos(s, 3, {150, 120});
    write_png(s.path("photos/04.jpg"), {150, 120}, Qt::darkRed);  // a PNG under a JPEG name
    photos << s.path("photos/04.jpg");
    export_request request = request_for(photos);
    request.panel.invert_rotation = true;
    const run r = export_into(s, request);
    ASSERT_TRUE(r.outcome.ok()) << r.outcome.summary().toStdString();
    const QString folder = s.path("out/spin/");
    EXPECT_EQ(file_bytes(folder + "0_0.jpg"), file_bytes(photos[0]));
    EXPECT_EQ(file_bytes(folder + "0_3.jpg"), file_bytes(photos[1])) << "inverted: index 1 is column 3 of 4";
    EXPECT_EQ(file_bytes(folder + "0_2.jpg"), file_bytes(photos[2]));
    EXPECT_TRUE(file_bytes(folder + "0_1.jpg").startsWith("\xFF\xD8\xFF"));
    EXPECT_TRUE(same_colour(centre_colour(folder + "0_1.jpg"), Qt::darkRed));
    for (const char* cell : {"0_0", "0_1", "0_2", "0_3"}) {
        EXPECT_EQ(file_bytes(folder + "full_" + cell + ".jpg"), file_bytes(folder + cell + ".jpg")) << cell;
        EXPECT_FALSE(file_bytes(folder + cell + ".jpg").isEmpty()) << cell;
    }
}

TEST(ExportRoad, ModesWriteTheirFileSets) {
    scratch s;
    const QStringList photos = make_photos(s, 2);
    const QStringList pictures = {"spin/0_0.jpg", "spin/0_1.jpg", "spin/full_0_0.jpg", "spin/full_0_1.jpg"};
    QStringList bar_icons;
    for (const char* icon : {"fullscreen", "smaller", "left", "right", "play", "pause", "plus", "minus"})
        for (const char* ending : {".png", "_over.png"})
            bar_icons << QString(icon) + ending;
    bar_icons << "drag_to_spin.png" << "x.png";
    const auto in = [](const QString& folder, QStringList names) {
        for (QString& name : names)
            name.prepend(folder);
        return names;
    };
    struct mode_case {
        const char* what;
        std::function<void(export_request&)> set;
        QStringList files;
    };
    const mode_case cases[] = {
        {"fragment", [](export_request&) {}, QStringList{"spin.html"} + pictures + in("spin/", bar_icons)},
        {"library with example page",
         [](export_request& r) {
             r.config.enable_make_js_lib = r.config.enable_export_html_example = true;
             r.settings.javascript_library = r.settings.javascript_library_url_example_html = true;
         },
         // The library always has up and down buttons.
         QStringList{"spin.html", "spin.js"} + pictures + in("spin/", bar_icons) +
             in("spin/", {"up.png", "up_over.png", "down.png", "down_over.png"})},
        {"library without example page",
         [](export_request& r) {
             r.config.enable_make_js_lib = r.config.enable_export_html_example = true;
             r.settings.javascript_library = true;
         },
         QStringList{"spin.js"} + pictures + in("spin/", bar_icons) +
             in("spin/", {"up.png", "up_over.png", "down.png", "down_over.png"})},
        {"library setting in a configuration without it",
         [](export_request& r) { r.settings.javascript_library = r.settings.javascript_library_url_example_html = true; },
         QStringList{"spin.html"} + pictures + in("spin/", bar_icons)},
        {"central",
         [](export_request& r) { r.config.enable_use_central = r.settings.central_html = true; },
         QStringList{"spin.html", "spin/qv_rotavue.json"} + pictures + bar_icons},
        {"images and description only", [](export_request& r) { r.config.only_images_and_json = true; },
         QStringList{"spin/qv_rotavue.json"} + pictures},
        {"embedded icons", [](export_request& r) { r.settings.embed_icons = true; },
         QStringList{"spin.html"} + pictures},
        {"icons not exported",
         [](export_request& r) {
             r.settings.no_button_export = true;
             r.settings.settings_buttons_prefix = "https://cdn.example/buttons/";
         },
         QStringList{"spin.html"} + pictures},
    };
    for (const mode_case& c : cases) {
        export_request request = request_for(photos);
        c.set(request);
        const QString out = QString::fromLatin1(c.what).replace(' ', '_');
        const run r = export_into(s, request, out);
        EXPECT_TRUE(r.outcome.ok()) << c.what << ": " << r.outcome.summary().toStdString();
        QStringList expected = c.files;
        expected.sort();
        EXPECT_EQ(files_below(s.path(out + "/")), expected) << c.what;
        // "Open Output file" opens a file this export wrote: the page, else the library.
        const QString opened = output_file_to_open(request, r.outcome.output_folder);
        if (request.config.only_images_and_json) {
            EXPECT_TRUE(opened.isEmpty()) << c.what;
        } else {
            EXPECT_TRUE(opened.endsWith(expected.contains("spin.html") ? "/spin.html" : "/spin.js")) << c.what;
            EXPECT_TRUE(QFileInfo(opened).isFile()) << c.what << ": " << opened.toStdString();
        }
    }
    // The library has neither the wrapper nor the listener; the page loads it by name.
    EXPECT_FALSE(file_bytes(s.path("library_with_example_page/spin.js")).contains("<script>"));
    EXPECT_TRUE(file_bytes(s.path("library_with_example_page/spin.html")).contains("<script src=\"spin.js\">"));
    EXPECT_TRUE(file_bytes(s.path("embedded_icons/spin.html")).contains("data:image/png;base64,iVBORw0KGgo"));
    // Icons not exported are addressed where the settings say.
    EXPECT_TRUE(file_bytes(s.path("icons_not_exported/spin.html")).contains("https://cdn.example/buttons/play.png"));
}

TEST(ExportRoad, CentralDescriptionReadsBackAsJsonInAGermanLocale) {
    scratch s;
    const QStringList photos = make_photos(s, 3);
    QDir().mkpath(s.path("hotspots"));
    write_png(s.path("hotspots/star.png"), {16, 16}, Qt::yellow);
    write_png(s.path("hotspots/detail.photo.png"), {32, 32}, Qt::blue);
    export_request request = request_for(photos);
    request.config.enable_use_central = request.settings.central_html = true;
    request.panel.starting_horizontal = "2";
    request.hotspots = {{1, s.path("hotspots/star.png"), "Star", "", "<b>Ring \"42\"</b>", false},
                        {2, s.path("hotspots/star.png"), "Detail", s.path("hotspots/detail.photo.png"), "", false},
                        {2, "", "Shadowed by the first with id 2", "", "never used", false}};
    request.images[0].placements = {{1, 0.5f, 0.25f}, {2, 0.125f, 1.0f}};
    request.images[2].placements = {{9, 0.75f, 0.5f}};

    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string restore = previous ? previous : "C";
    const bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    const run r = export_into(s, request);
    std::setlocale(LC_NUMERIC, restore.c_str());
    ASSERT_TRUE(r.outcome.ok()) << r.outcome.summary().toStdString();
    ASSERT_TRUE(german) << "de_DE.UTF-8 is not installed (scripts/install-deps.sh installs it)";

    const QString description = s.path("out/spin/qv_rotavue.json");
    EXPECT_TRUE(file_bytes(description).contains("\"x\": 0.500000")) << file_bytes(description).toStdString();
    const char* check = R"(
import json, sys
d = json.load(open(sys.argv[1], encoding="utf-8"))
assert list(d) == ["active_image_h", "active_image_v", "images_h", "images_v", "image_width", "image_height",
                   "image_suffix", "output_width", "output_height", "images_hotspots", "icons"], list(d)
assert (d["images_h"], d["images_v"], d["active_image_v"]) == (3, 1, 0)
assert (d["image_width"], d["image_height"], d["output_width"], d["output_height"]) == (300, 225, 200, 150)
assert d["image_suffix"] == "jpg"
first, second, third = d["images_hotspots"]
assert second == []
star = first[0]["icon"]
assert first[0] == {"icon": star, "content": "<b>Ring \"42\"</b>", "x": 0.5, "y": 0.25}, first[0]
assert first[1]["icon"] == star and first[1]["x"] == 0.125 and first[1]["y"] == 1.0, first[1]
picture = first[1]["image"]
assert picture != star and picture.startswith("i")
assert third == [{"x": 0.75, "y": 0.5}], third
assert list(d["icons"]) == [star] and d["icons"][star].startswith("data:image/png;base64,iVBORw0KGgo")
print(picture)
)";
    QProcess python;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LC_ALL", "de_DE.UTF-8");
    python.setProcessEnvironment(environment);
    python.start("python3", {"-c", check, description});
    ASSERT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QString picture = QString::fromUtf8(python.readAllStandardOutput()).trimmed();
    // The hotspot image lies beside the description under its name and its whole suffix.
    EXPECT_EQ(file_bytes(s.path("out/spin/") + picture + ".photo.png"), file_bytes(s.path("hotspots/detail.photo.png")));
}

TEST(ExportRoad, HotspotFilesThatAreNoImagesAreLeftOutAndReported) {
    scratch s;
    const QStringList photos = make_photos(s, 1);
    QFile secret(s.path("secret.txt"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("not for the web\n");
    secret.close();
    export_request request = request_for(photos);
    request.config.enable_use_central = request.settings.central_html = true;
    request.hotspots = {{1, "", "Leak", s.path("secret.txt"), "", false},
                        {2, "", "Folder", s.path("photos"), "", false},
                        {3, s.path("secret.txt"), "Icon leak", "", "<i>text</i>", false}};
    request.images[0].placements = {{1, 0.5f, 0.5f}, {2, 0.5f, 0.5f}, {3, 0.5f, 0.5f}};
    const run r = export_into(s, request);
    EXPECT_EQ(r.outcome.status, export_status::failed);
    EXPECT_EQ(r.outcome.failures.size(), 3) << r.outcome.summary().toStdString();
    EXPECT_TRUE(r.outcome.failures.join('\n').contains("secret.txt"));
    const QByteArray description = file_bytes(s.path("out/spin/qv_rotavue.json"));
    EXPECT_FALSE(description.contains("\"image\"")) << description.toStdString();
    // The icon is named, with the default icon's picture instead of the file's bytes.
    const QByteArray secret_base64 = file_bytes(s.path("secret.txt")).toBase64();
    const QByteArray default_icon = file_bytes(":/images/default_hotspot_icon.png").toBase64();
    EXPECT_FALSE(description.contains(secret_base64));
    EXPECT_TRUE(description.contains(default_icon));
    for (const QString& file : files_below(s.path("out/spin/")))
        EXPECT_FALSE(file.startsWith("i")) << file.toStdString() << " was copied";
    EXPECT_TRUE(QFile::exists(s.path("out/spin.html"))) << "the rest of the export is written";
}

// A central export of one photograph with a hotspot whose image is a red "hotspots/a.png"; the
// request, and the path of the image's copy in the image folder (empty when there is none).
std::pair<export_request, QString> central_export_with_hotspot_image(const scratch& s) {
    const QStringList photos = make_photos(s, 1);
    QDir().mkpath(s.path("hotspots"));
    write_png(s.path("hotspots/a.png"), {8, 8}, Qt::red);
    export_request request = request_for(photos);
    request.config.enable_use_central = request.settings.central_html = true;
    request.hotspots = {{1, "", "", s.path("hotspots/a.png"), "", false}};
    request.images[0].placements = {{1, 0.5f, 0.5f}};
    EXPECT_TRUE(export_into(s, request).outcome.ok());
    const QStringList copies = files_below(s.path("out/spin/")).filter(QRegularExpression("^i\\d+\\.png$"));
    return {request, copies.size() == 1 ? s.path("out/spin/") + copies[0] : QString()};
}

TEST(ExportRoad, AGeneratedHotspotNameReplacesAnEarlierPicture) {
    scratch s;
    const auto [request, copy] = central_export_with_hotspot_image(s);
    ASSERT_FALSE(copy.isEmpty());
    write_png(s.path("hotspots/a.png"), {8, 8}, Qt::green);  // the same path, another picture
    ASSERT_TRUE(export_into(s, request).outcome.ok());
    EXPECT_TRUE(same_colour(centre_colour(copy), Qt::green, 0));
}

// A hotspot image's copy never takes the name of a file the export reads: a photograph of the
// series, or another hotspot's image that the user chose inside the image folder. It goes under
// the next free name, and both stay what they were.
TEST(ExportRoad, AHotspotImagesCopyNeverReplacesAFileTheExportReads) {
    const struct {
        const char* what;
        bool as_photograph;
    } cases[] = {{"a photograph of the series", true}, {"another hotspot's image", false}};
    for (const auto& c : cases) {
        scratch s;
        auto [request, taken] = central_export_with_hotspot_image(s);
        ASSERT_FALSE(taken.isEmpty());
        // The name the red hotspot image got now holds another picture, read by this export.
        write_png(taken, {400, 300}, Qt::darkGreen);
        if (c.as_photograph) {
            request.images.push_back({taken, {}});
            request.panel.images_horizontal = "2";
        } else {
            request.hotspots.push_back({2, "", "", taken, "", false});
            request.images[0].placements.push_back({2, 0.25f, 0.25f});
        }
        const run r = export_into(s, request);
        ASSERT_TRUE(r.outcome.ok()) << c.what << ": " << r.outcome.summary().toStdString();
        EXPECT_TRUE(same_colour(centre_colour(taken), Qt::darkGreen, 0)) << c.what << ": it stays";
        QStringList copies = files_below(s.path("out/spin/")).filter(QRegularExpression("^i\\d+\\.png$"));
        copies.removeAll(QFileInfo(taken).fileName());
        ASSERT_FALSE(copies.isEmpty()) << c.what;
        QStringList reds;
        for (const QString& copy : copies)
            if (same_colour(centre_colour(s.path("out/spin/") + copy), Qt::red, 0))
                reds << copy;
        EXPECT_EQ(reds.size(), 1) << c.what << ": the red image under a name of its own";
        EXPECT_TRUE(file_bytes(s.path("out/spin/qv_rotavue.json")).contains(("\"" + reds.value(0).section('.', 0, 0) + "\"").toUtf8()))
            << c.what;
    }
}

// The counter is read from the settings as they stand when the next number is stored, not as
// they stood when the export was asked for.
TEST(ExportRoad, CounterAdvancesOncePerExportThatWrites) {
    scratch s;
    const QStringList photos = make_photos(s, 1);
    export_request request = request_for(photos);
    run r = export_into(s, request);
    EXPECT_EQ(r.host.stored["rotavue_id"].toUInt(), 2u) << "never stored: this export is the first";

    r.host.stored["rotavue_id"] = 7u;  // another program's exports meanwhile
    r.outcome = run_export(request, r.host);
    EXPECT_EQ(r.host.stored["rotavue_id"].toUInt(), 8u);

    request.config.only_images_and_json = true;  // no viewer: the number advances all the same
    r.outcome = run_export(request, r.host);
    EXPECT_EQ(r.host.stored["rotavue_id"].toUInt(), 9u);

    request.panel.as_speed = "0";  // refused: nothing stored, nothing asked
    r = export_into(s, request, "refused");
    EXPECT_EQ(r.outcome.status, export_status::refused);
    EXPECT_TRUE(r.host.stored.empty());
    EXPECT_TRUE(r.host.asked_from.isEmpty());
    EXPECT_FALSE(QDir(s.path("refused")).exists());
}

// An export that can't have a number of its own (the settings' lock is held by a program stopped
// inside its write) is refused with why, before it stores, shows or writes anything: the folder
// from the dialog is not stored, and the single-use folder is left for the next export.
TEST(ExportRoad, AnExportWithoutANumberOfItsOwnWritesNothing) {
    scratch s;
    const QStringList photos = make_photos(s, 2);
    for (const bool single_use_folder : {false, true}) {
        SCOPED_TRACE(single_use_folder ? "the single-use folder" : "the folder from the dialog");
        export_request request = request_for(photos);
        if (single_use_folder)
            request.export_folder_override = s.path("out");
        run r;
        r.host.folder_answer = s.path("out");
        r.host.refuse_updates = "the settings' lock \"/home/u/.config/Quorvane/Rotavue v2.conf.write-lock\" is "
                                "held by another program";
        r.outcome = run_export(request, r.host);
        EXPECT_EQ(r.outcome.status, export_status::refused);
        EXPECT_TRUE(r.outcome.message.contains(r.host.refuse_updates)) << r.outcome.message.toStdString();
        EXPECT_TRUE(r.host.stored.empty());
        EXPECT_EQ(r.host.busy_calls, 0);
        EXPECT_EQ(r.host.overrides_used, 0);
        EXPECT_FALSE(QFileInfo::exists(s.path("out")));
    }
}

TEST(ExportRoad, UnreadablePhotographsAreLeftOutAndListed) {
    scratch s;
    QStringList photos = make_photos(s, 3);
    QFile broken(photos[1]);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("\xFF\xD8\xFF not really a JPEG");
    broken.close();
    // An earlier export left a picture in the broken photograph's cell.
    QDir().mkpath(s.path("out/spin"));
    write_png(s.path("out/spin/0_1.jpg"), {10, 10}, Qt::magenta);

    const run r = export_into(s, request_for(photos));
    EXPECT_EQ(r.outcome.status, export_status::failed);
    EXPECT_EQ(r.outcome.images_written, 2);
    ASSERT_EQ(r.outcome.failures.size(), 1) << r.outcome.summary().toStdString();
    EXPECT_TRUE(r.outcome.failures[0].contains(photos[1]));
    EXPECT_TRUE(same_colour(centre_colour(s.path("out/spin/0_1.jpg")), Qt::magenta, 0))
        << "the earlier export's picture stays whole";
    EXPECT_TRUE(QFile::exists(s.path("out/spin/0_2.jpg")));
    EXPECT_TRUE(QFile::exists(s.path("out/spin.html")));
}

// A list of hundreds of paths that no longer exist: each is named as left out, and the window is
// let through its events now and then, not once per path (a repaint per path made 10,000 missing
// photographs take minutes to answer).
TEST(ExportRoad, MissingPhotographsAreListedWithoutEventsForEachOfThem) {
    scratch s;
    QStringList photos = make_photos(s, 1);
    constexpr int missing = 500;
    for (int i = 0; i < missing; ++i)
        photos << s.path(QStringLiteral("gone/%1.jpg").arg(i));
    const run r = export_into(s, request_for(photos));
    EXPECT_EQ(r.outcome.status, export_status::failed);
    EXPECT_EQ(r.outcome.images_written, 1);
    ASSERT_EQ(r.outcome.failures.size(), missing);
    EXPECT_TRUE(r.outcome.failures.back().contains(photos.back()));
    EXPECT_GE(r.host.progress_calls, 2);  // after the photograph read, and before the viewer
    EXPECT_LT(r.host.progress_calls, missing / 10);
}

TEST(ExportRoad, AFirstPhotographThatCantBeMeasuredStopsBeforeAnything) {
    scratch s;
    QStringList photos = make_photos(s, 2);
    QFile::remove(photos[0]);
    const run r = export_into(s, request_for(photos));
    EXPECT_EQ(r.outcome.status, export_status::refused);
    EXPECT_TRUE(r.outcome.message.contains(photos[0])) << r.outcome.message.toStdString();
    EXPECT_TRUE(r.host.asked_from.isEmpty());
    EXPECT_FALSE(QDir(s.path("out")).exists());
}

TEST(ExportRoad, FailedWritesAreReportedNotFinished) {
    scratch s;
    const QStringList photos = make_photos(s, 2);
    // A folder stands where a picture goes (even root can't write a file there).
    QDir().mkpath(s.path("out/spin/full_0_1.jpg"));
    run r = export_into(s, request_for(photos));
    EXPECT_EQ(r.outcome.status, export_status::failed);
    EXPECT_TRUE(r.outcome.failures.join('\n').contains("full_0_1.jpg")) << r.outcome.summary().toStdString();

    // A file stands where the image folder goes: the export stops there.
    QFile blocker(s.path("blocked/spin"));
    QDir().mkpath(s.path("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    r = export_into(s, request_for(photos), "blocked");
    EXPECT_EQ(r.outcome.status, export_status::failed);
    EXPECT_TRUE(r.outcome.message.contains("spin")) << r.outcome.message.toStdString();
    EXPECT_EQ(r.host.stored["rotavue_id"].toUInt(), 2u) << "the number is taken before anything is written";
}

TEST(ExportRoad, NeverWritesOverThePhotographsItExports) {
    scratch s;
    // An earlier export's pictures loaded again and exported into the same folder under the same
    // name; and a photograph that lies where a control icon goes.
    const struct {
        const char* what;
        QStringList names;
    } cases[] = {{"an earlier export's full sizes", {"full_0_0.jpg", "full_0_1.jpg"}},
                 {"a photograph named like an icon", {"a.jpg", "play.png"}}};
    for (const auto& c : cases) {
        const QString folder = s.path(QStringLiteral("%1/spin/").arg(c.what).replace(' ', '_'));
        QDir().mkpath(folder);
        QStringList photos;
        for (const QString& name : c.names) {
            photos << folder + name;
            if (name.endsWith(".png"))
                write_png(photos.back(), {400, 300}, colour_of(photos.size()));
            else
                write_tagged_jpeg(photos.back(), {400, 300}, colour_of(photos.size()));
        }
        std::vector<QByteArray> before;
        for (const QString& photo : photos)
            before.push_back(file_bytes(photo));

        run r;
        r.host.folder_answer = QFileInfo(folder + "..").absoluteFilePath();
        r.outcome = run_export(request_for(photos), r.host);
        EXPECT_EQ(r.outcome.status, export_status::refused) << c.what;
        EXPECT_TRUE(r.outcome.message.contains(photos.back()) || r.outcome.message.contains(photos.front()))
            << r.outcome.message.toStdString();
        for (int i = 0; i < photos.size(); ++i)
            EXPECT_EQ(file_bytes(photos[i]), before[std::size_t(i)]) << c.what << ": " << photos[i].toStdString();
        // Refused before anything changed: nothing stored, shown or created.
        EXPECT_TRUE(r.host.stored.empty()) << c.what;
        EXPECT_EQ(r.host.busy_calls, 0) << c.what;
        EXPECT_EQ(QDir(folder + "..").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"spin"}) << c.what;
        EXPECT_EQ(files_below(folder).size(), photos.size()) << c.what;
    }
}

TEST(ExportRoad, NamesNeverLeaveTheExportFolder) {
    scratch s;
    const QStringList photos = make_photos(s, 1);
    QDir().mkpath(s.path("out"));
    const QStringList before = files_below(s.path());
    for (const char* bad : {"..", ".", "a\nb"}) {
        export_request request = request_for(photos);
        request.output_name_override = QString(bad);
        const run r = export_into(s, request);
        EXPECT_EQ(r.outcome.status, export_status::refused) << bad;
    }
    EXPECT_EQ(files_below(s.path()), before) << "nothing written";

    export_request request = request_for(photos);
    request.output_name_override = QString("../up");
    const run r = export_into(s, request);
    ASSERT_TRUE(r.outcome.ok()) << r.outcome.summary().toStdString();
    EXPECT_TRUE(QFile::exists(s.path("out/..up.html")));
    EXPECT_TRUE(QFile::exists(s.path("out/..up/0_0.jpg")));
}

TEST(ExportRoad, AnOverrideFolderFromOutsideMustBeAnAbsoluteFolder) {
    scratch s;
    const QStringList photos = make_photos(s, 1);
    QFile file(s.path("a_file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QStringList before = files_below(s.path());
    for (const QString& bad : {QString(), QString("relative/out"), s.path("a_file"), s.path("out\nx"),
                               s.path("out") + QChar(0)}) {
        export_request request = request_for(photos);
        request.export_folder_override = bad;
        const run r = export_into(s, request);
        EXPECT_EQ(r.outcome.status, export_status::refused) << bad.toStdString();
        EXPECT_FALSE(r.outcome.message.isEmpty());
        EXPECT_EQ(r.host.overrides_used, 0) << "kept for the next export, as any stop before the folder";
        EXPECT_TRUE(r.host.asked_from.isEmpty()) << "no dialog in its place";
    }
    EXPECT_EQ(files_below(s.path()), before) << "nothing written";
    EXPECT_FALSE(QDir("relative").exists());

    export_request request = request_for(photos);
    request.export_folder_override = s.path("new/deeper");  // made when it does not exist
    const run r = export_into(s, request);
    ASSERT_TRUE(r.outcome.ok()) << r.outcome.summary().toStdString();
    EXPECT_EQ(r.host.overrides_used, 1);
    EXPECT_TRUE(QFile::exists(s.path("new/deeper/spin.html")));
}

TEST(ExportRoad, ZoomSwitchedOffWithANoticeWhenTheSizesLeaveNoRoom) {
    scratch s;
    const QStringList photos = make_photos(s, 1);
    export_request request = request_for(photos);
    request.panel.output_full_width = request.panel.output_full_height = "200";  // as large as the preview
    const run r = export_into(s, request);
    ASSERT_TRUE(r.outcome.ok()) << r.outcome.summary().toStdString();
    EXPECT_EQ(r.host.notices.size(), 1);
    EXPECT_FALSE(QFile::exists(s.path("out/spin/plus.png")));

    request.panel.output_full_width = "150";  // smaller than the preview: refused
    const run smaller = export_into(s, request, "smaller");
    EXPECT_EQ(smaller.outcome.status, export_status::refused);
    EXPECT_FALSE(QDir(s.path("smaller")).exists());
}

// The export's file road as a user with a full disk, planted links and killed exports meets it.

// `count` grainy photographs (each one large to write) of `size`, named 01.jpg ... in `folder`.
QStringList make_grainy_photos(const scratch& s, int count, QSize size, const QString& folder) {
    QDir().mkpath(s.path(folder));
    QStringList photos;
    for (int i = 0; i < count; ++i) {
        photos << s.path(QStringLiteral("%1/%2.jpg").arg(folder).arg(i + 1, 2, 10, QLatin1Char('0')));
        write_grainy_jpeg(photos.back(), size, colour_of(i + 5));
    }
    return photos;
}

// A re-export under the same name onto a file system that fills up half-way: every earlier file
// stays whole, old or new, and each one not written anew is named.
TEST(ExportRoad, AReExportThatFailsLeavesTheEarlierExportWhole) {
    scratch s;
    const run first = export_into(s, request_for(make_photos(s, 3)));
    ASSERT_TRUE(first.outcome.ok()) << first.outcome.summary().toStdString();
    const std::map<QString, QByteArray> earlier = snapshot(s.path("out/"));

    export_request again = request_for(make_grainy_photos(s, 3, {800, 600}, "grainy"));
    run r;
    r.host.folder_answer = s.path("out");
    {
        // The previews (about 5 KB) fit, the full sizes (12 KB) and the viewer don't.
        const stk_test::file_size_limit full(8 * 1024);
        r.outcome = run_export(again, r.host);
    }
    EXPECT_EQ(r.outcome.status, export_status::failed);
    const QString failures = r.outcome.failures.join('\n');
    EXPECT_TRUE(failures.contains("spin.html") && failures.contains("full_0_2.jpg")) << failures.toStdString();
    QStringList earlier_names;
    for (const auto& entry : earlier)
        earlier_names << entry.first;
    EXPECT_EQ(files_below(s.path("out/")), earlier_names) << "no file more, no temporary file";
    int replaced = 0;
    for (const auto& [file, bytes] : earlier) {
        const QString path = s.path("out/") + file;
        const QByteArray now = file_bytes(path);
        if (now == bytes)
            continue;
        ++replaced;
        EXPECT_TRUE(file.endsWith(".jpg") && is_whole_picture(path)) << file.toStdString() << " is cut short";
        EXPECT_FALSE(failures.contains(file)) << file.toStdString() << " was written, yet named";
    }
    EXPECT_GT(replaced, 0) << "the previews were written anew";
}

// Nothing written goes unseen: on a file system that is full from a point, every file of the
// export either is whole (a picture that decodes whole, an icon as its source) or is named.
TEST(ExportRoad, EveryFileThatCantBeWrittenIsNamed) {
    for (const long limit : {700L, 6L * 1024, 60L * 1024}) {
        scratch s;
        const QStringList photos = make_grainy_photos(s, 2, {600, 450}, "photos");
        run r;
        r.host.folder_answer = s.path("out");
        {
            const stk_test::file_size_limit full(static_cast<rlim_t>(limit));
            r.outcome = run_export(request_for(photos), r.host);
        }
        EXPECT_EQ(r.outcome.status, export_status::failed) << limit;
        const QString failures = r.outcome.failures.join('\n');
        QStringList expected = {"spin.html"};
        for (const char* cell : {"0_0.jpg", "0_1.jpg", "full_0_0.jpg", "full_0_1.jpg"})
            expected << QStringLiteral("spin/") + cell;
        for (const char* icon : {"play.png", "pause_over.png", "x.png", "drag_to_spin.png"})
            expected << QStringLiteral("spin/") + icon;
        for (const QString& file : expected) {
            const QString path = s.path("out/") + file;
            if (!QFile::exists(path)) {
                EXPECT_TRUE(failures.contains(path)) << limit << ": " << file.toStdString() << " is neither there nor named";
            } else if (file.endsWith(".jpg")) {
                EXPECT_TRUE(is_whole_picture(path)) << limit << ": " << file.toStdString();
            } else if (file.endsWith(".png")) {
                EXPECT_EQ(file_bytes(path), file_bytes(":/images/" + QFileInfo(file).fileName()))
                    << limit << ": " << file.toStdString();
            }
        }
        for (const QString& file : files_below(s.path("out/")))
            EXPECT_FALSE(QFileInfo(file).fileName().startsWith('.')) << limit << ": " << file.toStdString() << " stays";
    }
}

// A link planted at any path the export writes is replaced by the new file; the file it named
// stays as it was.
TEST(ExportRoad, ALinkAtAnyPathItWritesIsReplacedNotFollowed) {
    const struct {
        const char* what;
        std::function<void(export_request&)> set;
        QStringList planted;
    } cases[] = {
        {"fragment", [](export_request&) {},
         {"spin.html", "spin/0_0.jpg", "spin/full_0_1.jpg", "spin/play.png", "spin/x.png"}},
        {"central library with example page",
         [](export_request& r) {
             r.config.enable_use_central = r.settings.central_html = true;
             r.config.enable_make_js_lib = r.config.enable_export_html_example = true;
             r.settings.javascript_library = r.settings.javascript_library_url_example_html = true;
         },
         {"spin.html", "spin.js", "spin/qv_rotavue.json", "play.png"}},
    };
    for (const auto& c : cases) {
        scratch s;
        export_request request = request_for(make_photos(s, 2));
        c.set(request);
        QDir().mkpath(s.path("out/spin"));
        QDir().mkpath(s.path("own"));
        for (const QString& name : c.planted) {
            const QString own = s.path("own/") + QString(name).replace('/', '_');
            QFile file(own);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("the user's own file");
            file.close();
            ASSERT_TRUE(QFile::link(own, s.path("out/") + name));
        }
        const run r = export_into(s, request);
        ASSERT_TRUE(r.outcome.ok()) << c.what << ": " << r.outcome.summary().toStdString();
        for (const QString& name : c.planted) {
            EXPECT_FALSE(QFileInfo(s.path("out/") + name).isSymLink()) << c.what << ": " << name.toStdString();
            EXPECT_NE(file_bytes(s.path("out/") + name), "the user's own file") << c.what << ": " << name.toStdString();
            EXPECT_EQ(file_bytes(s.path("own/") + QString(name).replace('/', '_')), "the user's own file")
                << c.what << ": " << name.toStdString();
        }
    }
}

// Leftovers of a killed export do not fail the next one: ExifTool's temporary file of an earlier
// program stays where it is and no longer stands in the way, and the temporary files of a killed
// export of ours go.
TEST(ExportRoad, LeftoversOfAKilledExportDoNotFailTheNext) {
    scratch s;
    const QStringList photos = make_photos(s, 2);
    QDir().mkpath(s.path("out/spin"));
    const pid_t ended = fork();
    if (ended == 0)
        _exit(0);
    ASSERT_GT(ended, 0);
    waitpid(ended, nullptr, 0);
    const QString ours = QStringLiteral("%1%2-00000000000000ff.jpg").arg(stk::whole_file_marker.data()).arg(ended);
    const QStringList planted = {"spin/0_0.jpg_exiftool_tmp", "spin/full_0_1.jpg_exiftool_tmp", "spin/" + ours,
                                 "spin/" + ours + "_exiftool_tmp"};
    for (const QString& name : planted) {
        QFile file(s.path("out/") + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Since yesterday: younger ones of our form may be a writer's where locks do not reach.
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
    }
    const run r = export_into(s, request_for(photos));
    ASSERT_TRUE(r.outcome.ok()) << r.outcome.summary().toStdString();
    for (const char* picture : {"spin/0_0.jpg", "spin/full_0_1.jpg"})
        EXPECT_EQ(tags_of(s.path("out/") + picture).count("Make") ? tags_of(s.path("out/") + picture).at("Make") : "",
                  "Quorvane")
            << picture << " has its tags";
    const QStringList left = files_below(s.path("out/"));
    EXPECT_TRUE(left.contains("spin/0_0.jpg_exiftool_tmp") && left.contains("spin/full_0_1.jpg_exiftool_tmp"))
        << "not ours: kept";
    EXPECT_FALSE(left.contains("spin/" + ours) || left.contains("spin/" + ours + "_exiftool_tmp")) << "ours: gone";
}

// A photograph cut short after it was loaded (or holding corrupt data) is exported as far as the
// decoder reads it, and named, in both branches.
TEST(ExportRoad, APhotographReadOnlyInPartIsExportedAndNamed) {
    const struct {
        const char* what;
        QSize size;
        QStringList written;
    } cases[] = {{"scaled", {800, 600}, {"spin/0_1.jpg", "spin/full_0_1.jpg"}},
                 {"copied", {180, 120}, {"spin/0_1.jpg", "spin/full_0_1.jpg"}}};
    for (const auto& c : cases) {
        scratch s;
        const QStringList photos = make_grainy_photos(s, 3, c.size, "photos");
        QFile cut(photos[1]);
        ASSERT_TRUE(cut.resize(cut.size() * 6 / 10));
        const run r = export_into(s, request_for(photos));
        EXPECT_EQ(r.outcome.status, export_status::failed) << c.what;
        ASSERT_EQ(r.outcome.failures.size(), 1) << c.what << ": " << r.outcome.summary().toStdString();
        EXPECT_TRUE(r.outcome.failures[0].contains(photos[1])) << r.outcome.failures[0].toStdString();
        for (const QString& file : c.written)
            EXPECT_TRUE(is_whole_picture(s.path("out/") + file)) << c.what << ": " << file.toStdString();
        EXPECT_TRUE(QFile::exists(s.path("out/spin.html"))) << c.what;
    }
}

// The export of one photograph of `size` into out/, in a box of 200 x 200, its full size its own.
image_export_inputs one_photograph_inputs(const scratch& s, const QString& photo, QSize size) {
    image_export_inputs in;
    in.photos = {photo};
    in.image_folder = s.path("out/");
    QDir().mkpath(in.image_folder);
    in.photo_size = size;
    in.entered_preview = {200, 200};
    in.preview = fit_box(in.entered_preview, size);
    in.full = size;
    in.full_is_photo_size = true;
    return in;
}

// Rewrites `path` in place with `bytes`, truncated first as `cp` opens it.
void rewrite_in_place(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A photograph rewritten in place between its check and the writing of its files (emptied, or
// half of another version written, as `cp` over it leaves it for a moment): what is written is
// the photograph as it was checked, whole, in the copy branch and as the full size that is the
// photograph's own.
TEST(ExportRoad, WritesThePhotographAsItWasCheckedWhenItIsRewrittenMeanwhile) {
    const struct {
        const char* what;
        QSize size;
        QStringList copies;
    } branches[] = {{"copied", {180, 120}, {"0_0.jpg", "full_0_0.jpg"}},
                    {"scaled, full size its own", {400, 300}, {"full_0_0.jpg"}}};
    const struct {
        const char* what;
        std::function<QByteArray(const QByteArray&)> left_of;
    } rewrites[] = {{"emptied", [](const QByteArray&) { return QByteArray(); }},
                    {"half of another version", [](const QByteArray& other) { return other.left(other.size() / 2); }}};
    for (const auto& b : branches) {
        for (const auto& rewrite : rewrites) {
            SCOPED_TRACE(std::string(b.what) + ", " + rewrite.what);
            scratch s;
            const QString photo = make_grainy_photos(s, 1, b.size, "photos").front();
            write_grainy_jpeg(s.path("other.jpg"), b.size, Qt::darkMagenta);
            const QByteArray checked = file_bytes(photo);
            const QByteArray left = rewrite.left_of(file_bytes(s.path("other.jpg")));

            image_export_inputs in = one_photograph_inputs(s, photo, b.size);
            int rewritten = 0;
            in.checked = [&](const QString& path) {
                rewrite_in_place(path, left);
                ++rewritten;
            };
            const image_export_result result = export_photographs(in, {});
            EXPECT_EQ(rewritten, 1);
            EXPECT_TRUE(result.failures.isEmpty()) << result.failures.join('\n').toStdString();
            EXPECT_EQ(result.written, 1);
            for (const QString& copy : b.copies) {
                const QByteArray written = file_bytes(in.image_folder + copy);
                EXPECT_EQ(written.size(), checked.size()) << copy.toStdString();
                EXPECT_TRUE(written == checked) << copy.toStdString() << " is not the photograph as it was checked";
            }
        }
    }
}

// A picture saved again takes its pixels from the bytes read once and its tags from a second
// read of the file (ExifTool's): a photograph rewritten between the two is named, so a spin that
// may mix two versions of it is not answered "ok". The scaled branch, and a small photograph
// whose contents are not of its suffix's format (saved again in the copy branch).
TEST(ExportRoad, APhotographRewrittenBetweenItsTwoReadsIsNamed) {
    const struct {
        const char* what;
        QSize size;
        const char* format;
    } cases[] = {{"scaled", {400, 300}, "JPG"}, {"copied, saved again", {180, 120}, "PNG"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scratch s;
        ASSERT_TRUE(QDir().mkpath(s.path("photos")));
        const QString photo = s.path("photos/01.jpg");
        QImage pixels(c.size, QImage::Format_RGB32);
        pixels.fill(Qt::darkCyan);
        ASSERT_TRUE(pixels.save(photo, c.format));
        write_tagged_jpeg(s.path("other.jpg"), c.size, Qt::darkMagenta);
        const QByteArray other = file_bytes(s.path("other.jpg"));

        image_export_inputs in = one_photograph_inputs(s, photo, c.size);
        in.bytes_read = [&](const QString& path) { rewrite_in_place(path, other); };
        const image_export_result result = export_photographs(in, {});
        EXPECT_TRUE(result.failures.join('\n').contains("The photograph " + photo + " changed while it was exported"))
            << result.failures.join('\n').toStdString();
    }
}

// Exported files are dated when they are written, not as the photograph: a scaled picture, a
// full size copied from the photograph's own file and a copied small photograph alike.
TEST(ExportRoad, ExportedFilesAreDatedWhenWritten) {
    scratch s;
    QStringList photos = make_photos(s, 1, {400, 300});
    photos << make_photos(s, 1, {150, 100}, "small");
    const QDateTime long_ago(QDate(2001, 2, 3), QTime(4, 5, 6));
    for (const QString& photo : photos) {
        QFile file(photo);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(long_ago, QFileDevice::FileModificationTime));
    }
    const QDateTime start = QDateTime::currentDateTime().addSecs(-2);
    export_request scaled = request_for({photos[0]});
    scaled.panel.output_full_width = "400";  // "100.00%": the full size is a copy of the photograph
    scaled.panel.output_full_height = "300";
    ASSERT_TRUE(export_into(s, scaled, "scaled").outcome.ok());
    ASSERT_TRUE(export_into(s, request_for({photos[1]}), "copied").outcome.ok());
    for (const char* file : {"scaled/spin/0_0.jpg", "scaled/spin/full_0_0.jpg", "copied/spin/0_0.jpg",
                             "copied/spin/full_0_0.jpg"})
        EXPECT_GE(QFileInfo(s.path(file)).lastModified(), start) << file;
}

}  // namespace
