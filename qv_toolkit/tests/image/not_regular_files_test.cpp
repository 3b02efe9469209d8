// Photographs are read only from regular files: a FIFO named like a photograph, a device and a
// folder are refused at once on every road of the library, without waiting for a writer, without
// reading the device, and with the reason in the log.
#include "fixtures.h"

#include <qv/image/image_load_reduced.h>
#include <qv/image/image_unified.h>
#include <qv/image/stored_pixel_size.h>

#include <QDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using photo = qv::image_unified<qv::image_freeimage>;

struct road {
    const char* name;
    // Reads `path`; true when it gave pixels (or a size).
    std::function<bool(const QString&)> read;
    bool says_why;  // reports "Can't load PATH: ..." on standard error
};

const road roads[] = {
    {"pixels alone", [](const QString& path) { return bool(qv::image_freeimage(path, false, {})); }, true},
    {"photograph with metadata and orientation",
     [](const QString& path) { return bool(photo(path, false, false, true)); }, true},
    {"thumbnail's reduced load", [](const QString& path) { return bool(qv::load_reduced(path, 112).storage()); }, true},
    {"size from the header", [](const QString& path) { return qv::stored_pixel_size(path).has_value(); }, false},
    {"Qt's storage", [](const QString& path) { return qv::image_unified<qv::image_crossbreed>(path, true, false, false).width() > 0; },
     false},
    {"plain storage", [](const QString& path) { return qv::image_simple<4, unsigned char>(path, false, {}).width() > 0; },
     false},
};

TEST(NotRegularFiles, AreRefusedAtOnceOnEveryRoad) {
    fixtures::scratch files;
    const QString fifo = files.path("0.jpg");
    ASSERT_TRUE(fixtures::make_fifo(fifo));
    ASSERT_TRUE(QDir().mkpath(files.path("folder.jpg")));
    for (const QString& path : {fifo, QStringLiteral("/dev/zero"), files.path("folder.jpg")}) {
        for (const road& r : roads) {
            SCOPED_TRACE(path.toStdString() + " through " + r.name);
            const long long read_before = fixtures::bytes_read_by_process();
            bool gave_pixels = true;
            testing::internal::CaptureStderr();
            const bool waited = fixtures::waited_for_a_writer(fifo, [&] { gave_pixels = r.read(path); });
            const std::string errors = testing::internal::GetCapturedStderr();
            EXPECT_FALSE(waited) << "the road waited for someone to write to the FIFO";
            EXPECT_FALSE(gave_pixels);
            EXPECT_LT(fixtures::bytes_read_by_process() - read_before, 1 << 20) << "the road read from the device";
            if (r.says_why) {
                EXPECT_NE(errors.find("Can't load " + path.toStdString() + ": "), std::string::npos) << errors;
            }
        }
    }
}

}  // namespace
