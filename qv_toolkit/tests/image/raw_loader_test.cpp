// The camera RAW format: LibRaw's stream over FreeImage I/O, registration in place of
// FreeImage's own RAW format, the load flags, and camera files through the load pipeline.
#include <raw_loader/freeimage_datastream.h>  // before FreeImage.h
#include <raw_loader/plugin_raw.h>

#include "embedded_picture_fixtures.h"
#include "fixtures.h"
#include "stored_sample_fixtures.h"

#include <qv/image/freeimage_setup.h>
#include <qv/image/image_freeimage.h>

#include <gtest/gtest.h>

#include <tiffio.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// FreeImage I/O over a string, for driving the stream directly.
struct text_source {
    std::string data;
    // The read position. seek may set it past either end, and read then gives no items.
    long position = 0;

    // Copies whole items only: with 5 bytes left and a size of 2, it reads two items and leaves
    // the last byte. It returns the count of items, as fread does.
    static unsigned read(void* buffer, unsigned size, unsigned count, fi_handle handle) {
        auto* self = static_cast<text_source*>(handle);
        unsigned items = 0;
        while (items < count && self->position + long(size) <= long(self->data.size())) {
            char* out = static_cast<char*>(buffer) + std::size_t(items) * size;
            std::memcpy(out, self->data.data() + self->position, size);
            self->position += long(size);
            ++items;
        }
        return items;
    }
    // Takes any offset without a check and always reports success.
    static int seek(fi_handle handle, long offset, int origin) {
        auto* self = static_cast<text_source*>(handle);
        const long base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? self->position : long(self->data.size());
        self->position = base + offset;
        return 0;
    }
    static long tell(fi_handle handle) { return static_cast<text_source*>(handle)->position; }
};

// Members are built in declaration order, so source and io exist before the stream that is given
// their addresses.
struct stream_on {
    // start sets the source's position before the stream exists, so the stream opens partway into
    // the data.
    explicit stream_on(std::string text, long start = 0) : source{std::move(text), start} {}
    text_source source;
    // There is no write function; the stream only reads.
    FreeImageIO io{text_source::read, nullptr, text_source::seek, text_source::tell};
    raw_loader::LibRaw_freeimage_datastream stream{&io, &source};
};

TEST(RawDatastream, ScanfOneReadsWholeNumbers) {
    stream_on s("123 456\t1024\n7");
    int value = 0;
    for (int expected : {123, 456, 1024, 7}) {
        ASSERT_EQ(s.stream.scanf_one("%d", &value), 1);
        EXPECT_EQ(value, expected);
    }
    EXPECT_EQ(s.stream.scanf_one("%d", &value), 0);  // nothing left

    // The NUL ends the number, so 20 is read and the 5 after it is not.
    stream_on with_nul(std::string("20\0" "5", 4));
    ASSERT_EQ(with_nul.stream.scanf_one("%d", &value), 1);
    EXPECT_EQ(value, 20);
}

TEST(RawDatastream, GetsKeepsItsTextTerminated) {
    stream_on s("ab\ncdefgh");
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    // gets stops after the newline and keeps it, with the text terminated.
    ASSERT_NE(s.stream.gets(buffer, 8), nullptr);
    EXPECT_STREQ(buffer, "ab\n");
    // A size of 4 gives three characters and the terminator, as fgets does.
    ASSERT_NE(s.stream.gets(buffer, 4), nullptr);
    EXPECT_STREQ(buffer, "cde");
    ASSERT_NE(s.stream.gets(buffer, 8), nullptr);
    EXPECT_STREQ(buffer, "fgh");
    // At the end, gets gives null.
    EXPECT_EQ(s.stream.gets(buffer, 8), nullptr);
}

TEST(RawDatastream, SizeAndEndCountFromWhereTheStreamStarts) {
    // The stream starts at the source's position when it is built: size counts the 6 bytes from
    // offset 4, while tell gives the source's own 4.
    stream_on s("0123456789", 4);
    EXPECT_TRUE(s.stream.valid());
    EXPECT_EQ(s.stream.size(), 6);
    EXPECT_EQ(s.stream.tell(), 4);
    EXPECT_EQ(s.stream.get_char(), '4');
    EXPECT_FALSE(s.stream.eof());
    // From the end, eof holds and get_char gives -1.
    s.stream.seek(0, SEEK_END);
    EXPECT_TRUE(s.stream.eof());
    EXPECT_EQ(s.stream.get_char(), -1);
    EXPECT_EQ(s.stream.make_jas_stream(), nullptr);
}

TEST(RawPlugin, DenoiseFlagsPickTheFirstBitOfEachGroup) {
    struct {
        int flags, fbdd;
        float threshold;
    } const cases[] = {{0x140, 2, 150}, {0x60, 1, -1}, {0x50, 0, -1}, {0x280, -1, 100}, {0x300, -1, 150},
                       {0x200, -1, 180}, {0, -1, -1}};
    // Bits 0x10, 0x20 and 0x40 pick FBDD level 0, 1 or 2; bits 0x80, 0x100 and 0x200 pick a
    // threshold of 100, 150 or 180. The lowest set bit in each group wins, so 0x60 gives level 1
    // and 0x280 gives 100. -1 means nothing was picked.
    for (const auto& c : cases) {
        const raw_loader::denoise_settings s = raw_loader::denoise_settings_for(c.flags);
        EXPECT_EQ(s.fbdd_noiserd, c.fbdd) << std::hex << c.flags;
        EXPECT_EQ(s.threshold, c.threshold) << std::hex << c.flags;
    }
    // The load flags pick FBDD level 2 and threshold 150.
    EXPECT_EQ(raw_loader::RAW_LOAD_FLAGS, 0x140);
}

TEST(RawPlugin, WaveletDenoiseRunsOnlyWhereItsWidestStepFits) {
    struct {
        int width, height;
        bool mosaic, fits;
    } const cases[] = {{64, 64, true, true},   {6000, 4000, true, true}, {62, 64, true, false},
                       {64, 62, true, false},  {64, 48, true, false},    {32, 24, true, false},
                       {32, 32, false, true},  {31, 64, false, false},   {0, 0, false, false}};
    // From the cases: a mosaic needs at least 64 pixels each way (62 and 48 fail), any other
    // picture 32 (31 fails), and 0 × 0 never fits.
    for (const auto& c : cases)
        EXPECT_EQ(raw_loader::wavelet_denoise_fits(c.width, c.height, c.mosaic), c.fits)
            << c.width << " x " << c.height << (c.mosaic ? " mosaic" : "");
}

TEST(RawPlugin, ReplacesFreeImagesRawFormat) {
    const FREE_IMAGE_FORMAT ours = qv::raw_format();
    ASSERT_NE(ours, FIF_UNKNOWN);
    // Ours is a separate plugin, and FreeImage's own RAW plugin is disabled.
    EXPECT_NE(ours, FIF_RAW);
    EXPECT_FALSE(FreeImage_IsPluginEnabled(FIF_RAW));
    EXPECT_STREQ(FreeImage_GetFormatFromFIF(ours), "RAW");
    EXPECT_STREQ(FreeImage_GetFIFDescription(ours), "RAW camera image");
    EXPECT_STREQ(FreeImage_GetFIFMimeType(ours), "image/x-dcraw");
    EXPECT_TRUE(FreeImage_FIFSupportsICCProfiles(ours));
    EXPECT_TRUE(FreeImage_FIFSupportsNoPixels(ours));
    EXPECT_FALSE(FreeImage_FIFSupportsWriting(ours));
    // Extensions match only whole: "ne" does not pass as the start of "nef", and the empty one is
    // refused.
    EXPECT_TRUE(raw_loader::is_raw_extension("nef"));
    EXPECT_TRUE(raw_loader::is_raw_extension("3fr"));
    EXPECT_TRUE(raw_loader::is_raw_extension("x3f"));
    EXPECT_FALSE(raw_loader::is_raw_extension("ne"));
    EXPECT_FALSE(raw_loader::is_raw_extension("jpg"));
    EXPECT_FALSE(raw_loader::is_raw_extension(""));
}

TEST(RawPlugin, SignaturesValidateWithoutLibRaw) {
    // The signatures are padded to 32 and 40 bytes; the shorter Fuji file below shows what happens
    // under 32.
    std::string fuji = "FUJIFILMCCD-RAW ";
    fuji.resize(32, '\0');
    std::string sigma = "FOVb";
    sigma.resize(40, 'x');
    // std::ref lets the loop bind each string by reference, so &bytes[0] points into fuji and
    // sigma themselves.
    for (std::string& bytes : {std::ref(fuji), std::ref(sigma)}) {
        qv::freeimage_memory memory(FreeImage_OpenMemory(reinterpret_cast<BYTE*>(&bytes[0]), DWORD(bytes.size())));
        EXPECT_TRUE(FreeImage_ValidateFromMemory(qv::raw_format(), memory.get())) << bytes.substr(0, 4);
    }
    std::string short_file = "FUJIFILMCCD-RAW ";  // under 32 bytes: LibRaw is asked, and says no
    qv::freeimage_memory memory(
        FreeImage_OpenMemory(reinterpret_cast<BYTE*>(&short_file[0]), DWORD(short_file.size())));
    EXPECT_FALSE(FreeImage_ValidateFromMemory(qv::raw_format(), memory.get()));
}

// A camera file's preview whose bytes are a TIFF, as the image library's decoder is handed it: by
// libtiff, in kinds FreeImage's TIFF reader showed wrong (CMYK in tiles of 16 with its cyan and
// yellow swapped, an extra sample of unspecified meaning as alpha). LibRaw hands on no such
// preview today (RawDng.APreviewHoldingATiffIsNotHandedOn); the decoder is ready should it.
TEST(RawPreviewDecoder, DecodesATiffPreviewByLibtiff) {
    qv::image_freeimage::init();
    const raw_loader::embedded_decoder decode = raw_loader::preview_decoder();
    ASSERT_NE(decode, nullptr);
    // 40 × 24: full and partial tiles both ways. Each sample's value tells its place and tile.
    constexpr int width = 40, height = 24;
    // 30 + 50 × sample, plus 8 from x = 16 on and 4 from y = 16 on: sample 2 at (20, 20) is 142.
    // This tells the tiles apart.
    const fixtures::stored_values value = [](int x, int y, int sample, int) {
        return unsigned(30 + 50 * sample + (x >= 16 ? 8 : 0) + (y >= 16 ? 4 : 0));
    };
    struct {
        const char* name;
        fixtures::contiguous_tiles_tiff layout;
        // The bitmap's byte of each stored sample within a pixel (-1: not kept).
        std::vector<int> byte_of_sample;
    } const kinds[] = {
        {"CMYK in tiles of 16", {PHOTOMETRIC_SEPARATED, 8, 4}, {0, 1, 2, 3}},
        {"RGB with an unspecified extra sample",
         {PHOTOMETRIC_RGB, 8, 4, {EXTRASAMPLE_UNSPECIFIED}},
         {FI_RGBA_RED, FI_RGBA_GREEN, FI_RGBA_BLUE, -1}},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        fixtures::bytes tiff = fixtures::tiff_in_contiguous_tiles(kind.layout, width, height, value);
        // FIF_LOAD_NOPIXELS must still give the size, but no pixels.
        const qv::freeimage_bitmap header(decode(FIF_TIFF, tiff.data(), tiff.size(), FIF_LOAD_NOPIXELS));
        ASSERT_TRUE(header);
        EXPECT_FALSE(FreeImage_HasPixels(header.get()));
        EXPECT_EQ(FreeImage_GetWidth(header.get()), unsigned(width));
        EXPECT_EQ(FreeImage_GetHeight(header.get()), unsigned(height));

        const qv::freeimage_bitmap dib(decode(FIF_TIFF, tiff.data(), tiff.size(), 0));
        ASSERT_TRUE(dib);
        ASSERT_EQ(FreeImage_GetWidth(dib.get()), unsigned(width));
        ASSERT_EQ(FreeImage_GetHeight(dib.get()), unsigned(height));
        const bool cmyk = kind.layout.photometric == PHOTOMETRIC_SEPARATED;
        EXPECT_EQ(FreeImage_GetColorType(dib.get()) == FIC_CMYK, cmyk);
        const unsigned pixel_bytes = FreeImage_GetBPP(dib.get()) / 8;
        // CMYK must keep 4 bytes a pixel; RGB may come as 3 bytes, or as 4 with alpha.
        ASSERT_TRUE(pixel_bytes == 4 || (!cmyk && pixel_bytes == 3)) << pixel_bytes;
        int wrong = 0;
        for (int y = 0; y < height; ++y) {
            const BYTE* row = FreeImage_GetScanLine(dib.get(), height - 1 - y);  // bottom-up
            for (int x = 0; x < width; ++x) {
                const BYTE* pixel = row + std::size_t(x) * pixel_bytes;
                for (int sample = 0; sample < 4; ++sample) {
                    // Maps the sample to its byte in the bitmap; -1 skips the extra sample.
                    const int at = kind.byte_of_sample[std::size_t(sample)];
                    // wrong counts every bad sample, but only the first three are reported.
                    if (at >= 0 && pixel[at] != value(x, y, sample, 8) && wrong++ < 3)
                        ADD_FAILURE() << "sample " << sample << " at " << x << ", " << y << " is " << int(pixel[at]);
                }
                // An extra sample that is no alpha leaves the picture opaque.
                if (!cmyk && pixel_bytes == 4 && pixel[FI_RGBA_ALPHA] != 255 && wrong++ < 3)
                    ADD_FAILURE() << "alpha " << int(pixel[FI_RGBA_ALPHA]) << " at " << x << ", " << y;
            }
        }
        EXPECT_EQ(wrong, 0) << "samples shown wrong";
    }
}

class RawDng : public testing::Test {
protected:
    void SetUp() override {
        // A warm orange field: linear red 0.6, green 0.25, blue 0.1. LibRaw takes no file
        // smaller than 22 pixels a side.
        dng = write_and_read("shot.dng", 32, 24, [](int, int) { return std::array<float, 3>{0.6f, 0.25f, 0.1f}; });
        ASSERT_FALSE(dng.empty());
    }
    // Writes the DNG into the scratch folder and returns its bytes; the file stays there for tests
    // that load it by path.
    fixtures::bytes write_and_read(const QString& name, int width, int height,
                                   const std::function<std::array<float, 3>(int, int)>& rgb, int orientation = 1) {
        fixtures::write_dng(files.path(name), width, height, rgb, orientation);
        return fixtures::read_file(files.path(name));
    }
    // The bytes are taken by non-const reference because FreeImage_OpenMemory takes a non-const
    // pointer.
    static qv::freeimage_bitmap decode(fixtures::bytes& file, int flags) {
        qv::freeimage_memory memory(FreeImage_OpenMemory(file.data(), DWORD(file.size())));
        return qv::freeimage_bitmap(FreeImage_LoadFromMemory(qv::raw_format(), memory.get(), flags));
    }
    qv::freeimage_bitmap decode(int flags) { return decode(dng, flags); }

    fixtures::scratch files;
    fixtures::bytes dng;
};

// The pixel bytes of a decoded bitmap, row by row (the padding left out).
fixtures::bytes pixel_bytes(FIBITMAP* dib) {
    // FreeImage_GetLine is a row's width in bytes without the pitch padding, so only pixel bytes
    // are compared.
    const unsigned row_bytes = FreeImage_GetLine(dib);
    fixtures::bytes all;
    for (unsigned y = 0; y < FreeImage_GetHeight(dib); ++y) {
        const BYTE* line = FreeImage_GetScanLine(dib, int(y));
        all.insert(all.end(), line, line + row_bytes);
    }
    return all;
}

// The whole binary also runs these in one process with every allocation filled with a pattern
// (the test qv_image.raw_in_one_process): what LibRaw reads without having written it shows.
TEST_F(RawDng, TinyFilesDecodeAlikeEveryTime) {
    const qv::freeimage_bitmap first = decode(raw_loader::RAW_LOAD_FLAGS);
    ASSERT_TRUE(first);
    // Linear output: the scene's own values, not black.
    const auto* centre = reinterpret_cast<const FIRGB16*>(FreeImage_GetScanLine(first.get(), 12)) + 16;
    // Allows 3% of full scale around the linear values set in SetUp.
    EXPECT_NEAR(centre->red, 0.6 * 65535, 0.03 * 65535);
    EXPECT_NEAR(centre->green, 0.25 * 65535, 0.03 * 65535);
    EXPECT_NEAR(centre->blue, 0.1 * 65535, 0.03 * 65535);
    // Three more decodes must match the first byte for byte.
    for (int again = 0; again < 3; ++again) {
        const qv::freeimage_bitmap next = decode(raw_loader::RAW_LOAD_FLAGS);
        ASSERT_TRUE(next);
        EXPECT_EQ(pixel_bytes(next.get()), pixel_bytes(first.get())) << "decode " << again + 2;
    }
}

TEST_F(RawDng, LargeEnoughFilesAreStillDenoised) {
    // A mid grey with strong pixel noise, 64 pixels a side: the smallest mosaic the denoise takes.
    fixtures::bytes noisy = write_and_read("noisy.dng", 64, 64, [](int x, int y) {
        // A fixed pattern of 0 to 96, scaled to -0.5 up to about 0.49, so the level runs from 0.3
        // up to just under 0.5.
        const float noise = float((x * 7919 + y * 104729) % 97) / 97.0f - 0.5f;
        const float level = 0.4f + 0.2f * noise;
        return std::array<float, 3>{level, level, level};
    });
    const qv::freeimage_bitmap denoised = decode(noisy, raw_loader::RAW_LOAD_FLAGS);
    const qv::freeimage_bitmap again = decode(noisy, raw_loader::RAW_LOAD_FLAGS);
    // Two decodes with the load flags must match each other and differ from this one, which lacks
    // the threshold.
    const qv::freeimage_bitmap plain = decode(noisy, raw_loader::RAW_FBDD_NOISE_REDUCTION_FULL);
    ASSERT_TRUE(denoised && again && plain);
    EXPECT_EQ(pixel_bytes(again.get()), pixel_bytes(denoised.get()));
    EXPECT_NE(pixel_bytes(plain.get()), pixel_bytes(denoised.get())) << "the load flags' threshold did nothing";
}

// LibRaw turns the picture by the file's orientation while it decodes; the header says the
// size of what the decode gives. The sensor mosaic stays as stored.
TEST_F(RawDng, ProcessedDecodesAndTheirHeaderAreUpright) {
    struct {
        int orientation;
        unsigned width, height;
    } const cases[] = {{1, 32, 24}, {3, 32, 24}, {6, 24, 32}, {8, 24, 32}, {5, 24, 32}};
    // Orientations 5, 6 and 8 swap width and height; 1 and 3 keep them.
    for (const auto& c : cases) {
        fixtures::bytes file =
            write_and_read("turned.dng", 32, 24, [](int, int) { return std::array<float, 3>{0.5f, 0.5f, 0.5f}; },
                           c.orientation);
        // The full decode, the 8-bit display decode and the header alone must agree on the size.
        for (int flags : {raw_loader::RAW_LOAD_FLAGS, int(RAW_DISPLAY), int(FIF_LOAD_NOPIXELS)}) {
            const qv::freeimage_bitmap dib = decode(file, flags);
            ASSERT_TRUE(dib) << c.orientation;
            const std::string what =
                "orientation " + std::to_string(c.orientation) + ", flags " + std::to_string(flags);
            EXPECT_EQ(FreeImage_GetWidth(dib.get()), c.width) << what;
            EXPECT_EQ(FreeImage_GetHeight(dib.get()), c.height) << what;
        }
        // The unprocessed mosaic keeps its stored 32 columns whatever the orientation.
        const qv::freeimage_bitmap mosaic = decode(file, RAW_UNPROCESSED);
        ASSERT_TRUE(mosaic);
        EXPECT_EQ(FreeImage_GetWidth(mosaic.get()), 32u) << c.orientation;
    }
}

TEST_F(RawDng, FreeImageTakesItForTiffButOurFormatValidatesIt) {
    qv::freeimage_memory memory(FreeImage_OpenMemory(dng.data(), DWORD(dng.size())));
    // A DNG is a TIFF, so FreeImage's sniffing says TIFF; our format's check must still accept it.
    EXPECT_EQ(FreeImage_GetFileTypeFromMemory(memory.get(), 0), FIF_TIFF);
    EXPECT_TRUE(FreeImage_ValidateFromMemory(qv::raw_format(), memory.get()));
}

TEST_F(RawDng, LoadFlagsChooseTheDecode) {
    const qv::freeimage_bitmap linear = decode(raw_loader::RAW_LOAD_FLAGS);
    ASSERT_TRUE(linear);
    // The load flags give 16 bits a channel.
    EXPECT_EQ(FreeImage_GetImageType(linear.get()), FIT_RGB16);
    EXPECT_EQ(FreeImage_GetWidth(linear.get()), 32u);
    EXPECT_EQ(FreeImage_GetHeight(linear.get()), 24u);

    const qv::freeimage_bitmap display = decode(RAW_DISPLAY);
    ASSERT_TRUE(display);
    EXPECT_EQ(FreeImage_GetBPP(display.get()), 24u);

    // No embedded preview in this file: the preview mode falls back to the 8-bit decode.
    const qv::freeimage_bitmap preview = decode(RAW_PREVIEW);
    ASSERT_TRUE(preview);
    EXPECT_EQ(FreeImage_GetBPP(preview.get()), 24u);

    const qv::freeimage_bitmap header = decode(FIF_LOAD_NOPIXELS);
    ASSERT_TRUE(header);
    EXPECT_FALSE(FreeImage_HasPixels(header.get()));
    EXPECT_EQ(FreeImage_GetWidth(header.get()), 32u);

    const qv::freeimage_bitmap mosaic = decode(RAW_UNPROCESSED);
    ASSERT_TRUE(mosaic);
    EXPECT_EQ(FreeImage_GetImageType(mosaic.get()), FIT_UINT16);
    FITAG* tag = nullptr;
    // The mosaic carries its colour filter pattern and frame width as comment metadata.
    ASSERT_TRUE(FreeImage_GetMetadata(FIMD_COMMENTS, mosaic.get(), "Raw.BayerPattern", &tag));
    EXPECT_STREQ(static_cast<const char*>(FreeImage_GetTagValue(tag)), "RGGBRGGBRGGBRGGB");
    ASSERT_TRUE(FreeImage_GetMetadata(FIMD_COMMENTS, mosaic.get(), "Raw.Frame.Width", &tag));
    EXPECT_STREQ(static_cast<const char*>(FreeImage_GetTagValue(tag)), "32");
    // Top-left sensor pixel is red: 0.6 of the white level, stored in the last scan line.
    const auto* top = reinterpret_cast<const WORD*>(FreeImage_GetScanLine(mosaic.get(), 23));
    // 0.6 × 4095 is about 2457, allowed to be off by 2.
    EXPECT_NEAR(top[0], 0.6 * 4095, 2);
}

// LibRaw hands on a preview that is no bitmap only as a JPEG: it writes FF D8 over its first two
// bytes, and hands on none whose header libjpeg can't read. So a preview directory holding a whole
// TIFF, under any label, reaches the image library's decoder as no TIFF; the camera file decodes
// from its sensor, pixels and header, as it does without it.
TEST_F(RawDng, APreviewHoldingATiffIsNotHandedOn) {
    const qv::freeimage_bitmap without = decode(raw_loader::RAW_LOAD_FLAGS);
    ASSERT_TRUE(without);
    constexpr int width = 40, height = 30;
    // The samples are 40 × sample + x, just distinct values for a CMYK preview 40 × 30 in tiles.
    const fixtures::bytes preview = fixtures::tiff_in_contiguous_tiles(
        {PHOTOMETRIC_SEPARATED, 8, 4}, width, height, [](int x, int, int sample, int) { return unsigned(40 * sample + x); });
    // The same preview under three compression labels; none may reach the decoder as a TIFF.
    for (const std::uint16_t label : {COMPRESSION_NONE, COMPRESSION_JPEG, COMPRESSION_ADOBE_DEFLATE}) {
        SCOPED_TRACE("labelled " + std::to_string(label));
        // The file is written again on each pass, so every pass appends the preview to a fresh
        // camera file.
        fixtures::write_dng(files.path("preview.dng"), 32, 24,
                            [](int, int) { return std::array<float, 3>{0.6f, 0.25f, 0.1f}; });
        fixtures::append_dng_preview(files.path("preview.dng"), width, height, preview, label);
        fixtures::bytes file = fixtures::read_file(files.path("preview.dng"));

        const std::unique_ptr<LibRaw> processor(new LibRaw(LIBRAW_OPTIONS_NONE));  // over 500 KB
        ASSERT_EQ(processor->open_buffer(file.data(), file.size()), LIBRAW_SUCCESS);
        // Makes sure LibRaw picked the appended directory as the preview, so this pass tests that
        // preview.
        ASSERT_EQ(processor->imgdata.thumbnail.tlength, preview.size()) << "LibRaw took another directory for the preview";
        // Only a thumb LibRaw unpacks is checked: whatever it hands on that is not a bitmap must
        // start with FF D8.
        if (processor->unpack_thumb() == LIBRAW_SUCCESS) {
            // The handed image is freed by LibRaw::dcraw_clear_mem when the pointer goes.
            int error = 0;
            const std::unique_ptr<libraw_processed_image_t, void (*)(libraw_processed_image_t*)> handed(
                processor->dcraw_make_mem_thumb(&error), LibRaw::dcraw_clear_mem);
            if (handed && handed->type != LIBRAW_IMAGE_BITMAP) {
                ASSERT_GE(handed->data_size, 2u);
                EXPECT_TRUE(handed->data[0] == 0xFF && handed->data[1] == 0xD8)
                    << "LibRaw handed on a preview of type " << handed->type << " that is no JPEG";
            }
        }

        const qv::freeimage_bitmap decoded = decode(file, raw_loader::RAW_LOAD_FLAGS);
        ASSERT_TRUE(decoded);
        // The pixels must equal the decode of the same scene without a preview.
        EXPECT_EQ(pixel_bytes(decoded.get()), pixel_bytes(without.get()));
        const qv::freeimage_bitmap header = decode(file, FIF_LOAD_NOPIXELS);
        ASSERT_TRUE(header);
        EXPECT_EQ(FreeImage_GetWidth(header.get()), 32u);
        EXPECT_EQ(FreeImage_GetHeight(header.get()), 24u);
    }
}

TEST_F(RawDng, LoadsThroughThePipelineByItsSuffix) {
    // Captured, so anything the load prints stays out of the test log.
    testing::internal::CaptureStdout();
    const qv::image_freeimage image(files.path("shot.dng"), false, {});
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(image);
    EXPECT_EQ(image.width(), 32);
    // The default pipeline gives 4 bytes a pixel.
    EXPECT_EQ(image.bytes_per_pixel(), 4);
    // Linear light without the tone treatment: dark, but the hue is the scene's.
    const qv::pixel_argb p = image.get(16, 12);
    // Red 0.6 against green 0.25 is 2.4 times, so red stays above twice green after conversion.
    EXPECT_GT(qv::argb_red(p), 2 * qv::argb_green(p));
    EXPECT_GT(qv::argb_green(p), qv::argb_blue(p));
    EXPECT_EQ(qv::argb_alpha(p), 255u);

    // keep_16_bit_channels keeps the 16-bit decode, here with an alpha channel added.
    const qv::image_freeimage deep(files.path("shot.dng"), qv::metadata_map(), qv::load_depth::keep_16_bit_channels);
    EXPECT_EQ(FreeImage_GetImageType(deep.get_bitmap()), FIT_RGBA16);
}

TEST_F(RawDng, BrokenCameraFilesFailCleanly) {
    fixtures::write_file(files.path("garbage.nef"), fixtures::bytes(3000, 0x42));
    // The DNG cut to its first third.
    fixtures::write_file(files.path("cut.dng"), fixtures::bytes(dng.begin(), dng.begin() + long(dng.size() / 3)));
    for (const char* name : {"garbage.nef", "cut.dng"}) {
        testing::internal::CaptureStderr();
        const qv::image_freeimage image(files.path(name), false, {});
        const std::string errors = testing::internal::GetCapturedStderr();
        // Each broken file may fail or load. A failure must give its reason on standard error, and
        // a load must still give 4 bytes a pixel.
        if (!image) {
            EXPECT_NE(errors.find("Can't load"), std::string::npos) << name;
        }
        EXPECT_TRUE(!image || image.bytes_per_pixel() == 4) << name;
    }
    testing::internal::CaptureStderr();
    const qv::image_freeimage garbage(files.path("garbage.nef"), false, {});
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(garbage);
    // Of the two, the garbage file must fail, and LibRaw's own reason must appear in the message.
    EXPECT_NE(errors.find("format=RAW Format): 'LibRaw : failed to open input stream (unknown format)'"),
              std::string::npos)
        << errors;
}

TEST_F(RawDng, AJpegNamedLikeACameraFileStillLoads) {
    qv::freeimage_bitmap dib = fixtures::rgb24(2, 2, [](int, int) { return 0x00FF00u; });
    // A real JPEG under a camera file's extension; the load must still reach a format that reads
    // it.
    fixtures::save(dib.get(), FIF_JPEG, files.path("not-raw.nef"), 95);
    const qv::image_freeimage image(files.path("not-raw.nef"), false, {});
    ASSERT_TRUE(image);
    // Pure green stays above 240 after JPEG at quality 95.
    EXPECT_GT(qv::argb_green(image.get(0, 0)), 240u);
}

}  // namespace
