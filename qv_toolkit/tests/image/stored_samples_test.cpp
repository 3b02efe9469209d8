// Samples stored as some writers store them, loaded as they are meant: a TIFF without its
// SamplesPerPixel or BitsPerSample tag takes the tag's default (1), as libtiff reads it, in either
// byte order and in BigTIFF (FreeImage took an 8-bit grey or palette picture without the first for
// one with alpha), grey of 16 bits stored white as 0 too (FreeImage handed its samples on as
// stored); JPEG 2000 samples of every precision from 1 to 16 bits fill the range of the
// bitmap (FreeImage left them as stored: a 12-bit white was 4095 of 65535); TIFFs in tiles of
// separate planes decode (FreeImage refused them, and gave no size of their header); TIFF samples of the depths
// between bytes and words that FreeImage refuses fill the range; CMYK TIFFs with an extra sample
// that is no alpha, and CMYK of those depths, are converted as those of bytes without.
#include "fixtures.h"
#include "large_tiff_fixtures.h"
#include "stored_sample_fixtures.h"

#include <qv/image/image_freeimage.h>
#include <qv/image/stored_pixel_size.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using qv::image_freeimage;

// Red, green, blue and alpha of pixel (x, y) of a loaded 32-bit or RGBA16 image.
std::array<unsigned, 4> channels_at(const image_freeimage& image, int x, int y) {
    if (image.bytes_per_pixel() == 8) {
        const auto* px = reinterpret_cast<const std::uint16_t*>(image.data_row(y)) + 4 * x;
        return {px[0], px[1], px[2], px[3]};
    }
    const unsigned char* px = image.data_row(y) + 4 * x;
    return {px[FI_RGBA_RED], px[FI_RGBA_GREEN], px[FI_RGBA_BLUE], px[FI_RGBA_ALPHA]};
}

image_freeimage loaded(const QString& path, qv::load_depth depth) {
    testing::internal::CaptureStdout();
    image_freeimage image(path, qv::metadata_map(), depth);
    testing::internal::GetCapturedStdout();
    return image;
}

constexpr int width = 20, height = 12;

// A stored value of `bits` bits that differs from its neighbours' and runs through the range.
unsigned stored_value(int x, int y, int sample, int bits) {
    return unsigned(x * 37 + y * 101 + sample * 59) % (1u << std::min(bits, 16));
}

TEST(StoredSamples, TiffsWithoutSamplesPerPixelOrBitsPerSampleTakeTheirDefaults) {
    fixtures::scratch files;
    const struct {
        const char* name;
        fixtures::untagged_tiff tiff;
    } cases[] = {
        {"grey 8", {PHOTOMETRIC_MINISBLACK, 8}},
        {"grey 8 big-endian", {PHOTOMETRIC_MINISBLACK, 8, true}},
        {"grey 8 BigTIFF", {PHOTOMETRIC_MINISBLACK, 8, false, true}},
        {"grey 8 BigTIFF big-endian", {PHOTOMETRIC_MINISBLACK, 8, true, true}},
        {"white is zero 8", {PHOTOMETRIC_MINISWHITE, 8}},
        {"white is zero 16", {PHOTOMETRIC_MINISWHITE, 16}},
        {"white is zero 16 tiles", {PHOTOMETRIC_MINISWHITE, 16, true, false, true}},
        {"palette 8", {PHOTOMETRIC_PALETTE, 8}},
        {"palette 8 tiles", {PHOTOMETRIC_PALETTE, 8, false, false, true}},
        {"palette 4", {PHOTOMETRIC_PALETTE, 4}},
        {"grey 16", {PHOTOMETRIC_MINISBLACK, 16}},
        {"grey 1 without either tag", {PHOTOMETRIC_MINISBLACK, 1}},
    };
    for (const auto& c : cases) {
        const QString path = files.path(QString(c.name) + ".tif");
        fixtures::write_file(path, fixtures::tiff_without_samples_per_pixel(c.tiff, width, height, stored_value));
        const image_freeimage image = loaded(path, qv::load_depth::keep_16_bit_channels);
        ASSERT_TRUE(image) << c.name << ": " << image.load_failure().toStdString();
        const unsigned greatest = (1u << c.tiff.bits) - 1;
        const unsigned full = c.tiff.bits == 16 ? 65535 : 255;
        int wrong = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const unsigned value = stored_value(x, y, 0, c.tiff.bits);
                std::array<unsigned, 4> expected;
                if (c.tiff.photometric == PHOTOMETRIC_PALETTE) {
                    const std::array<std::uint16_t, 3> entry = fixtures::untagged_tiff::palette_entry(value);
                    expected = {entry[0] / 257u, entry[1] / 257u, entry[2] / 257u, 255};
                } else {
                    const unsigned grey = (c.tiff.photometric == PHOTOMETRIC_MINISWHITE ? greatest - value : value) * full / greatest;
                    expected = {grey, grey, grey, full};
                }
                const std::array<unsigned, 4> got = channels_at(image, x, y);
                if (got != expected && ++wrong <= 3)
                    ADD_FAILURE() << c.name << " at " << x << "," << y << ": " << got[0] << "/" << got[1] << "/" << got[2]
                                  << " alpha " << got[3] << ", stored " << value;
            }
    }
}

// opj_compress refuses raw samples of 4 components of 4 bits or more in a picture of 20 × 12.
constexpr int j2k_width = 40, j2k_height = 24;

// The stored values of `samples` a pixel as opj_compress reads raw samples: one component after
// the other, of a byte each up to 8 bits, of two (most significant first) above.
std::string raw_values(int samples, int bits) {
    std::string file;
    for (int s = 0; s < samples; ++s)
        for (int y = 0; y < j2k_height; ++y)
            for (int x = 0; x < j2k_width; ++x) {
                const unsigned value = stored_value(x, y, s, bits);
                if (bits > 8)
                    file += char(value >> 8);
                file += char(value & 0xFF);
            }
    return file;
}

TEST(StoredSamples, JpegTwoThousandSamplesOfEveryPrecisionFillTheRange) {
    fixtures::scratch files;
    const struct {
        const char* kind;
        int samples;
        const char* suffix;
    } kinds[] = {{"grey", 1, "j2k"}, {"rgb", 3, "jp2"}, {"rgba", 4, "jp2"}, {"rgb codestream", 3, "j2k"}};
    for (int bits = 1; bits <= 16; ++bits)
        for (const auto& kind : kinds) {
            const unsigned greatest = (1u << bits) - 1;
            const QString name = QStringLiteral("%1 bits %2").arg(bits).arg(kind.kind);
            const QString source = files.path(name + ".raw"), path = files.path(name + "." + kind.suffix);
            fixtures::write_file(source, raw_values(kind.samples, bits));
            // Two resolutions: a picture this small has no room for more.
            ASSERT_TRUE(fixtures::tool_output("opj_compress", {"-i", source, "-F",
                                                               QStringLiteral("%1,%2,%3,%4,u").arg(j2k_width).arg(j2k_height).arg(kind.samples).arg(bits),
                                                               "-n", "2", "-o", path}));
            for (const qv::load_depth depth : {qv::load_depth::bgra8, qv::load_depth::keep_16_bit_channels}) {
                const image_freeimage image = loaded(path, depth);
                ASSERT_TRUE(image) << name.toStdString() << ": " << image.load_failure().toStdString();
                const double full = image.bytes_per_pixel() == 8 ? 65535 : 255;
                int wrong = 0;
                for (int y = 0; y < j2k_height; ++y)
                    for (int x = 0; x < j2k_width; ++x) {
                        const std::array<unsigned, 4> got = channels_at(image, x, y);
                        for (int c = 0; c < 4; ++c) {
                            const int sample = kind.samples == 1 ? (c < 3 ? 0 : -1) : c < kind.samples ? c : -1;
                            const double expected = sample < 0 ? full : std::round(stored_value(x, y, sample, bits) * full / greatest);
                            if (std::abs(got[std::size_t(c)] - expected) > 1 && ++wrong <= 3)
                                ADD_FAILURE() << name.toStdString() << (full > 255 ? " at 16 bits" : "") << " at " << x << ","
                                              << y << " channel " << c << ": " << got[std::size_t(c)] << ", not " << expected;
                        }
                    }
            }
        }
}

TEST(StoredSamples, TiffsInTilesOfSeparatePlanesDecode) {
    fixtures::scratch files;
    const struct {
        const char* name;
        fixtures::separate_tiles_tiff tiff;
    } decoded[] = {
        {"rgb 8", {PHOTOMETRIC_RGB, 8, 3}},
        {"rgb 16", {PHOTOMETRIC_RGB, 16, 3}},
        {"rgb alpha 8", {PHOTOMETRIC_RGB, 8, 4, EXTRASAMPLE_UNASSALPHA}},
        {"rgb alpha 16", {PHOTOMETRIC_RGB, 16, 4, EXTRASAMPLE_UNASSALPHA}},
        {"rgb and an extra sample that is no alpha", {PHOTOMETRIC_RGB, 8, 4, EXTRASAMPLE_UNSPECIFIED}},
        {"grey 8", {PHOTOMETRIC_MINISBLACK, 8, 1}},
        {"grey 16", {PHOTOMETRIC_MINISBLACK, 16, 1}},
        // FreeImage refused these; they are decoded as those in strips are.
        {"cmyk", {PHOTOMETRIC_SEPARATED, 8, 4}},
        {"palette", {PHOTOMETRIC_PALETTE, 8, 1}},
    };
    for (const auto& c : decoded) {
        const QString path = files.path(QString(c.name) + ".tif");
        fixtures::write_file(path, fixtures::tiff_in_separate_tiles(c.tiff, width, height, stored_value));
        const image_freeimage image = loaded(path, qv::load_depth::keep_16_bit_channels);
        ASSERT_TRUE(image) << c.name << ": " << image.load_failure().toStdString();
        EXPECT_EQ(qv::stored_pixel_size(path), QSize(width, height)) << c.name;
        const bool alpha = c.tiff.extra == EXTRASAMPLE_UNASSALPHA;
        const unsigned full = c.tiff.bits == 16 ? 65535 : 255;
        int wrong = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const bool grey = c.tiff.samples == 1;
                const auto value = [&](int sample) { return stored_value(x, y, sample, c.tiff.bits); };
                std::array<unsigned, 4> expected = {value(0), value(grey ? 0 : 1), value(grey ? 0 : 2), alpha ? value(3) : full};
                if (c.tiff.photometric == PHOTOMETRIC_SEPARATED) {
                    // Without a profile, the plain complement of the ink.
                    const unsigned k = 255 - value(3);
                    expected = {(255 - value(0)) * k / 255, (255 - value(1)) * k / 255, (255 - value(2)) * k / 255, 255};
                } else if (c.tiff.photometric == PHOTOMETRIC_PALETTE) {
                    const std::array<std::uint16_t, 3> entry = fixtures::untagged_tiff::palette_entry(value(0));
                    expected = {entry[0] / 257u, entry[1] / 257u, entry[2] / 257u, 255};
                }
                const std::array<unsigned, 4> got = channels_at(image, x, y);
                if (got != expected && ++wrong <= 3)
                    ADD_FAILURE() << c.name << " at " << x << "," << y << ": " << got[0] << "/" << got[1] << "/" << got[2]
                                  << " alpha " << got[3];
            }
    }
}

// Grey of every depth libtiff packs that FreeImage refuses (2 to 15 bits, but 4 and 8), in strips
// and in tiles, black or white as 0, and RGB with alpha of 9 to 15 bits in tiles of separate
// planes: each sample scaled from its depth's greatest value to the bitmap's, and the size read
// from the header alone (of which FreeImage reads none).
TEST(StoredSamples, TiffSamplesOfEveryPackedDepthFillTheRange) {
    fixtures::scratch files;
    for (std::uint16_t bits = 2; bits < 16; ++bits) {
        if (bits == 4 || bits == 8)
            continue;
        const struct {
            const char* layout;
            fixtures::bytes file;
            int samples;
        } cases[] = {
            {"grey in strips", fixtures::tiff_without_samples_per_pixel({PHOTOMETRIC_MINISBLACK, bits}, width, height, stored_value), 1},
            {"grey in tiles, big-endian",
             fixtures::tiff_without_samples_per_pixel({PHOTOMETRIC_MINISBLACK, bits, true, false, true}, width, height, stored_value), 1},
            {"white is zero", fixtures::tiff_without_samples_per_pixel({PHOTOMETRIC_MINISWHITE, bits}, width, height, stored_value), 1},
            {"rgb alpha in tiles of planes",
             bits > 8 ? fixtures::tiff_in_separate_tiles({PHOTOMETRIC_RGB, bits, 4, EXTRASAMPLE_UNASSALPHA}, width, height, stored_value)
                      : fixtures::bytes(),
             4},
        };
        const unsigned greatest = (1u << bits) - 1;
        for (const auto& c : cases) {
            if (c.file.empty())
                continue;
            const std::string name = std::to_string(bits) + " bits " + c.layout;
            const QString path = files.path(QString::fromStdString(name) + ".tif");
            fixtures::write_file(path, c.file);
            EXPECT_EQ(qv::stored_pixel_size(path), QSize(width, height)) << name;
            const image_freeimage image = loaded(path, qv::load_depth::keep_16_bit_channels);
            ASSERT_TRUE(image) << name << ": " << image.load_failure().toStdString();
            const bool white_is_zero = std::string(c.layout) == "white is zero";
            const double full = bits > 8 ? 65535 : 255;
            int wrong = 0;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const std::array<unsigned, 4> got = channels_at(image, x, y);
                    for (int channel = 0; channel < 4; ++channel) {
                        const int sample = c.samples == 1 ? (channel < 3 ? 0 : -1) : channel;
                        const unsigned stored = sample < 0 ? greatest : stored_value(x, y, sample, bits);
                        const double expected = std::round((white_is_zero && sample == 0 ? greatest - stored : stored) * full / greatest);
                        if (got[std::size_t(channel)] != expected && ++wrong <= 3)
                            ADD_FAILURE() << name << " at " << x << "," << y << " channel " << channel << ": "
                                          << got[std::size_t(channel)] << ", not " << expected;
                    }
                }
        }
    }
}

// CMYK with an extra sample of no stated meaning (ExtraSamples 0) in tiles of separate planes, at
// 8, 12 and 16 bits, and without one at 12: the ink alone, opaque whatever the extra sample holds,
// scaled by its precision, converted as FreeImage's CMYK TIFF of the same ink is, plainly and
// through its CMYK profile.
TEST(StoredSamples, CmykWithAnExtraSampleIsConvertedAsCmykWithout) {
    fixtures::scratch files;
    for (const bool profiled : {false, true}) {
        const fixtures::bytes profile = profiled ? fixtures::tinted_cmyk_profile_bytes() : fixtures::bytes();
        const qv::freeimage_bitmap plain(FreeImage_Allocate(width, height, 32));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int ink = 0; ink < 4; ++ink)
                    FreeImage_GetScanLine(plain.get(), y)[4 * x + ink] = BYTE(stored_value(x, y, ink, 8));
        if (profiled)
            fixtures::attach_profile(plain.get(), profile);
        FreeImage_GetICCProfile(plain.get())->flags |= FIICC_COLOR_IS_CMYK;
        const QString plain_path = files.path(profiled ? "plain profiled.tif" : "plain.tif");
        fixtures::save(plain.get(), FIF_TIFF, plain_path, TIFF_CMYK);
        const image_freeimage expected = loaded(plain_path, qv::load_depth::bgra8);
        ASSERT_TRUE(expected) << expected.load_failure().toStdString();
        for (const auto& [bits, extra] : {std::pair<std::uint16_t, bool>{8, true}, {12, true}, {12, false}, {16, true}}) {
            const std::string name =
                std::to_string(bits) + " bits" + (extra ? "" : " without an extra sample") + (profiled ? " profiled" : "");
            const QString path = files.path(QString::fromStdString(name) + ".tif");
            const std::optional<std::uint16_t> extra_kind =
                extra ? std::optional<std::uint16_t>(EXTRASAMPLE_UNSPECIFIED) : std::nullopt;
            const double scale = double((1u << bits) - 1) / 255;
            fixtures::write_file(path, fixtures::tiff_in_separate_tiles(
                                           {PHOTOMETRIC_SEPARATED, bits, std::uint16_t(extra ? 5 : 4), extra_kind,
                                            SAMPLEFORMAT_UINT, profile},
                                           width, height, [scale](int x, int y, int sample, int) {
                                               return unsigned(std::lround(stored_value(x, y, sample, 8) * scale));
                                           }));
            EXPECT_EQ(qv::stored_pixel_size(path), QSize(width, height)) << name;
            const image_freeimage image = loaded(path, qv::load_depth::bgra8);
            ASSERT_TRUE(image) << name << ": " << image.load_failure().toStdString();
            int wrong = 0;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const std::array<unsigned, 4> got = channels_at(image, x, y), want = channels_at(expected, x, y);
                    for (std::size_t c = 0; c < 4; ++c)
                        if (std::abs(int(got[c]) - int(want[c])) > 1 && ++wrong <= 3)
                            ADD_FAILURE() << name << " at " << x << "," << y << ": " << got[0] << "/" << got[1] << "/"
                                          << got[2] << " alpha " << got[3] << ", not " << want[0] << "/" << want[1] << "/"
                                          << want[2] << " alpha " << want[3];
                }
        }
    }
}

// Strips that break off part way (each byte count halved, as a transfer cut short leaves them):
// libtiff decodes a strip a row at a time as far as its data goes, so the rows before the break
// are the picture's, in one plane and in planes read side by side, widened from 12 bits; the rows
// after it are those of the strip before (zeros in the first strip), and the load says in part.
TEST(StoredSamples, TiffStripsThatBreakOffDecodeTheirRowsUpToTheBreak) {
    fixtures::scratch files;
    constexpr std::uint32_t strip_rows = 32, rows = 3 * strip_rows;
    constexpr int bits = 12;
    for (const bool separate : {false, true}) {
        const std::string name = separate ? "separate planes" : "one plane";
        fixtures::large_tiff_layout layout{width, rows, PHOTOMETRIC_RGB, bits, 4, {EXTRASAMPLE_UNASSALPHA}, separate, strip_rows};
        const QString path = files.path(QString::fromStdString(name) + ".tif");
        fixtures::write_large_tiff(path, layout, [](std::uint32_t y, std::vector<std::uint16_t>& row) {
            for (std::size_t i = 0; i < row.size(); ++i)
                row[i] = std::uint16_t(stored_value(int(i / 4), int(y), int(i % 4), bits));
        });
        fixtures::write_file(path, fixtures::with_damaged_striles(fixtures::read_file(path), fixtures::strile_damage::counts_halved));
        const image_freeimage image = loaded(path, qv::load_depth::keep_16_bit_channels);
        ASSERT_TRUE(image) << name << ": " << image.load_failure().toStdString();
        EXPECT_NE(image.decoder_warnings().find("3 of its 3 strips did not decode whole"), std::string::npos)
            << name << ": " << image.decoder_warnings();
        const auto row_is = [&](int y, const std::function<std::array<unsigned, 4>(int x)>& expected) {
            for (int x = 0; x < width; ++x)
                if (channels_at(image, x, y) != expected(x))
                    return false;
            return true;
        };
        for (std::uint32_t first = 0; first < rows; first += strip_rows) {
            std::uint32_t decoded = 0;
            for (; decoded < strip_rows; ++decoded)
                if (!row_is(int(first + decoded), [&](int x) {
                        std::array<unsigned, 4> wide;
                        for (int c = 0; c < 4; ++c)
                            wide[std::size_t(c)] = unsigned(std::lround(stored_value(x, int(first + decoded), c, bits) * 65535.0 / 4095));
                        return wide;
                    }))
                    break;
            EXPECT_GT(decoded, 0u) << name << ": the strip at row " << first;
            EXPECT_LT(decoded, strip_rows) << name << ": the strip at row " << first;
            for (std::uint32_t y = first + decoded; y < first + strip_rows; ++y)
                EXPECT_TRUE(row_is(int(y), [&](int x) {
                    return first == 0 ? std::array<unsigned, 4>{0, 0, 0, 0} : channels_at(image, x, int(y - strip_rows));
                })) << name << ": row " << y << " is not as the strip before left it";
        }
    }
}

}  // namespace
