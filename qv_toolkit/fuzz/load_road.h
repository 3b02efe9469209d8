#pragma once
// One input of the load road, loaded as the export loads a photograph's bytes: the format told
// (by the contents, by the name where they say nothing, camera files by their suffix), the
// structure check, and on what passes it the decoder with the links to other pictures cut, the
// profile, the layout and, for camera files, the tone. An input is a file's bytes followed by one
// byte that names the file (the suffix it ends in), so that the formats told by their name alone
// and the camera files are reached too. The fuzz target and the test over its corpus both run it.
#include <QSize>

#include <array>
#include <cstddef>
#include <optional>
#include <string>

namespace load_road {

// The suffixes an input's last byte names, by its value modulo their number: one for every format
// loading takes, camera files' (told by their suffix before their contents), two of formats that
// are not taken and none at all.
inline constexpr std::array<const char*, 36> suffixes = {
    "jpg", "png", "tif", "webp", "bmp", "psd", "pbm", "pgm", "ppm", "gif", "tga", "pcx",
    "ico", "sgi", "ras", "xpm", "xbm", "wbmp", "iff", "koa", "pcd", "cut", "dds", "hdr",
    "pfm", "exr", "j2k", "jp2", "mng", "jng", "dng", "cr2", "nef", "pct", "jxr", ""};

// The suffix the byte names.
std::string suffix_named_by(unsigned char byte);
// The byte that names `suffix` (lower case, without the dot); none for a suffix not listed.
std::optional<unsigned char> byte_naming(const std::string& suffix);

// Run once before the first load: ExifTool is not started (the tags a load reads come from a
// child process, which is not what is fuzzed here: every load finds a file without tags).
void prepare();

struct outcome {
    bool loaded = false;
    QSize size;                    // of the picture loaded
    int bytes_per_pixel = 0;       // of the picture loaded
    std::string failure;           // why it was not loaded
    std::string warnings;          // what the decoder said of a file it read only in part
    std::optional<QSize> stored;   // the size the file's header gives without decoding it
};

// The name FreeImage gives the format the load tells the input as ("BMP", "PGMRAW", "RAW" for
// camera files), upper case; empty where it tells none.
std::string format_name(const unsigned char* data, std::size_t size);

// Writes the file (`size` - 1 bytes at `data`) under the name the last byte names into a folder
// of its own in the temporary folder (a RAM folder where TMPDIR names one), loads it as the
// export does, reads the size its header gives as the export does, and removes it.
outcome load(const unsigned char* data, std::size_t size);

// Where the load contradicts itself, what it says: a picture without 32 bits a pixel, or with a
// reason it was not loaded; no picture and no reason; a picture of another size than the one its
// header gave. Empty where it does not.
std::string contradiction(const outcome& loaded);

}  // namespace load_road
