/*
 * Wraps one owned FreeImage bitmap together with the lcms profile opened from its embedded ICC
 * bytes and a forward and reverse transform between that profile and sRGB. Bitmaps come either
 * from allocating standard 8- or 32-bit bitmaps with red, green and blue masks, or from loading a
 * path. Copying clones the bitmap and reopens its profile. Depth changes go through
 * replace_bitmap, which carries the embedded profile across and rebuilds the transforms, because
 * the lcms pixel type depends on the layout; profile setters rebuild them in the same way. Saving
 * picks the format from the file name, converts depth or colour where the format needs it, flips
 * rows, and encodes into a stk::whole_file that is committed only after a successful write.
 */
#include <qv/image/image_freeimage.h>

#include <qv/image/freeimage_convert.h>
#include <qv/image/icc_profile.h>
#include <qv/image/log_line.h>
#include <qv/image/whole_file_qt.h>

#include <stk/assert.h>
#include <stk/whole_file.h>

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <utility>

namespace qv {

bool image_freeimage::ignore_non_d50_profile = false;
int image_freeimage::non_d50_profile_fallback = 0;

namespace {

// FreeImage_Allocate gives null when it fails, and callers test bitmap_ for that.
freeimage_bitmap new_standard_bitmap(int width, int height, int bpp) {
    return freeimage_bitmap(FreeImage_Allocate(width, height, bpp, 0xFF0000, 0xFF00, 0xFF));
}

}  // namespace

image_freeimage::image_freeimage() {
    init();
}

// The bool is ignored; the bitmap is always 32-bit and its pixels are left as allocated.
image_freeimage::image_freeimage(int width, int height, bool) : bitmap_(new_standard_bitmap(width, height, 32)) {}

image_freeimage::image_freeimage(int width, int height, pixel_w grey)
    : image_freeimage(width, height, pixel<1>{{grey.grey}}) {}

image_freeimage::image_freeimage(int width, int height, pixel<1> grey)
    : bitmap_(new_standard_bitmap(width, height, 8)) {
    // When allocation fails, the image is left without a bitmap and nothing is filled.
    if (!bitmap_)
        return;
    // Rows are padded to 4 bytes; only the width × height pixels are set.
    for (int y = 0; y < height; ++y)
        std::fill_n(FreeImage_GetScanLine(bitmap_.get(), y), width, grey[0]);
}

image_freeimage::image_freeimage(int width, int height, pixel_argb fill)
    : bitmap_(new_standard_bitmap(width, height, 32)) {
    if (!bitmap_)
        return;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<pixel_argb*>(FreeImage_GetScanLine(bitmap_.get(), y));
        std::fill_n(row, width, fill);
    }
}

image_freeimage::image_freeimage(const QString& path, bool, const metadata_map& metadata) {
    init();
    load(path, metadata);
}

image_freeimage::image_freeimage(const QString& path, const metadata_map& metadata, load_depth depth) {
    init();
    load(path, metadata, depth);
}

image_freeimage::image_freeimage(const QString& path, const metadata_source& metadata, load_depth depth) {
    init();
    load(path, metadata, depth);
}

image_freeimage::image_freeimage(const std::string& utf8_path) {
    init();
    load(QString::fromStdString(utf8_path), metadata_map());
}

image_freeimage::image_freeimage(const char* latin1_path) {
    init();
    load(QString::fromLatin1(latin1_path), metadata_map());
}

// The copy does not call init(). The profile is read back from the cloned bitmap and reopened, so
// this object owns its own lcms handle and transforms.
image_freeimage::image_freeimage(const image_freeimage& other)
    : decoded_orientation_(other.decoded_orientation_),
      decoder_warnings_(other.decoder_warnings_),
      load_failure_(other.load_failure_) {
    if (!other.bitmap_)
        return;
    bitmap_.reset(FreeImage_Clone(other.bitmap_.get()));
    const FIICCPROFILE* icc = get_icc_profile();
    if (icc && icc->data && icc->size != 0) {
        icc_profile_ = open_profile(icc->data, icc->size);
        rebuild_transforms();
    }
}

image_freeimage& image_freeimage::operator=(const image_freeimage& other) {
    if (this == &other)
        return *this;
    // A source without a bitmap leaves this one without a bitmap too. set_icc_profile then copies
    // the profile bytes before attaching them, or removes the profile and transforms when there is
    // none.
    bitmap_.reset(other.bitmap_ ? FreeImage_Clone(other.bitmap_.get()) : nullptr);
    set_icc_profile(other.get_icc_profile());
    decoded_orientation_ = other.decoded_orientation_;
    decoder_warnings_ = other.decoder_warnings_;
    load_failure_ = other.load_failure_;
    return *this;
}

// Returns the object to the empty state: no bitmap, no profile, no transforms, and cleared
// orientation, warnings and load failure.
void image_freeimage::release() noexcept {
    bitmap_.reset();
    icc_profile_.reset();
    destroy_transforms();
    decoded_orientation_ = {};
    decoder_warnings_.clear();
    load_failure_.clear();
}

// ---- accessors

image_freeimage::operator bool() const {
    // True only when a bitmap exists with at least 8 bits per pixel; 1- and 4-bit bitmaps count as
    // false.
    return bitmap_ && FreeImage_GetBPP(bitmap_.get()) >= 8;
}

int image_freeimage::width() const {
    return bitmap_ ? static_cast<int>(FreeImage_GetWidth(bitmap_.get())) : 0;
}

int image_freeimage::height() const {
    return bitmap_ ? static_cast<int>(FreeImage_GetHeight(bitmap_.get())) : 0;
}

// This is whole bytes per pixel: 32 bits give 4, 16 gives 2, and 1- or 4-bit bitmaps give 0.
int image_freeimage::bytes_per_pixel() const {
    return bitmap_ ? static_cast<int>(FreeImage_GetBPP(bitmap_.get()) / 8) : 0;
}

// The pitch includes the row padding, so it can exceed width × bytes_per_pixel.
int image_freeimage::bytes_per_line() const {
    return bitmap_ ? static_cast<int>(FreeImage_GetPitch(bitmap_.get())) : 0;
}

int image_freeimage::number_of_bitplanes() const {
    return bitmap_ ? FreeImage_GetInfoHeader(bitmap_.get())->biPlanes : 0;
}

unsigned char* image_freeimage::data_ptr() const {
    return bitmap_ ? FreeImage_GetScanLine(bitmap_.get(), 0) : nullptr;
}

unsigned char* image_freeimage::data_row(int y) const {
    return bitmap_ ? FreeImage_GetScanLine(bitmap_.get(), y) : nullptr;
}

// Counts unpadded pixel bytes; it is not pitch × height.
int image_freeimage::size() const {
    return width() * height() * bytes_per_pixel();
}

pixel_argb& image_freeimage::get(int x, int y) const {
    // Coordinates are clamped onto the image, so x = −5 reads column 0 and x = width + 3 reads the
    // last column. Only 4-byte pixels are accepted.
    x = std::max(0, std::min(x, width() - 1));
    y = std::max(0, std::min(y, height() - 1));
    const int bpp_ = bytes_per_pixel();
    STK_ASSERT(bpp_ == 4);
    return reinterpret_cast<pixel_argb*>(data_row(y))[x];
}

FIICCPROFILE* image_freeimage::get_icc_profile() const {
    return bitmap_ ? FreeImage_GetICCProfile(bitmap_.get()) : nullptr;
}

// ---- depth conversions

void image_freeimage::replace_bitmap(freeimage_bitmap converted) {
    // The embedded profile moves from the old bitmap to the new one before the old is dropped. A
    // null result from a failed conversion leaves no bitmap and no transforms.
    if (converted && bitmap_)
        copy_icc_profile(bitmap_.get(), converted.get());
    bitmap_ = std::move(converted);
    if (!bitmap_) {
        destroy_transforms();
        return;
    }
    // Rebuilt because the transforms' pixel type follows the new bitmap's layout.
    rebuild_transforms();
}

// `n` is in bytes per pixel: 1 gives 8-bit, 2 gives UINT16, 3 gives 24-bit, 4 gives 32-bit, 6
// gives RGB16 and 8 gives RGBA16. Any other value leaves the image unchanged.
void image_freeimage::set_bytes_per_pixel(int n) {
    if (!bitmap_)
        return;
    FIBITMAP* dib = bitmap_.get();
    switch (n) {
    case 1: replace_bitmap(freeimage_bitmap(FreeImage_ConvertTo8Bits(dib))); break;
    case 2: replace_bitmap(freeimage_bitmap(FreeImage_ConvertToUINT16(dib))); break;
    case 3: replace_bitmap(freeimage_bitmap(FreeImage_ConvertTo24Bits(dib))); break;
    case 4: replace_bitmap(freeimage_bitmap(FreeImage_ConvertTo32Bits(dib))); break;
    case 6: replace_bitmap(freeimage_bitmap(FreeImage_ConvertToRGB16(dib))); break;
    case 8: replace_bitmap(freeimage_bitmap(FreeImage_ConvertToRGBA16(dib))); break;
    default: break;
    }
}

void image_freeimage::convert_to_8_bits() {
    // Only bitmaps of 16 bits and more are converted, and of those only 32-bit and 64-bit layouts
    // are accepted.
    if (!bitmap_ || FreeImage_GetBPP(bitmap_.get()) < 16)
        return;
    const int bpp = bytes_per_pixel();
    STK_ASSERT(bpp == 4 || bpp == 8);
    const int w = width();
    const int h = height();
    freeimage_bitmap grey = new_standard_bitmap(w, h, 8);
    // If the grey bitmap cannot be allocated, the whole image is released.
    if (!grey) {
        release();
        return;
    }
    for (int y = 0; y < h; ++y) {
        unsigned char* out = FreeImage_GetScanLine(grey.get(), y);
        // 8-bit pixels average the first three bytes, for example (10 + 20 + 30) / 3 = 20. 16-bit
        // channels average and then divide by 256 in one step: 3 × 65535 / 768 truncates to 255.
        if (bpp == 4) {
            const unsigned char* in = data_row(y);
            for (int x = 0; x < w; ++x, in += 4)
                out[x] = static_cast<unsigned char>((in[0] + in[1] + in[2]) / 3);
        } else {
            const auto* in = reinterpret_cast<const unsigned short*>(data_row(y));
            for (int x = 0; x < w; ++x, in += 4)
                out[x] = static_cast<unsigned char>((in[0] + in[1] + in[2]) / 768);
        }
    }
    // A grey bitmap has no colour profile to carry.
    bitmap_ = std::move(grey);
    icc_profile_.reset();
    destroy_transforms();
}

void image_freeimage::convert_to_32_bits() {
    // Only bitmaps that are not already standard 32-bit are converted, through to_bgra8.
    if (!bitmap_ || (FreeImage_GetImageType(bitmap_.get()) == FIT_BITMAP && bytes_per_pixel() == 4))
        return;
    replace_bitmap(to_bgra8(bitmap_.get()));
}

void image_freeimage::convert_to_64_bits() {
    if (!bitmap_ || bytes_per_pixel() == 8)
        return;
    replace_bitmap(to_rgba16(bitmap_.get()));
}

// ---- profile and transforms

void image_freeimage::attach_icc_bytes(const void* bytes, long size) {
    // Replaces only the bitmap's embedded bytes. Null or empty bytes just remove them. The opened
    // profile and the transforms are left to the caller.
    if (!bitmap_)
        return;
    FreeImage_DestroyICCProfile(bitmap_.get());
    if (bytes && size > 0)
        FreeImage_CreateICCProfile(bitmap_.get(), const_cast<void*>(bytes), size);
}

void image_freeimage::set_icc_profile(const FIICCPROFILE* profile) {
    if (profile && profile->data && profile->size != 0) {
        // The record may be this bitmap's own: keep its bytes before they are replaced.
        const std::vector<unsigned char> bytes(static_cast<const unsigned char*>(profile->data),
                                               static_cast<const unsigned char*>(profile->data) + profile->size);
        attach_icc_bytes(bytes.data(), static_cast<long>(bytes.size()));
        icc_profile_ = open_profile(bytes.data(), bytes.size());
        rebuild_transforms();
        return;
    }
    remove_profile();
}

// The lcms profile is serialised, and this object opens its own copy from those bytes.
void image_freeimage::set_icc_profile(cmsHPROFILE profile) {
    if (!profile) {
        remove_profile();
        return;
    }
    const std::vector<unsigned char> bytes = profile_to_bytes(profile);
    icc_profile_ = open_profile(bytes.data(), bytes.size());
    attach_icc_bytes(bytes.data(), static_cast<long>(bytes.size()));
    rebuild_transforms();
}

// Transforms without a profile would describe pixels that no longer carry it.
void image_freeimage::remove_profile() {
    if (bitmap_)
        FreeImage_DestroyICCProfile(bitmap_.get());
    icc_profile_.reset();
    destroy_transforms();
}

void image_freeimage::copy_impl_details(const image_freeimage& other) {
    set_icc_profile(other.get_icc_profile());
}

void image_freeimage::rebuild_transforms() {
    if (!icc_profile_) {
        destroy_transforms();
        return;
    }
    // The sRGB profile is released when this returns; both transforms are created from it before
    // then.
    const lcms_profile srgb = make_srgb_profile();
    create_transform(icc_profile_.get(), srgb.get(), 0);
}

void image_freeimage::create_transform(cmsHPROFILE from, cmsHPROFILE to, cmsUInt32Number flags) {
    // Cleared first, so every early return leaves no transforms at all.
    destroy_transforms();
    if (!from) {
        log_line(stderr, "create_transform from_profile is nullptr. Can't create transform!");
        return;
    }
    if (!to) {
        log_line(stderr, "create_transform to_profile is nullptr. Can't create transform!");
        return;
    }
    // The pixel type follows the bitmap's layout, so a transform never reads past a row.
    const cmsUInt32Number type = lcms_pixel_type(bitmap_.get());
    if (type == 0) {
        log_line(stderr, "create_transform: no colour transform for this pixel layout");
        return;
    }
    // Each direction is created and logged on its own, so one transform can exist without the
    // other.
    icc_profile_transform_.reset(cmsCreateTransform(from, type, to, type, INTENT_PERCEPTUAL, flags));
    if (!icc_profile_transform_)
        log_line(stderr, "create_transform failed to create icc_profile_transform!");
    icc_profile_transform_reverse_.reset(cmsCreateTransform(to, type, from, type, INTENT_PERCEPTUAL, flags));
    if (!icc_profile_transform_reverse_)
        log_line(stderr, "create_transform failed to create icc_profile_transform_reverse!");
}

void image_freeimage::create_transform(cmsHPROFILE to) {
    create_transform(icc_profile_.get(), to, 0);
}

void image_freeimage::create_dummy_transform() {
    // A null transform from the profile to itself, so pixels pass through unchanged.
    create_transform(icc_profile_.get(), icc_profile_.get(), cmsFLAGS_NULLTRANSFORM);
}

void image_freeimage::destroy_transforms() {
    icc_profile_transform_.reset();
    icc_profile_transform_reverse_.reset();
}

bool image_freeimage::profile_is_d50() const {
    const FIICCPROFILE* icc = get_icc_profile();
    // Needs both the opened profile and the embedded bytes; the illuminant test reads the bytes.
    if (!icc_profile_ || !icc || !icc->data || icc->size == 0)
        return false;
    return icc_bytes_have_d50_illuminant(icc->data, static_cast<std::size_t>(icc->size));
}

// ---- saving

int freeimage_save_flags(FREE_IMAGE_FORMAT fif, int quality) {
    switch (fif) {
    case FIF_JPEG: {
        // JPEG: −1 means quality 100, values over 100 are capped at 100, and anything below −1
        // sends only the 4:4:4 flag. For example, 85 becomes 85 plus the flag.
        if (quality < -1)
            return JPEG_SUBSAMPLING_444;
        const int part = quality == -1 ? 100 : std::min(quality, 100);
        return part + JPEG_SUBSAMPLING_444;
    }
    case FIF_PNG: {
        // PNG: −1 gives level 11, so 11 / 10 = 1. Below −1, or 0…9, means no compression.
        // Otherwise the quality is capped at 99 and divided by ten, so 75 gives 7 and 99 gives 9.
        int level = 0;
        if (quality == -1)
            level = 11;
        else if (quality < -1)
            level = 0;
        else
            level = std::min(quality, 99);
        return level <= 9 ? PNG_Z_NO_COMPRESSION : level / 10;
    }
    case FIF_TIFF: return TIFF_LZW;
    default: return 0;
    }
}

namespace {

// FreeImage's writers write into the file as they encode, through these: no copy of the encoded
// picture is held. A failed write is kept in the file (stk::whole_file::error), which takes no
// more bytes after it, and the save reports it once the encoder is done; the encoder itself is
// told all went well, as its JPEG writer leaks memory on the way out of a failed write.
unsigned DLL_CALLCONV write_into_file(void* buffer, unsigned size, unsigned count, fi_handle handle) {
    auto* file = static_cast<stk::whole_file*>(handle);
    file->write(std::string_view(static_cast<const char*>(buffer), std::size_t(size) * count));
    return count;
}

int DLL_CALLCONV seek_nowhere(fi_handle, long, int) {
    return -1;  // the formats written through these never seek
}

long DLL_CALLCONV tell_nowhere(fi_handle) {
    return -1;
}

// JPEG and PNG are written front to back; the other formats' writers seek and read back, so they
// are encoded in memory first.
bool written_front_to_back(FREE_IMAGE_FORMAT fif) {
    return fif == FIF_JPEG || fif == FIF_PNG;
}

}  // namespace

// A JPEG carries its profile in at most 255 APP2 markers of 65,519 bytes each.
constexpr std::size_t largest_jpeg_profile = std::size_t(255) * 65519;

freeimage_bitmap image_freeimage::pixels_in_srgb(const std::string& path) const {
    // Needs the forward transform; every failure is logged and returns null, and our bitmap is
    // never touched.
    if (!icc_profile_transform_) {
        log_line(stderr, "Can't save " + path + ": its ICC profile can't be converted into sRGB");
        return nullptr;
    }
    freeimage_bitmap converted(FreeImage_Clone(bitmap_.get()));
    if (!converted) {
        log_line(stderr, "Can't save " + path + ": there is not enough memory to convert its pixels into sRGB");
        return nullptr;
    }
    // The clone's pixels are converted, and its embedded profile is swapped for serialised sRGB
    // bytes so the file describes them.
    transform_in_place(converted.get(), icc_profile_transform_.get());
    const std::vector<unsigned char> srgb = profile_to_bytes(make_srgb_profile().get());
    FreeImage_DestroyICCProfile(converted.get());
    FreeImage_CreateICCProfile(converted.get(), const_cast<unsigned char*>(srgb.data()), long(srgb.size()));
    return converted;
}

bool image_freeimage::write_encoded(stk::whole_file& file, const QString& path, int quality) const {
    const std::string utf8 = path.toStdString();
    if (!bitmap_) {
        log_line(stderr, "Can't save " + utf8 + ": the image has no pixels");
        return false;
    }
    // The format comes from the file name's extension alone.
    const FREE_IMAGE_FORMAT fif = FreeImage_GetFIFFromFilename(utf8.c_str());
    if (fif == FIF_UNKNOWN || !FreeImage_FIFSupportsWriting(fif)) {
        log_line(stderr, "Can't save " + utf8 + ": no image format for this file name");
        return false;
    }

    // `dib` starts as our own bitmap; `copy` owns a replacement whenever the written pixels
    // differ.
    FIBITMAP* dib = bitmap_.get();
    freeimage_bitmap copy;  // the pixels as written, where they differ from ours
    const FIICCPROFILE* icc = FreeImage_GetICCProfile(dib);
    if (fif == FIF_JPEG && icc && std::size_t(icc->size) > largest_jpeg_profile) {
        // FreeImage would number the markers past 255; readers then find no profile at all.
        copy = pixels_in_srgb(utf8);
        if (!copy)
            return false;
        log_line(stdout, utf8 + ": its ICC profile (" + std::to_string(icc->size) +
                             " bytes) is larger than a JPEG can carry; the pixels are converted into sRGB, which the "
                             "file carries");
        dib = copy.get();
    }
    const FREE_IMAGE_TYPE type = FreeImage_GetImageType(dib);
    const unsigned bpp = FreeImage_GetBPP(dib);
    // By its mark alone: FreeImage_GetColorType looks at every pixel's alpha of a 32-bit bitmap.
    const bool cmyk = is_cmyk(dib);
    // Standard bitmaps are checked by bit depth, and other image types by type.
    const bool writable = type == FIT_BITMAP ? FreeImage_FIFSupportsExportBPP(fif, static_cast<int>(bpp))
                                             : FreeImage_FIFSupportsExportType(fif, type);
    // Unsupported layouts, and 32-bit JPEGs that are not CMYK, are written as 24-bit. This drops
    // the fourth channel and keeps the profile.
    if (!writable || (fif == FIF_JPEG && bpp == 32 && !cmyk)) {
        freeimage_bitmap converted(FreeImage_ConvertTo24Bits(dib));
        if (!converted) {
            log_line(stderr, "Can't save " + utf8 + ": the pixels can't be converted for this format");
            return false;
        }
        copy_icc_profile(dib, converted.get());
        copy = std::move(converted);
        dib = copy.get();
    }

    // FreeImage writes bottom-up rows; our bitmap keeps them top-down.
    FreeImage_FlipVertical(dib);
    const int flags = freeimage_save_flags(fif, quality);
    bool encoded = false;
    if (written_front_to_back(fif)) {
        // The read slot is null, since the writers only write.
        FreeImageIO io{nullptr, write_into_file, seek_nowhere, tell_nowhere};
        encoded = FreeImage_SaveToHandle(fif, dib, &io, &file, flags);
    } else {
        freeimage_memory memory(FreeImage_OpenMemory());
        BYTE* data = nullptr;
        DWORD size = 0;
        // Succeeds only when the memory stream opens, the encoder writes into it, and its bytes
        // are acquired and handed to the file. The acquired pointer stays valid while `memory`
        // lives.
        encoded = memory && FreeImage_SaveToMemory(fif, dib, memory.get(), flags) &&
                  FreeImage_AcquireMemory(memory.get(), &data, &size) &&
                  file.write(std::string_view(reinterpret_cast<const char*>(data), size));
    }
    // When `dib` is our own bitmap, it is flipped back so this const save leaves the pixels as
    // they were.
    if (!copy)
        FreeImage_FlipVertical(dib);
    // A file error wins over the encoder's result, so the caller reports it just once.
    if (!file.ok())
        return false;  // the caller tells why
    if (!encoded) {
        log_line(stderr, "Can't save " + utf8 + ": FreeImage could not encode the picture");
        return false;
    }
    return true;
}

bool image_freeimage::save(const QString& path, int quality) const {
    // The file is committed only after a successful encode. A file error is logged here, while
    // encoder and format failures were already logged.
    stk::whole_file file(native_path(path));
    if (write_encoded(file, path, quality) && file.commit())
        return true;
    if (!file.ok())
        log_line(stderr, "Can't save " + path.toStdString() + ": " + file.error());
    return false;
}

// The extra arguments are ignored.
bool image_freeimage::save(const QString& path, const std::string&, int quality, bool, int, int) const {
    return save(path, quality);
}

}  // namespace qv
