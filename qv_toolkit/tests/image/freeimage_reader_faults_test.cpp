// Files on which FreeImage's own readers overflow, read or write past their memory or leak, as the
// fuzzing of the load road against FreeImage built with the sanitizers found them: each is refused
// by the structure check, on the load road the fuzzer runs, before FreeImage sees it; legal files
// beside them still load. In the sanitizer build, which links that FreeImage, a file that reached
// the reader would end the test with the sanitizer's report.
#include "../../fuzz/load_road.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using bytes = std::vector<unsigned char>;

bytes text(const std::string& contents) {
    return bytes(contents.begin(), contents.end());
}

bytes joined(bytes head, const bytes& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// A Targa's header: no ID, no colour map, `type` (10 RLE true colour, 11 RLE grey), its sides and
// bits a pixel.
bytes targa_header(unsigned char type, unsigned char width, unsigned char height, unsigned char bits) {
    return {0, 0, type, 0, 0, 0, 0, 0, 0, 0, 0, 0, width, 0, height, 0, bits, 0};
}

// An XPM of 2 × 1 pixels, red and the colour `colour` ("o c ...") describes.
bytes xpm_of_two_colours(const std::string& colour) {
    return text("/* XPM */\nstatic char *picture[] = {\n\"2 1 2 1\",\n\"a c red\",\n\"" + colour + "\",\n\"ao\"\n};\n");
}

// The load road's outcome for `file` under a name that ends in `suffix`.
load_road::outcome loaded(bytes file, const std::string& suffix) {
    file.push_back(*load_road::byte_naming(suffix));
    return load_road::load(file.data(), file.size());
}

class freeimage_reader_faults : public ::testing::Test {
protected:
    static void SetUpTestSuite() { load_road::prepare(); }
};

TEST_F(freeimage_reader_faults, FilesThatMadeAReaderGoWrongAreDamaged) {
    const struct {
        const char* what;
        bytes file;
        const char* suffix;
        const char* named;  // what the reason names
    } cases[] = {
        // The reader scales each sample by 65535 / maxval into 16 bits (or 255 / maxval into 8)
        // and sums a number's digits in an int: beyond either, the result is undefined.
        {"a plain 16-bit PGM with a sample above its greatest value", text("P2 2 1 4095\n4095 4096\n"), "pgm",
         "a sample goes beyond the greatest value, 4095, that its header gives"},
        {"a plain PPM with a sample of 11 digits", text("P3 1 1 255\n1 2 39999999999\n"), "ppm",
         "a sample goes beyond the greatest value, 255, that its header gives"},
        {"a binary 16-bit PPM with a sample above its greatest value", joined(text("P6 1 1 1000\n"), {0, 1, 3, 0xE9, 0, 2}),
         "ppm", "a sample goes beyond the greatest value, 1000, that its header gives"},
        {"a PGM whose width goes beyond an int", text("P5 99999999999 1 255\n\x01"), "pgm",
         "its header holds a number beyond 2147483647"},
        {"a PBM whose height goes beyond an int", text("P1 1 2147483648\n1\n"), "pbm", "its header holds a number beyond 2147483647"},
        {"a PFM whose width goes beyond an int", joined(text("Pf\n6666666666 1\n-1.0\n"), bytes(4, 0)), "pfm",
         "its header holds a number beyond 2147483647"},
        // The reader reads its header whole without asking whether the file held it, and went on
        // with what the memory held before: here sides that ASan's allocator refuses.
        {"a Targa told by its name whose header ends after 10 bytes", bytes(10, 0), "tga", "its header ends after 10 of its 18 bytes"},
        // The reader's buffer of RLE packets holds the data's bytes a row, here fewer than a pixel's.
        {"an RLE Targa of 7 bytes for 6 rows of 24 bits", joined(targa_header(10, 7, 6, 24), {0x44, 0, 0xFF, 0, 0xFF, 0x0A, 0}),
         "tga", "its run-length data (7 bytes) can't hold a packet for each of its 6 rows"},
        // 28 pixels fill four rows of 7, then 16 more reach 2 past the sixth row: the reader's guard
        // counts the rows without their padding byte, and it wrote past the picture.
        {"an RLE Targa whose last packet goes on past its pixels",
         joined(targa_header(11, 7, 6, 8), {0x80 | 27, 9, 0x80 | 15, 9, 0, 0}), "tga",
         "its last run-length packet goes on past its pixels"},
        // Where it looks for a short word to end a colour's name at, it reads two bytes past a space.
        {"an XPM whose colour's name ends in a word of one letter", xpm_of_two_colours("o c blue p"), "xpm",
         "its colour 1 ends in a space or a word of one letter, past which its reader reads"},
        {"an XPM whose colour's name ends in a space", xpm_of_two_colours("o c blue "), "xpm",
         "its colour 1 ends in a space or a word of one letter, past which its reader reads"},
        // Its LZW table is sized and shifted by the code size: 74 shifted an int by 74.
        {"a GIF whose frame's LZW code size is 74",
         joined(text("GIF89a"), {1, 0, 1, 0, 0, 0, 0, 0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 74, 2, 0x4C, 0x01, 0, 0x3B}), "gif",
         "its first frame's LZW code size, 74, is beyond the 8 bits GIF allows"},
        // Its int count of the bytes comes out negative, which it hands to malloc.
        {"an XBM whose bytes the reader's int counts negative",
         text("#define p_width 100000\n#define p_height 172000\nstatic char p_bits[] = {\n0x00 };\n"), "xbm",
         "its 100000 × 172000 pixels take more bytes than its reader counts"},
        // The reader allocated 19789 × 19789 pixels for the first header, then refused the second.
        {"an ILBM whose second bitmap header is of a depth the reader refuses",
         joined(text("FORM"), {0, 0, 0, 0x3C, 'I', 'L', 'B', 'M', 'B', 'M', 'H', 'D', 0, 0, 0, 20, 0x4D, 0x4D, 0x4D, 0x4D, 0, 0,
                               0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'B', 'M', 'H', 'D', 0, 0, 0, 20, 0, 1, 0, 1, 0, 0,
                               0, 0, 73, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
         "iff", "its image data (0 bytes) can't hold the 19789 × 19789 pixels it declares"},
        {"a Sun raster whose header ends after 23 bytes",
         {0x59, 0xA6, 0x6A, 0x95, 0xFD, 0, 0, 7, 0, 0x80, 0, 6, 0, 0, 0, 8, 0, 0, 0, 0x2A, 0, 0x26, 0}, "ras",
         "its header ends after 23 of its 32 bytes"},
    };
    for (const auto& c : cases) {
        const load_road::outcome outcome = loaded(c.file, c.suffix);
        EXPECT_FALSE(outcome.loaded) << c.what;
        EXPECT_EQ(outcome.failure.rfind("the file is damaged: ", 0), 0u) << c.what << ": " << outcome.failure;
        EXPECT_NE(outcome.failure.find(c.named), std::string::npos) << c.what << ": " << outcome.failure;
        EXPECT_FALSE(outcome.stored) << c.what;
    }
}

TEST_F(freeimage_reader_faults, LegalFilesBesideThemLoad) {
    const struct {
        const char* what;
        bytes file;
        const char* suffix;
    } cases[] = {
        {"a plain 16-bit PGM at its greatest value", text("P2 2 1 4095\n4095 0\n"), "pgm"},
        {"a binary 12-bit PGM at its greatest value", joined(text("P5 2 1 4095\n"), {0x0F, 0xFF, 0, 0}), "pgm"},
        {"a binary 16-bit PPM of every value", joined(text("P6 1 1 65535\n"), {0xFF, 0xFF, 0, 0, 0x80, 0}), "ppm"},
        {"an XPM whose colour's name a key of another visual follows", xpm_of_two_colours("o c blue m white"), "xpm"},
    };
    for (const auto& c : cases) {
        const load_road::outcome outcome = loaded(c.file, c.suffix);
        EXPECT_TRUE(outcome.loaded) << c.what << ": " << outcome.failure;
        EXPECT_EQ(load_road::contradiction(outcome), "") << c.what;
    }
}

}  // namespace
