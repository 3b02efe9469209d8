// The pictures a file carries besides its main one: FreeImage decodes each on a plain load (header
// loads too); the image library hands it the file with the links to them cut, so it decodes none,
// while the main picture and the tags FreeImage reads stay as they were. Every road that loads a
// photograph so keeps to the main picture's memory, whatever the other one claims. And a JPEG that
// lacks only its end-of-image marker decodes as whole, where one cut short does not.
#include "embedded_picture_fixtures.h"
#include "fixtures.h"

#include <qv/image/formats/unused_pictures.h>
#include <qv/image/freeimage_parts_load.h>
#include <qv/image/image_freeimage.h>
#include <qv/image/image_load_reduced.h>
#include <qv/image/stored_pixel_size.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

namespace {

using fixtures::bytes;
using fixtures::second_picture_link;

std::uint32_t pattern(int x, int y) {
    return std::uint32_t(x * 7 % 256) << 16 | std::uint32_t(y * 5 % 256) << 8 | std::uint32_t((x + y) % 256);
}

bytes encoded(FREE_IMAGE_FORMAT fif, int width, int height, int flags) {
    qv::image_freeimage::init();
    fixtures::scratch files;
    const qv::freeimage_bitmap dib = fixtures::rgb24(width, height, pattern);
    fixtures::save(dib.get(), fif, files.path("picture"), flags);
    return fixtures::read_file(files.path("picture"));
}

// `jpeg` as jpegtran writes it with `option` (-progressive, -arithmetic, -restart 1).
bytes rewritten(const bytes& jpeg, const QString& option, const QString& value = QString()) {
    fixtures::scratch files;
    fixtures::write_file(files.path("in.jpg"), jpeg);
    QStringList arguments{option};
    if (!value.isEmpty())
        arguments << value;
    const std::optional<QByteArray> out = fixtures::tool_output("jpegtran", arguments << files.path("in.jpg"));
    return out ? bytes(out->begin(), out->end()) : bytes();
}

const bytes& photograph_jpeg() {
    static const bytes jpeg = encoded(FIF_JPEG, 96, 64, 95);
    return jpeg;
}

const bytes& small_thumbnail() {
    static const bytes jpeg = encoded(FIF_JPEG, 24, 16, 80);
    return jpeg;
}

qv::freeimage_bitmap plain_load(FREE_IMAGE_FORMAT fif, const bytes& file, int flags) {
    const qv::freeimage_memory memory(FreeImage_OpenMemory(const_cast<BYTE*>(file.data()), DWORD(file.size())));
    return qv::freeimage_bitmap(FreeImage_LoadFromMemory(fif, memory.get(), flags));
}

qv::freeimage_bitmap main_picture(FREE_IMAGE_FORMAT fif, const bytes& file, int flags) {
    const qv::freeimage_memory memory(FreeImage_OpenMemory(const_cast<BYTE*>(file.data()), DWORD(file.size())));
    return qv::load_main_picture(fif, memory.get(), file.data(), file.size(), flags);
}

bool same_pixels(FIBITMAP* a, FIBITMAP* b) {
    if (FreeImage_GetWidth(a) != FreeImage_GetWidth(b) || FreeImage_GetHeight(a) != FreeImage_GetHeight(b) ||
        FreeImage_GetBPP(a) != FreeImage_GetBPP(b))
        return false;
    const unsigned row = FreeImage_GetLine(a);
    for (unsigned y = 0; y < FreeImage_GetHeight(a); ++y)
        if (std::memcmp(FreeImage_GetScanLine(a, int(y)), FreeImage_GetScanLine(b, int(y)), row) != 0)
            return false;
    return true;
}

std::string artist_of(FIBITMAP* dib) {
    FITAG* tag = nullptr;
    if (!FreeImage_GetMetadata(FIMD_EXIF_MAIN, dib, "Artist", &tag) || !tag)
        return {};
    return static_cast<const char*>(FreeImage_GetTagValue(tag));
}

struct carrier {
    const char* name;
    FREE_IMAGE_FORMAT fif;
    std::function<bytes()> make;
    bool exif_tags = false;  // FreeImage reads the photograph's own EXIF tags from it
};

TEST(UnusedPictures, FreeImageDecodesNoneOnceTheLinksAreCutAndReadsTheRestAlike) {
    const carrier carriers[] = {
        {"jpeg_exif", FIF_JPEG,
         [] { return fixtures::jpeg_with_exif_thumbnail(photograph_jpeg(), small_thumbnail(), "Studio North"); }, true},
        {"jpeg_jfxx", FIF_JPEG, [] { return fixtures::jpeg_with_jfxx_thumbnail(photograph_jpeg(), small_thumbnail()); }},
        {"progressive_jpeg_exif_between_scans", FIF_JPEG,
         [] {
             return fixtures::jpeg_with_exif_thumbnail_between_scans(rewritten(photograph_jpeg(), "-progressive"),
                                                                     small_thumbnail(), "Studio North");
         },
         true},
        {"psd_thumbnail", FIF_PSD, [] { return fixtures::psd_with_thumbnails(40, 30, pattern, small_thumbnail()); }},
        {"psd_exif", FIF_PSD,
         [] {
             // Its thumbnail resource cut short, so that FreeImage takes the EXIF one.
             const bytes cut(small_thumbnail().begin(), small_thumbnail().begin() + 2);
             return fixtures::psd_with_thumbnails(40, 30, pattern, cut, small_thumbnail());
         },
         true},
        {"webp_exif", FIF_WEBP,
         [] { return fixtures::webp_with_exif_thumbnail(encoded(FIF_WEBP, 40, 30, WEBP_LOSSLESS), 40, 30, small_thumbnail()); },
         true},
        {"jng_exif", FIF_JNG,
         [] { return fixtures::jng_with_exif_thumbnail(encoded(FIF_JNG, 40, 30, 90), small_thumbnail(), "Studio North"); },
         true},
        {"exr_preview", FIF_EXR, [] { return fixtures::exr_with_preview(fixtures::exr_of(40, 30, pattern), 8, 6, true); }},
    };
    for (const carrier& c : carriers) {
        SCOPED_TRACE(c.name);
        const bytes file = c.make();
        ASSERT_FALSE(file.empty());
        // Every patch lies within the bytes, also of the file cut short anywhere (each a block of
        // its own, so that a read past it is seen by the sanitizers).
        for (std::size_t size = 0; size <= file.size(); ++size) {
            const bytes cut(file.begin(), file.begin() + std::ptrdiff_t(size));
            for (const qv::byte_patch& patch : qv::links_to_unused_pictures_cut(cut.data(), cut.size()))
                ASSERT_LE(patch.at + patch.bytes.size(), size);
        }
        for (int flags : {0, int(FIF_LOAD_NOPIXELS)}) {
            SCOPED_TRACE(flags);
            testing::internal::CaptureStderr();
            const qv::freeimage_bitmap plain = plain_load(c.fif, file, flags);
            const qv::freeimage_bitmap main = main_picture(c.fif, file, flags);
            testing::internal::GetCapturedStderr();
            ASSERT_TRUE(plain && main);
            EXPECT_TRUE(FreeImage_GetThumbnail(plain.get())) << "the file carries no picture FreeImage decodes";
            EXPECT_FALSE(FreeImage_GetThumbnail(main.get()));
            EXPECT_EQ(FreeImage_GetWidth(main.get()), FreeImage_GetWidth(plain.get()));
            if (flags == 0) {
                EXPECT_TRUE(same_pixels(main.get(), plain.get()));
            }
            if (c.exif_tags) {
                EXPECT_EQ(artist_of(main.get()), "Studio North");
            }
        }
    }
}

// Whether FreeImage, reading the EXIF block `raw` (as it keeps it: after "Exif\0\0" where that
// stands), reads nothing past its end: where it takes it for EXIF (by its byte order) it reads the
// first directory's count and, wherever that puts it, its link to the second directory.
bool read_within(const bytes& raw) {
    const std::size_t skip = raw.size() >= 6 && std::memcmp(raw.data(), "Exif\0\0", 6) == 0 ? 6 : 0;
    const bytes block(raw.begin() + std::ptrdiff_t(skip), raw.end());
    const bool little = block.size() >= 4 && std::memcmp(block.data(), "II*\0", 4) == 0;
    const bool big = block.size() >= 4 && std::memcmp(block.data(), "MM\0*", 4) == 0;
    if (!little && !big)
        return true;
    const auto number = [&](std::size_t at, std::size_t length) {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < length; ++i)
            value |= std::uint64_t(block[at + i]) << (8 * (big ? length - 1 - i : i));
        return value;
    };
    if (block.size() < 8)
        return false;
    const std::uint64_t first = number(4, 4);
    if (first > block.size())
        return true;  // FreeImage reads no further
    return first + 2 <= block.size() && first + 2 + 12 * number(std::size_t(first), 2) + 4 <= block.size();
}

// An EXIF block whose first directory claims more entries than it holds: FreeImage skips them, and
// reads the link to the second directory from where their count puts it, past the block's end
// (out of its memory: the load road's fuzzing found a JPEG that crashed it so). One whose first
// directory lies within its header: the link's zeros, laid over the header, moved that directory to
// byte 0, whose count is the byte order's ("MM", 19,789 entries; a JPEG of the fuzzing crashed so).
// A JPEG's EXIF block behind a marker libjpeg does not know, which FreeImage has it pass as two bytes
// (the walk of its segments took the bytes after it for a length, and leapt over the block).
// The block it is handed is one it reads nothing past, and the main picture is as it was.
TEST(UnusedPictures, FreeImageReadsNothingPastAnExifBlock) {
    const carrier carriers[] = {
        {"jpeg_exif", FIF_JPEG,
         [] { return fixtures::jpeg_with_exif_thumbnail(photograph_jpeg(), small_thumbnail(), "Studio North"); }},
        {"jpeg_exif_after_an_unknown_marker", FIF_JPEG,
         [] {
             return fixtures::with_unknown_marker_over_first_segment(
                 fixtures::jpeg_with_exif_thumbnail(photograph_jpeg(), small_thumbnail(), "Studio North"));
         }},
        {"psd_exif", FIF_PSD,
         [] {
             const bytes cut(small_thumbnail().begin(), small_thumbnail().begin() + 2);
             return fixtures::psd_with_thumbnails(40, 30, pattern, cut, small_thumbnail());
         }},
        {"webp_exif", FIF_WEBP,
         [] { return fixtures::webp_with_exif_thumbnail(encoded(FIF_WEBP, 40, 30, WEBP_LOSSLESS), 40, 30, small_thumbnail()); }},
    };
    const std::pair<const char*, std::function<bytes(const bytes&)>> damages[] = {
        {"claiming 65535 entries", [](const bytes& sound) { return fixtures::with_first_exif_directory_claiming(sound, 0xFFFF); }},
        {"first directory in the header", [](const bytes& sound) { return fixtures::with_first_exif_directory_in_its_header(sound); }},
    };
    for (const carrier& c : carriers) {
        for (const auto& damage : damages) {
            SCOPED_TRACE(std::string(c.name) + ", " + damage.first);
            const bytes sound = c.make();
            const bytes file = damage.second(sound);
            for (int flags : {0, int(FIF_LOAD_NOPIXELS)}) {
                SCOPED_TRACE(flags);
                testing::internal::CaptureStderr();
                const qv::freeimage_bitmap main = main_picture(c.fif, file, flags);
                const qv::freeimage_bitmap expected = main_picture(c.fif, sound, flags);
                testing::internal::GetCapturedStderr();
                ASSERT_TRUE(main && expected);
                FITAG* raw = nullptr;
                ASSERT_TRUE(FreeImage_GetMetadata(FIMD_EXIF_RAW, main.get(), "ExifRaw", &raw) && raw);
                const auto* raw_bytes = static_cast<const unsigned char*>(FreeImage_GetTagValue(raw));
                EXPECT_TRUE(read_within(bytes(raw_bytes, raw_bytes + FreeImage_GetTagLength(raw))));
                EXPECT_EQ(FreeImage_GetWidth(main.get()), FreeImage_GetWidth(expected.get()));
                if (flags == 0) {
                    EXPECT_TRUE(same_pixels(main.get(), expected.get()));
                }
            }
        }
    }
}

// Each road that loads a photograph (the export's load, the thumbnails strip, the header's size)
// holds the memory of its own picture, whatever the other one claims.
TEST(UnusedPictures, NoRoadThatLoadsDecodesThem) {
    qv::image_freeimage::init();
    fixtures::scratch files;
    const struct {
        const char* name;
        bytes file;
    } photographs[] = {
        {"thumbnail.jpg",
         fixtures::jpeg_with_exif_thumbnail(photograph_jpeg(), fixtures::jpeg_claiming_pixels(30000, 30000), "Studio North")},
        {"sub directory.tif", fixtures::tiff_with_second_picture(96, 64, pattern, second_picture_link::sub_directory, 20000,
                                                                 20000, {COMPRESSION_ZSTD, 8, 3, 16})},
    };
    for (const auto& p : photographs) {
        SCOPED_TRACE(p.name);
        const QString path = files.path(p.name);
        fixtures::write_file(path, p.file);
        const std::vector<std::pair<const char*, std::function<QSize()>>> roads = {
            {"load", [&] { return QSize(qv::image_freeimage(path, false, {}).width(), qv::image_freeimage(path, false, {}).height()); }},
            {"load_reduced", [&] { const auto image = qv::load_reduced(path, 48); return QSize(image.width(), image.height()); }},
            {"stored_pixel_size", [&] { return qv::stored_pixel_size(path).value_or(QSize()); }},
        };
        for (const auto& [road, run] : roads) {
            QSize size;
            testing::internal::CaptureStderr();
            const long peak = fixtures::peak_megabytes_during([&] { size = run(); });
            const std::string said = testing::internal::GetCapturedStderr();
            EXPECT_GT(size.width(), 0) << road << ": " << said;
            EXPECT_LT(peak, fixtures::resident_megabytes() + 64) << road << " held MB at its peak";
        }
    }
}

// A JPEG that ends without its end-of-image marker is whole where its scans are, and in part where
// it was cut short in a scan or before one; arithmetic-coded ones are left as they were.
TEST(JpegEndOfImage, WholeWhereItsScansAreWhole) {
    qv::image_freeimage::init();
    const bytes baseline = encoded(FIF_JPEG, 256, 192, 95);
    const bytes progressive = rewritten(baseline, "-progressive");
    const auto without_end = [](bytes jpeg) {
        jpeg.resize(jpeg.size() - 2);
        return jpeg;
    };
    const auto cut_at = [](bytes jpeg, std::size_t size) {
        jpeg.resize(size);
        return jpeg;
    };
    const auto last_scan = [](const bytes& jpeg) {
        const unsigned char scan[2] = {0xFF, 0xDA};
        return std::size_t(std::find_end(jpeg.begin(), jpeg.end(), scan, scan + 2) - jpeg.begin());
    };
    const struct {
        const char* name;
        bytes file;
        bool whole;
    } cases[] = {
        {"baseline", without_end(baseline), true},
        {"progressive", without_end(progressive), true},
        {"restart_intervals", without_end(rewritten(baseline, "-restart", "1")), true},
        {"baseline_cut_in_its_scan", cut_at(baseline, baseline.size() * 7 / 10), false},
        {"progressive_cut_before_its_last_scan", cut_at(progressive, last_scan(progressive)), false},
        {"progressive_cut_in_its_last_scan", cut_at(progressive, (last_scan(progressive) + progressive.size()) / 2), false},
        // Its decoder takes a marker amid the data as the end of it: a cut is not told from a whole file.
        {"arithmetic", without_end(rewritten(baseline, "-arithmetic")), false},
    };
    fixtures::scratch files;
    fixtures::write_file(files.path("whole.jpg"), baseline);
    const qv::image_freeimage whole(files.path("whole.jpg"), false, {});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::write_file(files.path("photo.jpg"), c.file);
        testing::internal::CaptureStderr();
        const qv::image_freeimage loaded(files.path("photo.jpg"), false, {});
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(loaded);
        if (c.whole) {
            EXPECT_EQ(loaded.decoder_warnings(), "");
            EXPECT_TRUE(same_pixels(loaded.get_bitmap(), whole.get_bitmap()));
        } else {
            EXPECT_NE(loaded.decoder_warnings().find("Premature end of JPEG file"), std::string::npos)
                << loaded.decoder_warnings();
        }
    }
}

}  // namespace
