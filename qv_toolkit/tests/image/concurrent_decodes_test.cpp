// Decodes on several threads at once, as the thumbnails' worker and the preview or the export run
// them: FreeImage's Sun raster reader keeps the run it is in the middle of in variables of its
// own, shared by every decode, so two RLE rasters decoded at once took each other's runs.
#include "fixtures.h"
#include "older_format_fixtures.h"

#include <qv/image/freeimage_handles.h>
#include <qv/image/freeimage_parts_load.h>
#include <qv/image/image_freeimage.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace {

using fixtures::bytes;

constexpr std::uint32_t width = 512, height = 128;

// The value of row `y` of the raster numbered `raster`: no two rasters share one.
std::uint8_t row_value(unsigned raster, std::uint32_t y) {
    return std::uint8_t(1 + (raster * 61 + y) % 250);
}

// An 8-bit RLE Sun raster of grey rows, each of two runs of 256 pixels.
bytes rle_raster(unsigned raster) {
    bytes file = fixtures::sun_raster(width, height, 8);
    file[23] = 2;  // its type: RLE
    for (std::uint32_t y = 0; y < height; ++y)
        for (int run = 0; run < 2; ++run)
            file.insert(file.end(), {0x80, 0xFF, row_value(raster, y)});
    return file;
}

// Where the decode of `raster` differs from its rows, the first place; empty where it does not.
std::string first_difference(FIBITMAP* decoded, unsigned raster) {
    if (!decoded || FreeImage_GetWidth(decoded) != width || FreeImage_GetHeight(decoded) != height)
        return "no picture of its size";
    for (std::uint32_t y = 0; y < height; ++y) {
        const BYTE* line = FreeImage_GetScanLine(decoded, int(height - 1 - y));
        for (std::uint32_t x = 0; x < width; ++x)
            if (line[x] != row_value(raster, y))
                return "pixel " + std::to_string(x) + ", " + std::to_string(y) + " is " + std::to_string(line[x]) +
                       ", not " + std::to_string(row_value(raster, y));
    }
    return {};
}

TEST(ConcurrentDecodes, RleSunRastersDecodedAtOnceEachShowTheirOwnRows) {
    qv::image_freeimage::init();
    constexpr unsigned threads = 4, decodes = 40;
    std::vector<bytes> rasters;
    for (unsigned t = 0; t < threads; ++t)
        rasters.push_back(rle_raster(t));
    std::vector<std::string> differences(threads);
    std::atomic<unsigned> ready{0};
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            const bytes& file = rasters[t];
            // All start together, so that their decodes overlap.
            ++ready;
            while (ready < threads)
                std::this_thread::yield();
            for (unsigned i = 0; i < decodes && differences[t].empty(); ++i) {
                const qv::freeimage_memory memory(FreeImage_OpenMemory(const_cast<BYTE*>(file.data()), DWORD(file.size())));
                const qv::freeimage_bitmap decoded = qv::load_main_picture(FIF_RAS, memory.get(), file.data(), file.size(), 0);
                differences[t] = first_difference(decoded.get(), t);
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    for (unsigned t = 0; t < threads; ++t)
        EXPECT_EQ(differences[t], "") << "raster " << t;
}

}  // namespace
