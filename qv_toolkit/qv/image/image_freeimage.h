#pragma once
// The storage every photograph lives in: a FreeImage bitmap (rows top-down: scan line 0 is the
// top row) with its ICC profile and the Little CMS transforms between that profile and sRGB.
#include <qv/image/freeimage_handles.h>
#include <qv/image/lcms_handles.h>
#include <qv/image/metadata.h>
#include <qv/image/pixel.h>

#include <QByteArray>
#include <QString>

#include <functional>
#include <string>
#include <utility>

namespace stk {
class whole_file;
}

namespace qv {

class checked_structure;

// How far load brings the pixels. Every photograph ends as 32-bit BGRA with 8 bits a channel;
// a caller that tone-maps first (the camera-RAW road) keeps 16-bit channels (RGBA16) and calls
// convert_to_32_bits afterwards.
enum class load_depth { bgra8, keep_16_bit_channels };

// Where a load finds the file's tags. It is asked only once the pixels are decoded, and only
// for a file without an embedded profile, so the caller may still be reading the tags meanwhile.
class metadata_source {
public:
    explicit metadata_source(std::function<const metadata_map&()> read) : read_(std::move(read)) {}
    const metadata_map& operator()() const { return read_(); }

private:
    std::function<const metadata_map&()> read_;
};

class image_freeimage {
public:
    using Pixel = pixel_argb;

    // How the loaded pixels stand to the file's own orientation tag.
    struct decoded_orientation {
        // The EXIF "Orientation" (1 to 8) in the file's own bytes (JPEG, TIFF, PNG; see
        // exif_orientation.h); 0 when it has none.
        int exif_value = 0;
        // The decoder has turned the pixels by the file's orientation already (camera RAW
        // files: LibRaw decodes them upright), so nothing may turn them by the tag again.
        bool applied = false;
    };

    // When false, images whose profile lacks the D50 illuminant are converted on load.
    static bool ignore_non_d50_profile;
    // Target of that conversion: 0 sRGB, 1 Adobe RGB (1998), anything else sRGB with a warning.
    static int non_d50_profile_fallback;

    // FreeImage, Little CMS, our RAW format and the resources, once per process, thread-safe.
    static void init();

    image_freeimage();
    // 32-bit, all pixels 0. The bool is not used.
    image_freeimage(int width, int height, bool unused);
    // 8-bit grey, every pixel the grey value.
    image_freeimage(int width, int height, pixel_w grey);
    image_freeimage(int width, int height, pixel<1> grey);
    // 32-bit, every pixel the fill word.
    image_freeimage(int width, int height, pixel_argb fill);
    // Loads the file (see load); the bool is not used.
    image_freeimage(const QString& path, bool unused, const metadata_map& metadata);
    image_freeimage(const QString& path, const metadata_map& metadata, load_depth depth);
    image_freeimage(const QString& path, const metadata_source& metadata, load_depth depth);
    explicit image_freeimage(const std::string& utf8_path);
    explicit image_freeimage(const char* latin1_path);

    image_freeimage(const image_freeimage& other);
    image_freeimage(image_freeimage&& other) noexcept = default;
    image_freeimage& operator=(const image_freeimage& other);
    image_freeimage& operator=(image_freeimage&& other) noexcept = default;
    ~image_freeimage() = default;

    // Reads and decodes the file, attaches its ICC profile (the one in the file's own bytes, or
    // guessed from the EXIF colour space in `metadata`), converts profiles without the D50
    // illuminant, brings the pixels to `depth` and builds the transforms. A file that can't be
    // read or decoded, or claims more than it holds (file_structure.h), leaves the storage
    // empty, prints why on standard error (load_failure) and gives false.
    // A `decode_long_edge` above 0 lets the formats that can decode smaller do so, for a picture
    // that needs no more than that many pixels along its long edge: JPEG at 1/2, 1/4 or 1/8 in
    // the DCT domain with the long edge kept at least that long, camera RAW at half size. Other
    // formats decode whole.
    bool load(const QString& path, const metadata_map& metadata, load_depth depth = load_depth::bgra8);
    bool load(const QString& path, const metadata_source& metadata, load_depth depth = load_depth::bgra8,
              int decode_long_edge = 0);
    // As load, on `contents`, the bytes of the file `path` read already, so that a caller can
    // write the very bytes it had decoded: `path` names the format when the contents don't, and
    // the file in messages. The bytes are not copied; this reference to them goes once they are
    // decoded. A caller that checked their structure already hands its verdict on in `checked`
    // (file_structure.h): where it is the check of these very bytes they are not checked again.
    bool load_contents(QByteArray contents, const QString& path, const metadata_source& metadata,
                       load_depth depth = load_depth::bgra8, int decode_long_edge = 0,
                       const checked_structure* checked = nullptr);

    // What load found; empty for an image that was not loaded from a file. Copies keep it, a
    // turn or a scaled copy (new pixels) does not.
    decoded_orientation orientation_from_decoder() const { return decoded_orientation_; }
    // What the decoder reported while it read the file although it gave a picture, for a file
    // it could read only in part (cut short, corrupt data): the part it could not read is
    // filled in. Empty when it read the file whole. Copies keep it, as the orientation.
    const std::string& decoder_warnings() const { return decoder_warnings_; }
    // Why the last load gave no picture, as a clause a user understands ("it is a TIFF in CMYK
    // with an alpha channel at 16 bits a channel, a kind of picture that is not supported", "the
    // file is empty"); empty when it gave one. Copies keep it.
    const QString& load_failure() const { return load_failure_; }

    // At least 8 bits per pixel.
    explicit operator bool() const;
    int width() const;
    int height() const;
    int bytes_per_pixel() const;
    int bytes_per_line() const;
    int number_of_bitplanes() const;
    unsigned char* data() const { return data_ptr(); }
    unsigned char* data_ptr() const;
    unsigned char* data_row(int y) const;
    int size() const;
    // The pixel at (x, y), both clamped into the image. Needs 4 bytes per pixel.
    pixel_argb& get(int x, int y) const;

    FIBITMAP* get_bitmap() const { return bitmap_.get(); }
    FIICCPROFILE* get_icc_profile() const;
    cmsHPROFILE get_profile() const { return icc_profile_.get(); }
    cmsHTRANSFORM get_icc_profile_transform() const { return icc_profile_transform_.get(); }
    cmsHTRANSFORM get_icc_profile_transform_reverse() const { return icc_profile_transform_reverse_.get(); }

    // Depth conversions. Each keeps the ICC profile on the new bitmap and rebuilds the
    // transforms for the new pixel type; a failed conversion leaves no bitmap.
    // n: 1 grey, 2 UINT16, 3 24-bit, 4 32-bit, 6 RGB16, 8 RGBA16; other values do nothing.
    void set_bytes_per_pixel(int n);
    // Grey, from 4- or 8-byte pixels: (blue + green + red) / 3, or the 16-bit sum / 768.
    void convert_to_8_bits();
    // 32-bit BGRA from any bitmap FreeImage decodes (palettes, grey, 16-bit and float channels).
    void convert_to_32_bits();
    void convert_to_64_bits();

    // Attaches the profile bytes, opens the profile and builds both transforms; an empty
    // record removes the profile (the transforms stay).
    void set_icc_profile(const FIICCPROFILE* profile);
    // The same from a Little CMS profile (the caller keeps it); null removes the profile.
    void set_icc_profile(cmsHPROFILE profile);
    // Gives this image the ICC profile of `other` (a scaled copy gets its source's profile).
    void copy_impl_details(const image_freeimage& other);

    void create_transform(cmsHPROFILE from, cmsHPROFILE to, cmsUInt32Number flags);
    void create_transform(cmsHPROFILE to);
    void create_dummy_transform();
    void destroy_transforms();

    // Whether the attached profile's header names the D50 illuminant.
    bool profile_is_d50() const;

    // Writes the bitmap, encoded in the format the name `path` asks for, into `file` (which is
    // to replace `path`). JPEG: quality 0..100 (-1: 100), 4:4:4, and a profile larger than a
    // JPEG can carry converted into sRGB (the file carries sRGB, and the log says so); PNG:
    // compression from the quality; TIFF: LZW. False when it can't be encoded (why is printed
    // on standard error) or written (why is in `file`).
    bool write_encoded(stk::whole_file& file, const QString& path, int quality) const;
    // Writes the file whole (stk/whole_file.h). Returns whether the file was written; a failure
    // is also printed on standard error.
    bool save(const QString& path, int quality) const;
    bool save(const QString& path, const std::string& format, int quality, bool unused_flag, int unused_a,
              int unused_b) const;

private:
    void release() noexcept;
    // Prints why the file `path` gives no picture and keeps it as load_failure; false.
    bool refuse_load(const QString& path, const std::string& why);
    void remove_profile();
    void replace_bitmap(freeimage_bitmap converted);
    void rebuild_transforms();
    void convert_from_non_d50_profile();
    void attach_icc_bytes(const void* bytes, long size);
    // A copy of the pixels converted from the profile into sRGB, carrying sRGB; null (and why is
    // printed for the file `path`) when they can't be.
    freeimage_bitmap pixels_in_srgb(const std::string& path) const;

    freeimage_bitmap bitmap_;
    lcms_transform icc_profile_transform_;
    lcms_transform icc_profile_transform_reverse_;
    lcms_profile icc_profile_;
    decoded_orientation decoded_orientation_;
    std::string decoder_warnings_;
    QString load_failure_;
};

// The FreeImage save flags for a format and a quality (see image_freeimage::save).
int freeimage_save_flags(FREE_IMAGE_FORMAT fif, int quality);

}  // namespace qv
