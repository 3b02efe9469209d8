// An export written among the photographs is not taken in as photographs when their folder, or
// the folder above it, is scanned again, whatever the location and the mode; the user's own files
// beside or inside it are, and so is a folder that only looks like an export.
#include "export_fixtures.h"

#include "export/export_road.h"
#include "intake/scan_dir.h"

#include <fixtures.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace spin_export;
using namespace export_fixtures;

// One path a line, for readable failures.
std::string lines(const QStringList& paths) {
    // Joining with newlines lets a failed comparison print the whole list of paths, and it keeps
    // order, so two lists match only when they hold the same paths in the same order.
    return paths.join('\n').toStdString();
}

// The parent folders are made first so that a nested path can be written in one call. A failed
// assertion ends only this helper: the test is marked failed, and the caller goes on.
void write_file(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Three photographs in photos/ and two more in photos/left/, a subfolder of the series.
QStringList make_series(const scratch& s) {
    // Making photos/left also makes photos, so this one call gives both folders of the series.
    QDir().mkpath(s.path("photos/left"));
    const QStringList photos = {s.path("photos/01.jpg"), s.path("photos/02.jpg"), s.path("photos/03.jpg"),
                                s.path("photos/left/04.jpg"), s.path("photos/left/05.jpg")};
    // The hues 0, 60, 120, 180 and 240 give the five photographs different contents.
    for (int i = 0; i < photos.size(); ++i)
        write_tagged_jpeg(photos[i], {400, 300}, QColor::fromHsv(i * 60, 200, 200));
    return photos;
}

using request_change = std::function<void(export_request&)>;

// Each entry switches a request to one export mode. The "fragment" entry leaves the request as
// request_for made it.
const struct {
    const char* mode;
    request_change set;
} modes[] = {
    {"fragment", [](export_request&) {}},
    {"central", [](export_request& r) { r.config.enable_use_central = r.settings.central_html = true; }},
    {"library with example page",
     [](export_request& r) {
         // The chained assignments set both config flags and both settings flags to true.
         r.config.enable_make_js_lib = r.config.enable_export_html_example = true;
         r.settings.javascript_library = r.settings.javascript_library_url_example_html = true;
     }},
    {"images and description only", [](export_request& r) { r.config.only_images_and_json = true; }},
};

// Runs six locations times four modes, which is 24 exports, each in a fresh scratch folder so that
// no earlier export is left behind to be scanned.
TEST(EarlierExport, IsNotTakenInWhenThePhotographsOrTheFolderAboveAreScannedAgain) {
    const struct {
        const char* where;
        std::function<void(export_request&, recording_host&, const scratch&)> set;
    } locations[] = {
        {"Subfolder of images", [](export_request& r, recording_host&, const scratch&) {
             r.panel.location = folder_choice::subfolder_of_images;
         }},
        {"Besides images", [](export_request& r, recording_host&, const scratch&) {
             r.panel.location = folder_choice::besides_images;
         }},
        {"Ask, the photographs' folder",
         [](export_request&, recording_host& host, const scratch& s) { host.folder_answer = s.path("photos"); }},
        {"Ask, a folder below it",
         [](export_request&, recording_host& host, const scratch& s) { host.folder_answer = s.path("photos/web/spins"); }},
        {"a location from outside", [](export_request& r, recording_host&, const scratch& s) {
             r.export_folder_override = s.path("photos/out");
         }},
        // The pictures go into the photographs' own folder.
        {"Ask, the folder above, named as the photographs' folder",
         [](export_request& r, recording_host& host, const scratch& s) {
             host.folder_answer = s.path();
             r.panel.export_name = QStringLiteral("photos");
         }},
    };
    for (const auto& location : locations) {
        for (const auto& mode : modes) {
            SCOPED_TRACE(std::string(location.where) + ", " + mode.mode);
            scratch s;
            const QStringList photos = make_series(s);
            // The scan taken before any export is the expected answer for every scan made after
            // it.
            const QStringList scanned = scan_dir(s.path("photos"), true);
            // A recursive scan must find all five photographs, including the two in photos/left,
            // before the export is added.
            ASSERT_EQ(scanned.size(), photos.size());

            export_request request = request_for(photos);
            recording_host host;
            location.set(request, host, s);
            mode.set(request);
            const export_outcome outcome = run_export(request, host);
            ASSERT_TRUE(outcome.ok()) << outcome.summary().toStdString();
            // More than five files beyond the photographs under photos/ shows that the export
            // really landed among them. Without this check, the scans below could pass only
            // because the export went elsewhere.
            ASSERT_GT(files_below(s.path("photos")).size(), photos.size() + 5) << "the export is among the photographs";

            // Scanning the photographs' folder and scanning the folder above it must both give
            // back exactly the original list.
            EXPECT_EQ(lines(scan_dir(s.path("photos"), true)), lines(scanned));
            EXPECT_EQ(lines(scan_dir(s.path(), true)), lines(scanned));
            // The export's image folder named directly gives the user's photographs in it alone.
            const QString image_folder = outcome.output_folder + request.panel.export_name;
            // The filter keeps the scanned photographs whose path starts with the image folder and
            // a slash. escape makes any regex characters in the path match literally. When the
            // image folder is photos/ itself, all five photographs are expected; when no
            // photograph lies inside it, the expected list is empty.
            EXPECT_EQ(lines(scan_dir(image_folder, true)),
                      lines(scanned.filter(QRegularExpression("^" + QRegularExpression::escape(image_folder + "/")))));
        }
    }
}

// Folders of photographs with a page of the user's beside them, named as the folder: what the
// export writes is recognised by what it holds, not by names alone.
TEST(EarlierExport, AFolderThatOnlyLooksLikeAnExportIsScannedWhole) {
    // The user's page sits beside trip/ under that folder's name and points into it, as an
    // exported page would.
    const QByteArray users_page = "<html><body><h1>Our trip</h1><img src=\"trip/20240315_142201.jpg\"></body></html>\n";
    const struct {
        const char* layout;
        QStringList photos;
        std::function<void(const scratch&)> beside;
    } layouts[] = {
        {"phone photographs, the user's page",
         {"20240315_142201.jpg", "20240315_142305.jpg", "20240316_090412.jpg"},
         [&](const scratch& s) { write_file(s.path("album/trip.html"), users_page); }},
        {"photographs named by row and column, the user's page",
         {"0_0.jpg", "0_1.jpg", "full_0_0.jpg", "full_0_1.jpg"},
         [&](const scratch& s) { write_file(s.path("album/trip.html"), users_page); }},
        {"photographs named by row and column, the user's page that shows a spin of this program",
         {"0_0.jpg", "0_1.jpg", "full_0_0.jpg", "full_0_1.jpg"},
         [&](const scratch& s) {
             // This page calls what looks like the viewer's start function, yet the scan must
             // still take in every photograph.
             write_file(s.path("album/trip.html"), "<div id=\"spin\"></div>\n<script src=\"viewer.js\"></script>\n"
                                                    "<script>qv_rotavue_init(\"spin\",\"trip\");</script>\n");
         }},
        {"photographs named by row and column, a FIFO named as the page and one as the description",
         {"0_0.jpg", "0_1.jpg", "full_0_0.jpg", "full_0_1.jpg"},
         [&](const scratch& s) {
             // Opening a FIFO for reading blocks until a writer opens it. This case therefore also
             // requires the scan to finish without reading these entries as files. A failed
             // assertion returns only from this lambda.
             ASSERT_TRUE(fixtures::make_fifo(s.path("album/trip.html")));
             ASSERT_TRUE(fixtures::make_fifo(s.path("album/trip/qv_rotavue.json")));
         }},
        {"photographs named by row and column, a description of another program",
         {"0_0.png", "0_1.png", "full_0_0.png", "full_0_1.png"},
         [&](const scratch& s) { write_file(s.path("album/trip/qv_rotavue.json"), "{\"title\": \"trip\", \"images\": 2}\n"); }},
    };
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.layout);
        scratch s;
        QStringList photos;
        for (int i = 0; i < layout.photos.size(); ++i) {
            photos << s.path("album/trip/" + layout.photos[i]);
            QDir().mkpath(s.path("album/trip"));
            const QColor colour = QColor::fromHsv(i * 50, 200, 200);
            // The layout's file names decide the format: .png names are written as PNG, all others
            // as tagged JPEG.
            if (photos.back().endsWith(".png"))
                write_png(photos.back(), {40, 30}, colour);
            else
                write_tagged_jpeg(photos.back(), {40, 30}, colour);
        }
        // The files beside the photographs are added only after the photographs, so that only
        // those files differ between layouts.
        layout.beside(s);
        const QStringList scanned = scan_dir(s.path("album"), true);
        // The count must match and every photograph must be present, so the scan found nothing
        // extra and nothing missing.
        EXPECT_EQ(scanned.size(), photos.size()) << lines(scanned);
        for (const QString& photo : photos)
            EXPECT_TRUE(scanned.contains(photo)) << photo.toStdString();
        // Naming trip/ directly must give the same paths in the same order as scanning album/.
        EXPECT_EQ(lines(scan_dir(s.path("album/trip"), true)), lines(scanned));
    }
}

// Exports that differ from what this version writes: they are still known, and the photographs
// beside them come in alone.
TEST(EarlierExport, OlderAndLargerExportsAreKnownToo) {
    // Reads the whole file, passes its bytes through `change`, and writes the result back over the
    // same path.
    const auto rewrite = [](const QString& path, const std::function<QByteArray(QByteArray)>& change) {
        write_file(path, change(file_bytes(path)));
    };
    const struct {
        const char* variant;
        request_change mode;
        std::function<void(const QString& web)> change;  // `web` holds spin.html (or .js) and spin/
    } variants[] = {
        {"pictures copied under their preview names alone", [](export_request&) {},
         [](const QString& web) {
             // Removing every full_* file leaves only the preview-named pictures in spin/.
             for (const QString& name : QDir(web + "spin").entryList({"full_*"}, QDir::Files))
                 ASSERT_TRUE(QFile::remove(web + "spin/" + name));
         }},
        {"a page written with Windows line ends", [](export_request&) {},
         [&](const QString& web) { rewrite(web + "spin.html", [](QByteArray b) { return b.replace("\n", "\r\n"); }); }},
        {"a page far larger than what is read of it", [](export_request&) {},
         [&](const QString& web) {
             // 48 << 20 is 50,331,648 bytes of spaces, inserted at the middle of the page so that
             // its start and end stay as written.
             rewrite(web + "spin.html", [](QByteArray b) { return b.insert(b.size() / 2, QByteArray(48 << 20, ' ')); });
         }},
        {"the library's example page alone", modes[2].set,
         [](const QString& web) { ASSERT_TRUE(QFile::remove(web + "spin.js")); }},
    };
    for (const auto& variant : variants) {
        SCOPED_TRACE(variant.variant);
        scratch s;
        const QStringList photos = make_series(s);
        const QStringList scanned = scan_dir(s.path("photos"), true);
        export_request request = request_for(photos);
        variant.mode(request);
        recording_host host;
        // The export goes to photos/web, a folder below the photographs, so the scan of photos/
        // walks into it.
        host.folder_answer = s.path("photos/web");
        const export_outcome outcome = run_export(request, host);
        ASSERT_TRUE(outcome.ok()) << outcome.summary().toStdString();
        // The trailing slash is needed because each change appends "spin", "spin.html" or
        // "spin.js" directly to `web`.
        variant.change(s.path("photos/web/"));

        // Even after the change, the rescan must return exactly the original photographs.
        EXPECT_EQ(lines(scan_dir(s.path("photos"), true)), lines(scanned));
    }
}

// The hotspot images a central export copies beside its pictures are the export's too.
TEST(EarlierExport, ACentralExportsHotspotImagesAreNotTakenIn) {
    scratch s;
    const QStringList photos = make_series(s);
    const QStringList scanned = scan_dir(s.path("photos"), true);
    QDir().mkpath(s.path("assets"));
    // The hotspot image lies outside photos/, so any copy of it under photos/ can only come from
    // the export.
    write_png(s.path("assets/detail.png"), {30, 20}, Qt::red);
    export_request request = request_for(photos);
    modes[1].set(request);
    // The hotspot's first field is 7, the same value as the placement's first field on image 1
    // below, which puts it at the centre, 0.5 by 0.5.
    request.hotspots.push_back({7, QString(), "detail", s.path("assets/detail.png"), QString(), false});
    request.images[1].placements.push_back({7, 0.5f, 0.5f});
    recording_host host;
    host.folder_answer = s.path("photos");
    const export_outcome outcome = run_export(request, host);
    ASSERT_TRUE(outcome.ok()) << outcome.summary().toStdString();
    // Exactly one i*.png in photos/spin shows that the hotspot image was copied beside the
    // pictures. Without it, the scan below would not test hotspot images at all.
    ASSERT_EQ(QDir(s.path("photos/spin")).entryList({"i*.png"}, QDir::Files).size(), 1);

    EXPECT_EQ(lines(scan_dir(s.path("photos"), true)), lines(scanned));
}

}  // namespace
