// Radiance, PFM, OpenEXR, JPEG 2000, MNG and JNG files measured against their size as their
// decoders read them: files that claim more than they hold are damaged, sound ones as FreeImage
// and ImageMagick write them pass, and so do pictures that reach a coding's greatest ratio (a
// Radiance picture of runs of 127) or that a coding without a known ratio makes of a few bytes at
// a camera's size (a blank JPEG 2000 picture).
#include "coded_format_fixtures.h"
#include "embedded_picture_fixtures.h"
#include "fixtures.h"

#include <qv/image/formats/decode_cost.h>
#include <qv/image/formats/format_structure.h>
#include <qv/image/formats/image_format.h>
#include <qv/image/image_freeimage.h>

#include <QByteArray>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

using fixtures::bytes;

std::string damage_of(const bytes& file) {
    return qv::format_damage(qv::format_of(file.data(), file.size(), QString()), file.data(), file.size());
}

bytes cut(bytes file, std::size_t count) {
    file.resize(file.size() - count);
    return file;
}

// The first `count` bytes of `file`, and `more` after them.
bytes first(const bytes& file, std::size_t count, const bytes& more = {}) {
    bytes head(file.begin(), file.begin() + std::ptrdiff_t(count));
    head.insert(head.end(), more.begin(), more.end());
    return head;
}

bytes with_byte(bytes file, std::size_t at, unsigned char value) {
    file.at(at) = value;
    return file;
}

// An EXR of `width` × `height` whose compression is said to be deflate (ZIP) over the lines of
// an uncompressed one: its table holds more than the sixteenth of it deflate needs.
bytes exr_said_deflated(std::uint32_t width, std::uint32_t height) {
    bytes exr = fixtures::exr_claiming_pixels(width, height);
    const std::string name = "compression";
    const auto at = std::search(exr.begin(), exr.end(), name.begin(), name.end()) - exr.begin();
    exr.at(std::size_t(at) + 2 * name.size() + 2 + 4) = 3;
    return exr;
}

// A grey blank JPEG 2000 picture in a JP2 file with a palette of `columns` columns of one entry.
bytes jp2_with_palette(std::uint32_t side, unsigned char columns) {
    bytes palette = {0, 1, columns};
    palette.resize(palette.size() + 2 * std::size_t(columns), 7);  // each column's depth, then its entry
    return fixtures::jp2_of(fixtures::blank_j2k(side, side, 1), side, side, 1, fixtures::jp2_box("pclr", palette));
}

bytes small_jpeg() {
    qv::image_freeimage::init();
    fixtures::scratch files;
    const qv::freeimage_bitmap dib = fixtures::rgb24(8, 8, [](int, int) { return 0x808080u; });
    fixtures::save(dib.get(), FIF_JPEG, files.path("small.jpg"));
    return fixtures::read_file(files.path("small.jpg"));
}

TEST(CodedFormatStructure, FilesThatClaimMoreThanTheyHoldAreDamaged) {
    const bytes small_exr = fixtures::exr_claiming_pixels(64, 48, 48);
    const bytes legal_j2k = fixtures::blank_j2k(64, 64);
    const bytes legal_mng = fixtures::mng_of(fixtures::png_with_chunks({}), 64, 64);
    const bytes legal_jng = fixtures::jng_of(small_jpeg(), 8, 8);
    const struct {
        const char* what;
        bytes file;
        const char* named;
    } cases[] = {
        {"a Radiance picture of one row", fixtures::radiance_claiming_pixels(20000, 20000), "20000 × 20000 pixels"},
        {"a Radiance picture of runs a byte short", cut(fixtures::radiance_of_runs(1000, 1000), 1), "1000 × 1000 pixels"},
        {"a PFM of one row", fixtures::pfm_claiming_pixels(20000, 20000), "20000 × 20000 pixels"},
        {"a PFM a byte short", cut(fixtures::pfm_claiming_pixels(100, 1), 1), "100 × 1 pixels"},
        {"an OpenEXR file without its lines", fixtures::exr_claiming_pixels(20000, 20000), "20000 × 20000 pixels"},
        {"an OpenEXR file a byte short", cut(small_exr, 1), "64 × 48 pixels"},
        {"an OpenEXR attribute beyond the end", fixtures::exr_with_attribute(small_exr, 0x7FFFFFF0, 16),
         "attribute \"notes\" claims 2147483632 bytes"},
        // OpenEXR reads names of 255 bytes also where the file's flags say they are of 31 at most.
        {"an OpenEXR attribute of a long name beyond the end",
         fixtures::exr_with_attribute(small_exr, 0x7FFFFFF0, 16, std::string(200, 'n')), "claims 2147483632 bytes"},
        {"an OpenEXR table of chunks beyond the end", cut(fixtures::exr_claiming_pixels(64, 100000), 400000),
         "its table of chunks claims 800000 bytes"},
        {"a blank deflated OpenEXR picture of 20000 × 20000", exr_said_deflated(20000, 20000), "it is too large to load: its "},
        {"a blank JPEG 2000 codestream of 20000 × 20000", fixtures::blank_j2k(20000, 20000), "it is too large to load: its "},
        {"a blank JP2 of 20000 × 20000", fixtures::jp2_of(fixtures::blank_j2k(20000, 20000), 20000, 20000),
         "it is too large to load: its "},
        {"a JP2 whose palette makes 255 components", jp2_with_palette(12000, 255), "it is too large to load: its "},
        {"a JPEG 2000 tile-part beyond the end", cut(legal_j2k, 3), "tile-part claims 17 bytes"},
        {"a JP2 box beyond the end", cut(fixtures::jp2_of(legal_j2k, 64, 64), 1), "jp2c box claims"},
        {"an MNG whose PNG's pixels aren't there", fixtures::mng_of(fixtures::png_claiming_pixels(20000, 20000), 20000, 20000),
         "first picture, a PNG, is damaged: its image data"},
        {"an MNG chunk beyond the end", with_byte(fixtures::mng_of(fixtures::png_with_chunks({}), 64, 64), 10, 0x10),
         "its MHDR chunk claims 4124 bytes"},
        {"an MNG whose PNG is cut short", cut(fixtures::mng_of(fixtures::png_with_chunks({}), 64, 64), 30),
         "first picture, a PNG, is damaged: its IDAT chunk claims"},
        // FreeImage's reader reads chunks until the first picture or MEND (a JNG's until IEND), and
        // on past the file's end, from values it never read: the signature alone held it for ever in
        // the fuzz build; the length of a chunk whose type is not there made it allocate 2 GB.
        {"an MNG of its signature alone", first(legal_mng, 8), "ends before its first picture or its MEND chunk"},
        {"an MNG that ends within a chunk's length", first(legal_mng, 8, {0x76, 0x31, 0x01, 0x02}),
         "ends before its first picture or its MEND chunk"},
        {"an MNG that ends after its header", first(legal_mng, 8 + 12 + 28), "ends before its first picture or its MEND chunk"},
        {"a JNG that ends after its header", first(legal_jng, 8 + 12 + 16), "ends before its IEND chunk"},
        {"an MNG whose profile ExifTool would inflate to a gigabyte",
         fixtures::mng_of(fixtures::png_with_chunks({fixtures::profile_inflating_to(1'000'000'000)}), 64, 64),
         "inflate to more than 64 MB"},
        {"a JNG whose JPEG's pixels aren't there", fixtures::jng_of(fixtures::jpeg_claiming_pixels(20000, 20000), 20000, 20000),
         "JPEG stream is damaged"},
        {"a JNG whose alpha's pixels aren't there",
         fixtures::jng_of(small_jpeg(), 30000, 30000, {}, fixtures::deflated_zeros(30001)),
         "alpha channel is damaged"},
        {"a JNG whose JPEG stream is a PNG", fixtures::jng_of(fixtures::png_claiming_pixels(64, 64), 64, 64),
         "holds no JPEG"},
    };
    for (const auto& c : cases) {
        const std::string damage = damage_of(c.file);
        // A legal picture too large to load is refused for its cost, in those words, not as damaged.
        const bool for_cost = std::string(c.named).rfind(qv::too_large_to_load, 0) == 0;
        EXPECT_EQ(damage.rfind(for_cost ? qv::too_large_to_load : "the file is damaged: ", 0), 0u) << c.what << ": " << damage;
        EXPECT_NE(damage.find(c.named), std::string::npos) << c.what << ": " << damage;
    }
}

TEST(CodedFormatStructure, SoundFilesPassAndDecodeAsMeasured) {
    qv::image_freeimage::init();
    const fixtures::photograph_files files;
    FIBITMAP* const photo = files.photo().get();
    const qv::freeimage_bitmap light(FreeImage_ConvertToRGBF(photo));
    const auto written = [&files](FIBITMAP* dib, FREE_IMAGE_FORMAT fif, int flags = 0) { return files.by_freeimage(dib, fif, flags); };
    const auto magick = [&files](const QStringList& arguments) { return files.by_imagemagick(arguments); };
    const struct {
        const char* what;
        bytes file;
        int width, height;  // as decoded
    } cases[] = {
        {"FreeImage: Radiance", written(light.get(), FIF_HDR), 300, 200},
        {"FreeImage: PFM", written(light.get(), FIF_PFM), 300, 200},
        {"FreeImage: OpenEXR, deflated", written(light.get(), FIF_EXR), 300, 200},
        {"FreeImage: OpenEXR, wavelet, half", written(light.get(), FIF_EXR, EXR_PIZ), 300, 200},
        {"FreeImage: OpenEXR, raw floats", written(light.get(), FIF_EXR, EXR_NONE | EXR_FLOAT), 300, 200},
        {"FreeImage: JPEG 2000 codestream", written(photo, FIF_J2K), 300, 200},
        {"FreeImage: JP2", written(photo, FIF_JP2), 300, 200},
        {"FreeImage: JNG", written(photo, FIF_JNG), 300, 200},
        {"ImageMagick: Radiance", magick({"HDR:"}), 300, 200},
        {"ImageMagick: PFM", magick({"PFM:"}), 300, 200},
        {"ImageMagick: JP2, lossy", magick({"-quality", "40", "JP2:"}), 300, 200},
        {"ImageMagick: J2K, tiled", magick({"-define", "jp2:tilewidth=64", "-define", "jp2:tileheight=64", "J2K:"}), 300, 200},
        {"ImageMagick: MNG of two frames", magick({"(", "+clone", "-negate", ")", "MNG:"}), 300, 200},
        {"ImageMagick: JNG with alpha", magick({"-alpha", "set", "-channel", "A", "-fx", "0.5", "JNG:"}), 300, 200},
        // At the coding's greatest ratio, and without a known ratio at a camera's size.
        {"a Radiance picture of runs of 127", fixtures::radiance_of_runs(1000, 1000), 1000, 1000},
        {"a blank JPEG 2000 picture of 6000 × 4000 in 90 bytes", fixtures::blank_j2k(6000, 4000), 6000, 4000},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.file.empty()) << c.what;
        EXPECT_EQ(damage_of(c.file), "") << c.what;
        qv::image_freeimage decoded;
        testing::internal::CaptureStderr();
        EXPECT_TRUE(decoded.load_contents(QByteArray(reinterpret_cast<const char*>(c.file.data()), int(c.file.size())), "picture",
                                          qv::metadata_source([]() -> const qv::metadata_map& {
                                              static const qv::metadata_map none;
                                              return none;
                                          })))
            << c.what << ": " << decoded.load_failure().toStdString();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(decoded.width(), c.width) << c.what;
        EXPECT_EQ(decoded.height(), c.height) << c.what;
    }
}

// An OpenEXR header read as OpenEXR reads it: a channel list up to its empty name, an attribute of
// a known type by its type, whatever sizes they claim; every header up to its empty name (a
// multi-part file's list of them up to an empty one); the table of chunks each part has by its
// kind. FreeImage's stream never tells OpenEXR where the file ends, so a header that runs past it
// held the load for ever, reading the values left in its buffers.
TEST(CodedFormatStructure, OpenExrHeadersAreReadAsOpenExrReadsThem) {
    using fixtures::exr_attribute;
    const auto start = [](std::uint8_t flags_byte = 0) { return bytes{0x76, 0x2F, 0x31, 0x01, 2, flags_byte, 0, 0}; };
    const auto joined = [](std::initializer_list<bytes> parts) {
        bytes all;
        for (const bytes& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    const auto text = [](const std::string& value) { return bytes(value.begin(), value.end()); };
    const auto little_32 = [](std::uint32_t value) {
        return bytes{std::uint8_t(value), std::uint8_t(value >> 8), std::uint8_t(value >> 16), std::uint8_t(value >> 24)};
    };
    // One half channel "R" (its name, then type, linearity and sampling), without the empty name
    // that ends a list.
    const bytes channel_r = joined({text("R"), {0}, little_32(1), little_32(0), little_32(1), little_32(1)});
    const bytes window = joined({little_32(0), little_32(0), little_32(63), little_32(47)});
    const bytes lines = fixtures::exr_claiming_pixels(64, 48);  // its header, then its table of 48 lines
    const bytes header_of_lines = first(lines, lines.size() - 48 * 8);
    const bytes one_by_one_tiles = {1, 0, 0, 0, 1, 0, 0, 0, 0};
    const struct {
        const char* what;
        bytes file;
        const char* named;  // in the damage, or "" for a sound header
    } cases[] = {
        {"its magic number and version alone", start(), "its header runs past the end of the file"},
        {"a file that ends within an attribute's name", first(lines, 12), "its header runs past the end of the file"},
        {"a header without its empty name", first(header_of_lines, header_of_lines.size() - 1),
         "its header runs past the end of the file"},
        {"a channel list that runs on past its size to the file's end",
         joined({start(), exr_attribute("channels", "chlist", 1, channel_r)}), "its attribute \"channels\" runs past"},
        {"a known attribute whose size says less than its type reads",
         joined({start(), exr_attribute("dataWindow", "box2i", 0, first(window, 8))}), "its attribute \"dataWindow\" runs past"},
        {"an attribute of a type OpenEXR does not know, then the end",
         joined({start(), exr_attribute("notes", "studioNotes", 4, text("abcd"))}), "its header runs past the end of the file"},
        {"a multi-part file without the empty header that ends its list",
         joined({start(0x10), exr_attribute("name", "string", 1, text("a")), exr_attribute("type", "string", 13, text("scanlineimage")),
                 exr_attribute("dataWindow", "box2i", 16, window), {0}}),
         "its header runs past the end of the file"},
        // A part of a kind OpenEXR does not know has the table its chunk count says.
        {"a part of an unknown kind whose chunk count claims 100 million chunks",
         joined({start(0x10), exr_attribute("name", "string", 1, text("a")), exr_attribute("type", "string", 7, text("mystery")),
                 exr_attribute("chunkCount", "int", 4, little_32(100'000'000)), {0, 0}, bytes(64, 0)}),
         "its table of chunks claims 800000000 bytes"},
        // A file of scan lines has a table of its lines, whatever tiles its header describes.
        {"a file of scan lines with a description of tiles",
         fixtures::exr_with_attribute_added(fixtures::exr_claiming_pixels(64, 48, 48), exr_attribute("tiles", "tiledesc", 9, one_by_one_tiles)),
         ""},
        // A known attribute's size says more than its type reads: the next one follows what it reads.
        {"a compression whose size claims more than its byte",
         joined({start(), exr_attribute("compression", "compression", 0x7FFFFFF0, {0}), exr_attribute("dataWindow", "box2i", 16, window),
                 exr_attribute("channels", "chlist", 19, joined({channel_r, {0}})), {0},
                 bytes(48 * 8 + 48 * (8 + 64 * 2), 0)}),
         ""},
    };
    for (const auto& c : cases) {
        const std::string damage = damage_of(c.file);
        if (*c.named == 0) {
            EXPECT_EQ(damage, "") << c.what;
            continue;
        }
        EXPECT_EQ(damage.rfind("the file is damaged: ", 0), 0u) << c.what << ": " << damage;
        EXPECT_NE(damage.find(c.named), std::string::npos) << c.what << ": " << damage;
    }
}

// What a header refuses by itself, before the decoder allocates anything, is left to it.
TEST(CodedFormatStructure, HeadersTheDecodersRefuseAreLeftToThem) {
    const auto text = [](const std::string& contents) { return bytes(contents.begin(), contents.end()); };
    bytes many_tiles = fixtures::blank_j2k(70000, 1);
    for (std::size_t at : {24, 25, 26})  // tiles one pixel wide: 70000 of them
        many_tiles[at] = 0;
    many_tiles[27] = 1;
    const struct {
        const char* what;
        bytes file;
    } cases[] = {
        {"a Radiance header without its format", text("#?RADIANCE\n\n-Y 20000 +X 20000\n")},
        {"a Radiance header without a size", text("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n")},
        {"a PFM of no width", text("PF\n0 20000\n-1.0\n")},
        {"a PFM without its scale", text("PF\n20000 20000\nscale\n")},
        {"a JPEG 2000 codestream of 70000 tiles", many_tiles},
        {"an OpenEXR file whose data window is upside down", fixtures::exr_claiming_pixels(0, 0)},
        // OpenEXR reads nothing more of a file of another version, or of a name longer than it takes.
        {"an OpenEXR file of version 3", bytes{0x76, 0x2F, 0x31, 0x01, 3, 0, 0, 0}},
        {"an OpenEXR attribute's name longer than OpenEXR takes",
         [&] {
             bytes file{0x76, 0x2F, 0x31, 0x01, 2, 0, 0, 0};
             file.resize(file.size() + 300, 'n');
             return file;
         }()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(damage_of(c.file), "") << c.what;
}

}  // namespace
