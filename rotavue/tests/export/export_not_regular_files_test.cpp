// The export reads photographs, hotspot icons and hotspot images only from regular files: a FIFO
// named like a photograph, a device or a folder in their place is left out at once and reported,
// in the scaled and in the copy branch, and the rest of the export is written.
#include "export_fixtures.h"
#include "fixtures.h"

#include "export/export_road.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using namespace spin_export;
using namespace export_fixtures;

TEST(ExportNotRegularFiles, AreLeftOutAtOnceAndReported) {
    const struct {
        const char* branch;
        QSize photo_size;
    } branches[] = {{"scaled", {400, 300}}, {"copied", {150, 120}}};
    for (const auto& b : branches) {
        SCOPED_TRACE(b.branch);
        scratch s;
        QDir().mkpath(s.path("photos"));
        const QString fifo = s.path("photos/02.jpg");
        ASSERT_TRUE(fixtures::make_fifo(fifo));
        QDir().mkpath(s.path("photos/04.jpg"));
        const QStringList not_regular = {fifo, "/dev/zero", s.path("photos/04.jpg")};
        QStringList photos = {s.path("photos/01.jpg")};
        photos << not_regular << s.path("photos/05.jpg");
        write_tagged_jpeg(photos.front(), b.photo_size, Qt::darkBlue);
        write_tagged_jpeg(photos.back(), b.photo_size, Qt::darkGreen);

        export_request request = request_for(photos);
        request.config.enable_use_central = request.settings.central_html = true;
        request.hotspots = {{1, fifo, "", "/dev/zero", "", false}, {2, "/dev/zero", "", fifo, "", false}};
        request.images[0].placements = {{1, 0.5f, 0.5f}, {2, 0.2f, 0.2f}};

        recording_host host;
        host.folder_answer = s.path("out");
        export_outcome outcome;
        const long long read_before = fixtures::bytes_read_by_process();
        EXPECT_FALSE(fixtures::waited_for_a_writer(fifo, [&] { outcome = run_export(request, host); }))
            << "the export waited for someone to write to the FIFO";
        EXPECT_LT(fixtures::bytes_read_by_process() - read_before, 8 << 20) << "the export read from the device";

        EXPECT_EQ(outcome.status, export_status::failed);
        EXPECT_EQ(outcome.images_written, 2);
        const QString failures = outcome.failures.join('\n');
        for (const QString& path : not_regular)
            EXPECT_TRUE(failures.contains(path)) << path.toStdString() << " not reported in:\n" << failures.toStdString();
        EXPECT_TRUE(QFile::exists(s.path("out/spin/0_0.jpg")));
        EXPECT_TRUE(QFile::exists(s.path("out/spin/0_4.jpg")));
        EXPECT_TRUE(QFile::exists(s.path("out/spin/qv_rotavue.json")));
        EXPECT_TRUE(QFile::exists(s.path("out/spin.html")));
    }
}

}  // namespace
