// Central exports while another program rewrites a hotspot's icon and image in place: the icon
// the description carries and the image's copy beside it are each one whole version of their
// file, byte for byte, or the export names the file.
#include "export_fixtures.h"
#include "in_place_rewriter.h"

#include "export/export_road.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <array>
#include <iostream>

namespace {

using namespace spin_export;
using namespace export_fixtures;

// The one hotspot image copied into `folder`, as bytes; empty when there is none.
QByteArray copied_image(const QString& folder) {
    // Only names matching i<digits>.png count. Anything other than exactly one copy gives empty
    // bytes, which matches neither version and so must be matched by a failure.
    const QStringList copies = files_below(folder).filter(QRegularExpression("^i\\d+\\.png$"));
    return copies.size() == 1 ? file_bytes(folder + copies[0]) : QByteArray();
}

// Runs twelve exports for each rewrite style while the rewriter changes both files in place. It
// also checks that some of those exports succeed when the files happen to be still.
TEST(RewrittenHotspotFiles, AreExportedAsOneWholeVersionOrNamed) {
    const struct {
        const char* what;
        in_place_rewriter::style how;
    } styles[] = {{"truncated, then written in two halves", in_place_rewriter::style::truncated_then_halves},
                  {"one write from the start, not truncated", in_place_rewriter::style::one_write_from_start}};
    for (const auto& style : styles) {
        SCOPED_TRACE(style.what);
        scratch s;
        QDir().mkpath(s.path("photos"));
        QDir().mkpath(s.path("hotspots"));
        write_tagged_jpeg(s.path("photos/01.jpg"), {150, 100}, Qt::darkCyan);
        const QString icon = s.path("hotspots/icon.png");
        const QString image = s.path("hotspots/image.png");
        // versions[0] and versions[1] are the two whole contents the checks accept for each file.
        const auto icon_versions = png_versions_with_tails(icon, {16, 16}, Qt::red, 256 << 10);
        const auto image_versions = png_versions_with_tails(image, {32, 24}, Qt::blue, 256 << 10);

        export_request request = request_for({s.path("photos/01.jpg")});
        request.config.enable_use_central = request.settings.central_html = true;
        request.hotspots = {{1, icon, "Detail", image, "", false}};
        request.images[0].placements = {{1, 0.5f, 0.5f}};

        constexpr int exports = 12;
        int answered_ok = 0;
        {
            // Scoped to this block, so the rewriter is destroyed before the tally is printed.
            in_place_rewriter rewriter({icon, image}, {icon_versions, image_versions}, style.how);
            for (int e = 0; e < exports; ++e) {
                SCOPED_TRACE(e);
                // Removing the previous output keeps a stale icon or copy from passing.
                // removeRecursively also returns true when the folder does not yet exist.
                ASSERT_TRUE(QDir(s.path("out")).removeRecursively());
                recording_host host;
                host.folder_answer = s.path("out");
                const export_outcome outcome = run_export(request, host);
                rewriter.export_answered();
                const QString failures = outcome.failures.join('\n');
                answered_ok += outcome.ok();
                const QByteArray embedded = described_icon(s.path("out/spin/"));
                // A torn icon is allowed only if the export did not report success and named the
                // icon's path among its failures.
                if (embedded != icon_versions[0] && embedded != icon_versions[1]) {
                    EXPECT_FALSE(outcome.ok()) << "the icon carried is no whole version of it";
                    EXPECT_TRUE(failures.contains(icon)) << failures.toStdString();
                }
                const QByteArray copy = copied_image(s.path("out/spin/"));
                if (copy != image_versions[0] && copy != image_versions[1]) {
                    EXPECT_FALSE(outcome.ok()) << "the image's copy is no whole version of it";
                    EXPECT_TRUE(failures.contains(image)) << failures.toStdString();
                }
            }
            // More rewrites than exports shows that the files really were changing throughout the
            // run.
            EXPECT_GT(rewriter.rewrites(), exports);
        }
        std::cout << style.what << ": " << answered_ok << " of " << exports << " exports ok\n";
        EXPECT_GT(answered_ok, 0) << "no export got through while the files were at rest now and then";
    }
}

}  // namespace
