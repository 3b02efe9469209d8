// An export written among the photographs is not taken in as photographs when their folder is
// scanned again, whatever the location and the mode; a folder named directly is scanned as it is.
#include "export_fixtures.h"

#include "export/export_road.h"
#include "intake/scan_dir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace spin_export;
using namespace export_fixtures;

// One path a line, for readable failures.
std::string lines(const QStringList& paths) {
    return paths.join('\n').toStdString();
}

// Three photographs in photos/ and two more in photos/left/, a subfolder of the series.
QStringList make_series(const scratch& s) {
    QDir().mkpath(s.path("photos/left"));
    const QStringList photos = {s.path("photos/01.jpg"), s.path("photos/02.jpg"), s.path("photos/03.jpg"),
                                s.path("photos/left/04.jpg"), s.path("photos/left/05.jpg")};
    for (int i = 0; i < photos.size(); ++i)
        write_tagged_jpeg(photos[i], {400, 300}, QColor::fromHsv(i * 60, 200, 200));
    return photos;
}

TEST(EarlierExport, IsNotTakenInWhenThePhotographsFolderIsScannedAgain) {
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
    };
    const struct {
        const char* mode;
        std::function<void(export_request&)> set;
    } modes[] = {
        {"fragment", [](export_request&) {}},
        {"central", [](export_request& r) { r.config.enable_use_central = r.settings.central_html = true; }},
        {"library with example page",
         [](export_request& r) {
             r.config.enable_make_js_lib = r.config.enable_export_html_example = true;
             r.settings.javascript_library = r.settings.javascript_library_url_example_html = true;
         }},
        {"images and description only", [](export_request& r) { r.config.only_images_and_json = true; }},
    };
    for (const auto& location : locations) {
        for (const auto& mode : modes) {
            SCOPED_TRACE(std::string(location.where) + ", " + mode.mode);
            scratch s;
            const QStringList photos = make_series(s);
            const QStringList scanned = scan_dir(s.path("photos"), true);
            ASSERT_EQ(scanned.size(), photos.size());

            export_request request = request_for(photos);
            recording_host host;
            location.set(request, host, s);
            mode.set(request);
            const export_outcome outcome = run_export(request, host);
            ASSERT_TRUE(outcome.ok()) << outcome.summary().toStdString();
            ASSERT_TRUE(outcome.output_folder.startsWith(s.path("photos/")));
            ASSERT_GT(files_below(s.path("photos")).size(), photos.size() + 5) << "the export is among the photographs";

            EXPECT_EQ(lines(scan_dir(s.path("photos"), true)), lines(scanned));
            // The export's image folder named directly is scanned as before.
            EXPECT_EQ(scan_dir(outcome.output_folder + "spin", true).filter("/spin/0_0.jpg").size(), 1);
        }
    }
}

TEST(EarlierExport, AFolderWithAPageOfItsNameBesideItIsStillScanned) {
    scratch s;
    const QStringList photos = make_series(s);
    QFile page(s.path("photos/left.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<p>the left side</p>\n");
    page.close();
    EXPECT_EQ(lines(scan_dir(s.path("photos"), true)), lines(photos));
}

}  // namespace
