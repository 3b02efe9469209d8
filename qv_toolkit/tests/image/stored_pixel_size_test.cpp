// stored_pixel_size: the header's size is the size a full load gives, for every format the
// export measures, and files that are no image give nothing.
#include "fixtures.h"

#include <qv/image/image_unified.h>
#include <qv/image/stored_pixel_size.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>

namespace {

using photo = qv::image_unified<qv::image_freeimage>;

TEST(StoredPixelSize, IsTheSizeAFullLoadGives) {
    fixtures::scratch files;
    const qv::freeimage_bitmap dib = fixtures::rgb24(90, 60, [](int x, int y) { return std::uint32_t(x * y) & 0xFFFFFFu; });
    const struct {
        const char* name;
        std::function<void(const QString&)> write;
    } cases[] = {
        {"photo.jpg", [&](const QString& p) { fixtures::save(dib.get(), FIF_JPEG, p, 90); }},
        {"photo.png", [&](const QString& p) { fixtures::save(dib.get(), FIF_PNG, p); }},
        {"photo.tif", [&](const QString& p) { fixtures::save(dib.get(), FIF_TIFF, p); }},
        // A JPEG under a PNG name is measured by its contents, as it loads.
        {"jpeg_named.png", [&](const QString& p) { fixtures::save(dib.get(), FIF_JPEG, p, 90); }},
        // Stored 32 x 24 and tagged to stand on its side: the decoder turns it, so does the size.
        {"turned.dng", [](const QString& p) {
             fixtures::write_dng(p, 32, 24, [](int, int) { return std::array<float, 3>{0.5f, 0.5f, 0.5f}; }, 6);
         }},
        // A suffix our RAW format reads that is not among the open dialog's camera suffixes.
        {"turned.srw", [](const QString& p) {
             fixtures::write_dng(p, 32, 24, [](int, int) { return std::array<float, 3>{0.5f, 0.5f, 0.5f}; }, 6);
         }},
    };
    for (const auto& c : cases) {
        const QString path = files.path(c.name);
        c.write(path);
        const photo loaded(path, true, false, false);
        ASSERT_TRUE(loaded.width() > 0) << c.name;
        EXPECT_EQ(qv::stored_pixel_size(path), QSize(loaded.width(), loaded.height())) << c.name;
    }
    for (const char* turned : {"turned.dng", "turned.srw"})
        EXPECT_EQ(qv::stored_pixel_size(files.path(turned)), QSize(24, 32)) << turned;
}

TEST(StoredPixelSize, FilesThatAreNoImagesGiveNothing) {
    fixtures::scratch files;
    fixtures::write_file(files.path("notes.jpg"), std::string("not a photograph"));
    fixtures::write_file(files.path("empty.png"), std::string());
    for (const char* name : {"notes.jpg", "empty.png", "missing.jpg"})
        EXPECT_EQ(qv::stored_pixel_size(files.path(name)), std::nullopt) << name;
}

}  // namespace
