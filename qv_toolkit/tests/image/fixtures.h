#pragma once
// Tiny image files and ICC profiles made in code for the image library's tests.
#include <qv/image/freeimage_handles.h>
#include <qv/image/lcms_handles.h>

#include <tiffio.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fixtures {

// Files that are no regular files, for the roads that must refuse them at once.
// Makes a FIFO at `path`; false when it can't.
bool make_fifo(const QString& path);
// Runs `road` and tells whether it, or a process it started (ExifTool), opened `fifo` for reading
// and waited there for a writer. Such a wait is seen in the kernel's wait channel of the waiting
// thread; the FIFO then gets a writer that closes at once, so the road reads an empty file and
// the test fails instead of hanging.
bool waited_for_a_writer(const QString& fifo, const std::function<void()>& road);
// Whether reads of one whole version take a read lease on files in `folder`
// (qv/image/read_lease.h): only then is a writer that has a file open seen as such.
bool read_leases_taken_in(const QString& folder);
// Whether the kernel lists a lease of the process `pid` on the file `inode` (/proc/locks: "1: LEASE
// ACTIVE READ <pid> <major>:<minor>:<inode> 0 EOF"), one being broken (BREAKING) when `breaking`.
bool lease_listed(long long pid, unsigned long long inode, bool breaking = false);

// Another program's write lease on a file, as Samba takes one for a client's oplock or an NFS
// server for a delegation: the kernel holds every other open of the file until the holder gives
// the lease back, and tells it so. This one (a process of its own) gives it back `after_break`
// after it is told, or never; it goes when this does.
class another_programs_lease {
public:
    enum class given_back { after_break, never };

    another_programs_lease(const QString& path, given_back when,
                           std::chrono::milliseconds after_break = std::chrono::milliseconds(50));
    another_programs_lease(const another_programs_lease&) = delete;
    another_programs_lease& operator=(const another_programs_lease&) = delete;
    ~another_programs_lease();

    bool held() const { return held_; }

private:
    int holder_ = -1;  // its process
    bool held_ = false;
};
// Sets the times of the file at `path` `seconds` back from now (ahead where negative), as if it
// had been written so long ago; false where they can't be set.
bool date_back(const QString& path, int seconds);
// Whether the process `pid` is stopped by a signal, as Ctrl-Z or a debugger stops it (the state
// of /proc/PID/stat).
bool process_stopped(long long pid);
// The bytes this process (or the process `pid`) has read so far through read calls (/proc/PID/io
// "rchar"); -1 when that can't be read.
long long bytes_read_by_process(long long pid = -1);
// The memory this process holds now (/proc/self/status "VmRSS"), in MB.
long resident_megabytes();
// The most memory this process held while `work` ran (VmHWM, reset before it), in MB.
long peak_megabytes_during(const std::function<void()>& work);

using bytes = std::vector<unsigned char>;

// A folder for one test's files, removed with it.
class scratch {
public:
    scratch();
    QString path(const QString& name) const;
    std::string utf8(const QString& name) const { return path(name).toStdString(); }

private:
    QTemporaryDir dir_;
};

void write_file(const QString& path, const bytes& data);
void write_file(const QString& path, const std::string& text);
bytes read_file(const QString& path);

// What another tool, `program` with `arguments`, writes to its standard output; nothing, and a
// failure of the test with what the tool said, when it does not end well within two minutes.
std::optional<QByteArray> tool_output(const QString& program, const QStringList& arguments);

// Profiles.
bytes profile_bytes(cmsHPROFILE profile);
bytes srgb_profile_bytes();
bytes adobe_rgb_profile_bytes();  // the library's resource
// An RGB profile (sRGB primaries, gamma 1.8) whose header illuminant X is `illuminant_x`
// (the D50 value is 63190).
bytes rgb_profile_with_illuminant_x(std::int32_t illuminant_x);
// A grey profile of a plain gamma curve (1.0: linear), of ICC version `version`.
bytes grey_profile_bytes(double gamma, double version = 2.1);
// A CMYK printer profile whose paper is yellowish: no ink gives a white with much less blue.
bytes tinted_cmyk_profile_bytes();
// An RGB profile of Adobe RGB's colours held in lookup tables, as large profiles of cameras and
// printers hold theirs: three tables to Lab of `grid` nodes a side (81: 3.2 MB each) and three
// back of 33.
bytes lut_rgb_profile_bytes(int grid);

// FreeImage bitmaps and files. Rows are given top-down.
qv::freeimage_bitmap rgb24(int width, int height, const std::function<std::uint32_t(int, int)>& rgb);
void attach_profile(FIBITMAP* dib, const bytes& profile);
// Saves a top-down bitmap (it is flipped to FreeImage's order and back).
void save(FIBITMAP* dib, FREE_IMAGE_FORMAT fif, const QString& path, int flags = 0);

// A photograph of 300 × 200 (a pattern of many colours), and the files other tools write of it.
class photograph_files {
public:
    photograph_files();
    const qv::freeimage_bitmap& photo() const { return photo_; }
    // What FreeImage writes of `dib` as `fif` with `flags`.
    bytes by_freeimage(FIBITMAP* dib, FREE_IMAGE_FORMAT fif, int flags = 0) const;
    // What ImageMagick's `convert` writes of the photograph with `arguments`, the last of which is
    // the output's format prefix ("PSD:").
    bytes by_imagemagick(QStringList arguments) const;

private:
    scratch files_;
    qv::freeimage_bitmap photo_;
};

// A CMYK JPEG (ink values 0..255 per channel, Adobe-inverted as Photoshop writes them).
void write_cmyk_jpeg(const QString& path, int width, int height,
                     const std::function<std::array<std::uint8_t, 4>(int, int)>& ink, const bytes& icc);
// A CMYK TIFF with an alpha channel (5 samples of `bits` bits), of flat ink: a kind FreeImage
// can't hold.
void write_cmyk_alpha_tiff(const QString& path, int width, int height, int bits);
// A grey PNG with an alpha channel (colour type 4) at 8 or 16 bits, its unassociated values
// (0..1) given for each pixel, with `icc` in an iCCP chunk when there is one.
bytes grey_alpha_png(int width, int height, int bits, const std::function<double(int, int)>& grey,
                     const std::function<double(int, int)>& alpha, const bytes& icc = {});
// What a grey PNG holds besides its pixels and its transparent grey.
struct grey_png_chunks {
    bytes icc = {};               // an iCCP chunk with this profile, when there is one
    std::optional<double> gamma = std::nullopt;  // a gAMA chunk with this file gamma (0.45455 in most pictures)
    bool srgb = false;            // an sRGB chunk
    bool interlaced = false;      // the pixels stored in Adam7's seven passes
};
// A grey PNG without alpha (colour type 0) at 1, 2, 4, 8 or 16 bits whose tRNS chunk makes the
// grey `transparent` so.
bytes grey_png_with_transparent_grey(int width, int height, int bits, const std::function<double(int, int)>& grey,
                                     double transparent, const grey_png_chunks& chunks = {});

// How a grey TIFF lays out its samples (LZW-compressed, strips of 7 rows or tiles of 16 × 16).
struct grey_tiff_layout {
    int bits = 8;
    std::uint16_t sample_format = SAMPLEFORMAT_UINT;
    bool separate_planes = false;
    bool tiled = false;
    std::optional<std::uint16_t> extra = EXTRASAMPLE_UNASSALPHA;  // the kind of its last extra sample; none
    bool white_is_zero = false;
    // Extra samples stored between the grey and `extra`, each of its kind, all of the value 0.7.
    std::vector<std::uint16_t> extras_before = {};
    bool extras_tagged = true;  // false: the ExtraSamples tag is left out, as some writers do
    bool big_endian = false;
};
// A grey TIFF written with libtiff; `grey` and `alpha` give each pixel's values (0..1) as a
// viewer shows them: stored inverted when white is zero, multiplied by alpha when associated (an
// untagged extra sample is stored as alpha, unassociated).
void write_grey_tiff(const QString& path, int width, int height, const grey_tiff_layout& layout,
                     const std::function<double(int, int)>& grey, const std::function<double(int, int)>& alpha,
                     const bytes& icc = {});

// Photographs of a few kilobytes whose structure claims far more than they hold, as a decoder that
// believes it would allocate (and fill) it.
// A PNG of 64 × 64 RGB pixels with a chunk of `type` whose length field claims `claimed` bytes,
// the whole file `file_size` bytes long.
bytes png_with_chunk_claiming(const char* type, std::uint32_t claimed, std::size_t file_size);
// A PNG whose header declares `width` × `height` RGBA pixels at 8 bits, its image data one row of them.
bytes png_claiming_pixels(std::uint32_t width, std::uint32_t height);
// A grey JPEG of 64 × 64 pixels whose frame header declares `width` × `height`, Huffman-coded or
// arithmetic-coded; `after_frame` stands between the frame segment and the next marker, as stray
// bytes do.
bytes jpeg_claiming_pixels(std::uint16_t width, std::uint16_t height, const bytes& after_frame = {},
                           bool arithmetic = false);
// An uncompressed RGBA TIFF that declares `width` × `height` pixels in strips of 16 rows (tiles of
// 256 × 256 when `tiled`), each claiming the bytes it needs from offset 8, where 4 KB follow.
bytes tiff_claiming_pixels(std::uint32_t width, std::uint32_t height, bool tiled);
// A deflated RGB TIFF of `width` × `height` white pixels in strips of 2 rows, all of whose
// offsets point at one stream of two white rows and whose byte counts run to the end of the file;
// `listed_out_of_order`: every other strip, the first among them, starts a byte later.
bytes tiff_sharing_one_strip(std::uint32_t width, std::uint32_t height, bool listed_out_of_order = false);
// How a TIFF of one white picture is coded: the compression, `samples` of `bits` each (1: grey,
// white-is-zero at 1 bit; 2: grey with alpha; 3: RGB), in strips of `strip_rows` rows or in square
// tiles. WebP is lossless.
struct tiff_coding {
    std::uint16_t compression;
    std::uint16_t bits = 8;
    std::uint16_t samples = 3;
    std::uint32_t strip_rows = 16;
    std::uint32_t tile_side = 0;  // 0: strips
};
// A white TIFF of `width` × `height` pixels coded as `coding`, whose strips (`height` a whole
// number of them) or tiles each hold a copy of the same bytes, one strip or tile encoded by
// libtiff: a picture as such a file holds it, made without encoding every strip.
bytes tiff_of_one_strile_repeated(std::uint32_t width, std::uint32_t height, const tiff_coding& coding);
// How a small TIFF lays out its samples: its colour model, `samples` of `bits` each in one plane
// or in planes of their own, of a sample format. Samples beyond the colour model's are extra, the
// first of them alpha unless said otherwise; a palette's colours are all one grey.
struct tiff_sample_layout {
    std::uint16_t photometric;
    std::uint16_t bits;
    std::uint16_t samples;
    bool separate_planes = false;
    std::uint16_t format = SAMPLEFORMAT_UINT;
    bool first_extra_alpha = true;
};
// An uncompressed TIFF of 8 × 4 pixels laid out as `layout`, every byte of its pixels 0x5A,
// written with libtiff.
bytes tiff_of_samples(const tiff_sample_layout& layout);
// A PNG of 64 × 64 RGB pixels with `count` compressed texts (zTXt, or iTXt with compression when
// `international`), each under a keyword of its own and inflating to `inflated_each` bytes, half
// of them before the image data and half after it, and `icc` in an iCCP chunk when there is one.
bytes png_with_compressed_texts(int count, std::size_t inflated_each, bool international = false, const bytes& icc = {});
// `png`, a PNG's bytes, with `count` zTXt chunks after its header chunk, as above, or each
// under `keyword` when one is given ("Description").
bytes with_compressed_texts(const bytes& png, int count, std::size_t inflated_each, const std::string& keyword = {});

// Chunks that ExifTool inflates when it reads a PNG's tags.
// A zlib stream that inflates to `head` and then `zeros` zero bytes, made in a moment however
// much it inflates to (one deflated megabyte repeated, each copy a block of its own).
bytes deflated_zeros(std::uint64_t zeros, const bytes& head = {});
// A PNG chunk: its type and data.
struct png_chunk {
    std::string type;
    bytes data;
};
// A PNG of 64 × 64 RGB pixels with `before` between its header and its image data and `after`
// past its end chunk, where ExifTool still reads chunks (as a trailer).
bytes png_with_chunks(const std::vector<png_chunk>& before, const std::vector<png_chunk>& after = {});
// An iCCP chunk whose profile inflates to `size` bytes (at least a header's 132), as its header
// says: the header of `profile`, or of a blank profile when that is empty, then zeros.
png_chunk profile_inflating_to(std::uint64_t size, const bytes& profile = {});

// A PDF of no page whose metadata stream, deflated, inflates to `size` bytes: ExifTool reads a
// PDF whatever its name, and inflates that stream whole.
bytes pdf_with_metadata_inflating_to(std::uint64_t size);

// Damage done to a TIFF's strips or tiles, as a disk or a transfer does it to a file.
enum class strile_damage {
    corrupt_one,    // garbage in the data of the middle one
    zeros_one,      // the middle one's data all zeros
    counts_halved,  // every byte count halved: each ends half way through its data
};
// `tiff` (little-endian, as ImageMagick and libtiff write here) with `damage` done.
bytes with_damaged_striles(const bytes& tiff, strile_damage damage);
// `png` with garbage in the middle of its first image data chunk (its checksum made to match):
// data that no longer inflates to its rows.
bytes with_corrupt_image_data(const bytes& png);

// A 12-bit RGGB DNG whose sensor sees the linear colour `rgb` (0..1 per channel) at (x, y), as
// stored; `orientation` is its EXIF orientation tag (1 to 8), which says how to turn it upright.
void write_dng(const QString& path, int width, int height, const std::function<std::array<float, 3>(int, int)>& rgb,
               int orientation = 1);

// A product photograph as a binary PPM: a shaded object (an ellipse, 3 : 2 as the frame, of
// 180/110/70 at its top edge, darker by 35 % toward its lower edge) filling `share` of the frame,
// on a ground of pure white, the whole with noise of one level. With `transparent_ground`, a PAM
// of RGBA whose ground is transparent.
std::string product_photograph(int width, int height, double share, bool transparent_ground = false);

}  // namespace fixtures
