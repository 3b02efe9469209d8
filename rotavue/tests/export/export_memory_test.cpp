// The memory of an export's photographs goes back to the system when the export ends. While it
// runs, the heap keeps the large blocks of full-size photographs for the next one (the allocator
// is tuned as in the application); afterwards nothing of them stays resident.
#include "export_fixtures.h"
#include "fixtures.h"

#include "export/export_road.h"

#include <qv/image/allocator_tuning.h>

#include <QFile>

#include <gtest/gtest.h>

#include <malloc.h>

namespace {

using namespace spin_export;
using namespace export_fixtures;

TEST(ExportMemory, GoesBackToTheSystemWhenTheExportEnds) {
    scratch s;
    // 6000 × 4000: 96 MB a photograph once loaded, 72 MB while it is decoded.
    const QStringList large = {s.path("large_1.jpg"), s.path("large_2.jpg")};
    write_tagged_jpeg(large[0], {6000, 4000}, Qt::darkCyan);
    ASSERT_TRUE(QFile::copy(large[0], large[1]));
    const QStringList small = {s.path("small_1.jpg"), s.path("small_2.jpg")};
    for (const QString& photo : small)
        write_tagged_jpeg(photo, {400, 300}, Qt::darkRed);
    if (!qv::tune_allocator_for_large_images())
        GTEST_SKIP() << "this allocator takes no settings (a sanitizer's)";

    recording_host host;
    host.folder_answer = s.path("out");
    // What stays for the life of the process (the parsed viewer template, the libraries' tables)
    // is made by a first export; then the heap starts without freed blocks.
    ASSERT_TRUE(run_export(request_for(small), host).ok());
    ::malloc_trim(0);
    const long before = fixtures::resident_megabytes();

    export_request request = request_for(large);
    request.panel.output_full_width = "3000";
    request.panel.output_full_height = "2000";
    const export_outcome outcome = run_export(request, host);
    ASSERT_TRUE(outcome.ok()) << outcome.summary().toStdString();
    EXPECT_LT(fixtures::resident_megabytes() - before, 40) << "MB still held after the export, from " << before << " MB";
}

}  // namespace
