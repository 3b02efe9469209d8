/*
 * Makes a FreeImage plug-in that decodes camera RAW files with LibRaw. Validate first compares the
 * file's opening bytes with a table of known headers, and only when none matches does it ask
 * LibRaw to open the stream. Load wraps the FreeImage handle in a LibRaw stream and sets up one
 * processor from the load flags. It then builds a header-only bitmap, the sensor mosaic, the
 * embedded preview or a demosaiced RGB image, and adds the preview's metadata and the file's ICC
 * profile. Every failure in Load is thrown and reported in one place through FreeImage's message
 * callback, under the format number InitRAW stored.
 */
#include <raw_loader/freeimage_datastream.h>  // before FreeImage.h (INT64)
#include <raw_loader/plugin_raw.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

// Exported by FreeImage but not declared in its header.
extern "C" FIBITMAP* FreeImage_AllocateHeaderT(BOOL header_only, FREE_IMAGE_TYPE type, int width, int height,
                                               int bpp, unsigned red_mask, unsigned green_mask,
                                               unsigned blue_mask);

namespace raw_loader {

namespace {

// Load's messages carry this number, and it stays FIF_UNKNOWN until InitRAW runs.
std::atomic<int> s_format_id{FIF_UNKNOWN};
// Set with the format number, once, where the plug-in is registered.
std::atomic<embedded_decoder> s_embedded_decoder{nullptr};

// One list serves both Extension() and is_raw_extension, so a suffix added here is recognised by
// both.
constexpr const char* k_extensions =
    "3fr,arw,bay,bmq,cap,cine,cr2,crw,cs1,dc2,dcr,drf,dsc,dng,erf,fff,ia,iiq,k25,kc2,kdc,mdc,mef,mos,mrw,nef,"
    "nrw,orf,pef,ptx,pxn,qtk,raf,raw,rdc,rw2,rwl,rwz,sr2,srf,srw,sti,x3f";

// A failure of one load, carried to the single place that reports it.
struct raw_failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Lets every exit from Load, thrown or not, unload a bitmap that is not handed out.
struct bitmap_unloader {
    void operator()(FIBITMAP* bitmap) const noexcept { FreeImage_Unload(bitmap); }
};
using bitmap_ptr = std::unique_ptr<FIBITMAP, bitmap_unloader>;

// recycle frees LibRaw's working buffers before the object itself is deleted.
struct processor_deleter {
    void operator()(LibRaw* processor) const noexcept {
        processor->recycle();
        delete processor;
    }
};
// Over 500 KB: always on the heap.
using processor_ptr = std::unique_ptr<LibRaw, processor_deleter>;

// Frees the images dcraw_make_mem_thumb allocates.
struct mem_image_deleter {
    void operator()(libraw_processed_image_t* image) const noexcept { LibRaw::dcraw_clear_mem(image); }
};
using mem_image_ptr = std::unique_ptr<libraw_processed_image_t, mem_image_deleter>;

struct memory_closer {
    void operator()(FIMEMORY* memory) const noexcept { FreeImage_CloseMemory(memory); }
};

// Signatures of camera files that LibRaw need not be asked about.
struct signature {
    const unsigned char* bytes;
    std::size_t size;
};
const unsigned char k_canon_cr2[] = {0x49, 0x49, 0x2A, 0x00, 0x10, 0x00, 0x00, 0x00, 0x43, 0x52, 0x02, 0x00};
const unsigned char k_canon_crw[] = {0x49, 0x49, 0x1A, 0x00, 0x00, 0x00, 0x48, 0x45,
                                     0x41, 0x50, 0x43, 0x43, 0x44, 0x52, 0x02, 0x00};
const unsigned char k_minolta_mrw[] = {0x00, 0x4D, 0x52, 0x4D, 0x00};
const unsigned char k_olympus_orf_rs[] = {0x49, 0x49, 0x52, 0x53, 0x08, 0x00, 0x00, 0x00};
const unsigned char k_olympus_orf_ro[] = {0x49, 0x49, 0x52, 0x4F, 0x08, 0x00, 0x00, 0x00};
const unsigned char k_olympus_orf_mm[] = {0x4D, 0x4D, 0x4F, 0x52, 0x00, 0x00, 0x00, 0x08};
const unsigned char k_fuji_raf[] = {'F', 'U', 'J', 'I', 'F', 'I', 'L', 'M', 'C', 'C', 'D', '-', 'R', 'A', 'W', ' '};
const unsigned char k_panasonic_rw2[] = {0x49, 0x49, 0x55, 0x00, 0x18, 0x00, 0x00, 0x00, 0x88, 0xE7, 0x74, 0xD8,
                                         0xF8, 0x25, 0x1D, 0x4D, 0x94, 0x7A, 0x6E, 0x77, 0x82, 0x2B, 0x5D, 0x6A};
const unsigned char k_panasonic_raw[] = {0x49, 0x49, 0x55, 0x00, 0x08, 0x00, 0x00, 0x00, 0x22,
                                         0x00, 0x01, 0x00, 0x07, 0x00, 0x04, 0x00, 0x00, 0x00};
const unsigned char k_sigma_x3f[] = {'F', 'O', 'V', 'b'};

const signature k_signatures[] = {
    {k_canon_cr2, sizeof k_canon_cr2},         {k_canon_crw, sizeof k_canon_crw},
    {k_minolta_mrw, sizeof k_minolta_mrw},     {k_olympus_orf_rs, sizeof k_olympus_orf_rs},
    {k_olympus_orf_ro, sizeof k_olympus_orf_ro}, {k_olympus_orf_mm, sizeof k_olympus_orf_mm},
    {k_fuji_raf, sizeof k_fuji_raf},           {k_panasonic_rw2, sizeof k_panasonic_rw2},
    {k_panasonic_raw, sizeof k_panasonic_raw}, {k_sigma_x3f, sizeof k_sigma_x3f},
};

// Reads exactly 32 bytes from the current position and compares a prefix of each signature's
// length. A file shorter than 32 bytes never matches here and is left to LibRaw. The read moves
// the position, which Validate restores before LibRaw reads.
bool has_raw_signature(FreeImageIO* io, fi_handle handle) {
    unsigned char head[32];
    if (io->read_proc(head, 1, sizeof head, handle) != sizeof head)
        return false;
    for (const signature& s : k_signatures)
        if (std::memcmp(head, s.bytes, s.size) == 0)
            return true;
    return false;
}

processor_ptr make_processor() {
    // The nothrow allocation gives null rather than throwing: Load turns that into a raw_failure,
    // and Validate into FALSE.
    return processor_ptr(new (std::nothrow) LibRaw(LIBRAW_OPTIONS_NONE));
}

// The embedded preview with FreeImage flags `flags`; null when the file has none.
bitmap_ptr embedded_preview(LibRaw& processor, int flags) {
    // A missing thumbnail, or one LibRaw cannot unpack, is no error: null lets Load fall back to a
    // processed decode or skip the metadata.
    if (processor.unpack_thumb() != LIBRAW_SUCCESS)
        return nullptr;
    int error = 0;
    mem_image_ptr thumb(processor.dcraw_make_mem_thumb(&error));
    if (!thumb)
        throw raw_failure("LibRaw : failed to run dcraw_make_mem_thumb");

    // A thumbnail that is not a bitmap is an encoded file in memory. Its format is detected from
    // its bytes, and only the registered decoder decodes it; without one the result is null. JPEG
    // previews get JPEG_EXIFROTATE so they are turned by their own EXIF.
    if (thumb->type != LIBRAW_IMAGE_BITMAP) {
        std::unique_ptr<FIMEMORY, memory_closer> memory(FreeImage_OpenMemory(thumb->data, thumb->data_size));
        const FREE_IMAGE_FORMAT fif = FreeImage_GetFileTypeFromMemory(memory.get(), 0);
        if (fif == FIF_UNKNOWN)
            return nullptr;
        const int preview_flags = fif == FIF_JPEG ? flags | JPEG_EXIFROTATE : flags;
        // Only through the image library's decoder, which measures it first and never hands
        // FreeImage a TIFF.
        const embedded_decoder decode = s_embedded_decoder.load();
        return decode ? bitmap_ptr(decode(fif, thumb->data, thumb->data_size, preview_flags)) : nullptr;
    }
    // A bitmap thumbnail has no header of its own, so a header-only request yields nothing.
    if (flags & FIF_LOAD_NOPIXELS)
        return nullptr;

    const int width = thumb->width;
    const int height = thumb->height;
    const int colors = thumb->colors;
    // Only 3-colour thumbnails of 8 or 16 bits are copied; any other is treated as missing.
    if (colors != 3 || (thumb->bits != 8 && thumb->bits != 16))
        return nullptr;
    bitmap_ptr dib(thumb->bits == 16 ? FreeImage_AllocateT(FIT_RGB16, width, height)
                                     : FreeImage_Allocate(width, height, 24));
    if (!dib)
        throw raw_failure("DIB allocation failed, maybe caused by an invalid image size or by a lack of memory");
    const std::size_t row_samples = std::size_t(width) * colors;
    for (int y = 0; y < height; ++y) {
        // FreeImage stores rows bottom-up, so source row y goes to scanline height - 1 - y; with
        // height 4, row 0 lands in scanline 3.
        BYTE* line = FreeImage_GetScanLine(dib.get(), height - 1 - y);
        if (thumb->bits == 16) {
            const auto* in = reinterpret_cast<const unsigned short*>(thumb->data) + row_samples * y;
            std::memcpy(line, in, row_samples * sizeof(unsigned short));
        } else {
            const unsigned char* in = thumb->data + row_samples * y;
            for (int x = 0; x < width; ++x, in += 3) {
                // Each 8-bit sample is placed by the FI_RGBA_* indices, so the channel order
                // follows FreeImage's 24-bit layout whatever it is on the build.
                line[x * 3 + FI_RGBA_RED] = in[0];
                line[x * 3 + FI_RGBA_GREEN] = in[1];
                line[x * 3 + FI_RGBA_BLUE] = in[2];
            }
        }
    }
    return dib;
}

void set_comment(FIBITMAP* dib, const char* key, int value) {
    // Sixteen bytes hold any int in decimal with its sign and the NUL.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    FreeImage_SetMetadataKeyValue(FIMD_COMMENTS, dib, key, text);
}

// The sensor data as it is: a 16-bit grey Bayer mosaic.
bitmap_ptr unprocessed(LibRaw& processor) {
    if (processor.unpack() != LIBRAW_SUCCESS)
        throw raw_failure("LibRaw : failed to unpack data");
    auto& data = processor.imgdata;
    // Only files with a colour filter pattern, or with one colour, are accepted, and only when
    // LibRaw filled the raw_image plane.
    if (!(data.idata.filters || data.idata.colors == 1) || !data.rawdata.raw_image)
        throw raw_failure("LibRaw : only Bayer-pattern RAW files are supported");

    const int width = data.sizes.raw_width;
    const int height = data.sizes.raw_height;
    bitmap_ptr dib(FreeImage_AllocateT(FIT_UINT16, width, height));
    if (!dib)
        throw raw_failure("DIB allocation failed, maybe caused by an invalid image size or by a lack of memory");
    const auto* raw = reinterpret_cast<const unsigned char*>(data.rawdata.raw_image);
    // LibRaw's row pitch is in bytes and may exceed width * 2, so each row is copied from its own
    // offset.
    const std::size_t pitch = data.sizes.raw_pitch;
    const std::size_t row_bytes = std::size_t(width) * sizeof(unsigned short);
    for (int y = 0; y < height; ++y)
        std::memcpy(FreeImage_GetScanLine(dib.get(), height - 1 - y), raw + pitch * y, row_bytes);

    // The whole sensor frame is kept, and these comments tell the reader the output size and where
    // the visible frame lies inside the mosaic.
    set_comment(dib.get(), "Raw.Output.Width", data.sizes.iwidth);
    set_comment(dib.get(), "Raw.Output.Height", data.sizes.iheight);
    set_comment(dib.get(), "Raw.Frame.Left", data.sizes.left_margin);
    set_comment(dib.get(), "Raw.Frame.Top", data.sizes.top_margin);
    set_comment(dib.get(), "Raw.Frame.Width", data.sizes.width);
    set_comment(dib.get(), "Raw.Frame.Height", data.sizes.height);
    if (data.idata.filters) {
        // A missing fourth colour letter is filled with 'G', so no NUL can land inside the pattern
        // string.
        if (!data.idata.cdesc[3])
            data.idata.cdesc[3] = 'G';
        char pattern[17] = {};
        // Sixteen letters cover rows 0 to 7 and columns 0 and 1 of fcol: i >> 1 is the row and i &
        // 1 the column, so i = 5 reads row 2, column 1.
        for (int i = 0; i < 16; ++i)
            pattern[i] = data.idata.cdesc[processor.fcol(i >> 1, i & 1)];
        FreeImage_SetMetadataKeyValue(FIMD_COMMENTS, dib.get(), "Raw.BayerPattern", pattern);
    }
    return dib;
}

// Demosaiced RGB: 16 bits linear, or 8 bits with the BT.709 curve.
bitmap_ptr processed(LibRaw& processor, int bits) {
    // Every parameter must be set before dcraw_process, which reads them.
    auto& params = processor.imgdata.params;
    params.output_bps = bits;
    if (bits == 16) {
        params.gamm[0] = 1.0;
        params.gamm[1] = 1.0;
    } else {
        // The power 1/2.222 and the toe slope 4.5 give the BT.709 curve; 1 and 1 above leave the
        // 16-bit output linear.
        params.gamm[0] = 1 / 2.222;
        params.gamm[1] = 4.5;
    }
    params.no_auto_bright = 1;
    params.use_auto_wb = 1;
    params.user_qual = 3;  // AHD
    if (processor.unpack() != LIBRAW_SUCCESS)
        throw raw_failure("LibRaw : failed to unpack data");
    if (processor.dcraw_process() != LIBRAW_SUCCESS)
        throw raw_failure("LibRaw : failed to process data");

    int width = 0, height = 0, colors = 0, bps = 0;
    // The size is asked for after processing, since it can differ from the header sizes, for
    // example after a half-size decode or a turn.
    processor.get_mem_image_format(&width, &height, &colors, &bps);
    if (colors != 3)
        throw raw_failure("LibRaw : only 3-color images supported");
    bitmap_ptr dib(bits == 16 ? FreeImage_AllocateT(FIT_RGB16, width, height)
                              : FreeImage_Allocate(width, height, 24));
    if (!dib)
        throw raw_failure("DIB allocation failed, maybe caused by an invalid image size or by a lack of memory");
    // Only for the 8-bit, 24-bit bitmap is copy_mem_image asked for BGR order; the FIT_RGB16
    // bitmap receives RGB.
    const bool bgr = bits == 8;
    if (processor.copy_mem_image(FreeImage_GetBits(dib.get()), static_cast<int>(FreeImage_GetPitch(dib.get())),
                                 bgr ? 1 : 0) != LIBRAW_SUCCESS)
        throw raw_failure("LibRaw : failed to copy data into dib");
    // copy_mem_image fills the bitmap top row first, but FreeImage's rows run bottom-up, so the
    // result is flipped afterwards.
    FreeImage_FlipVertical(dib.get());
    return dib;
}

FIBITMAP* DLL_CALLCONV Load(FreeImageIO* io, fi_handle handle, int, int flags, void*) {
    bitmap_ptr dib;
    try {
        // Declared before the processor, so the processor is destroyed first and never outlives
        // the stream it reads.
        LibRaw_freeimage_datastream stream(io, handle);
        processor_ptr processor = make_processor();
        if (!processor)
            throw raw_failure("Memory allocation failed");

        auto& params = processor->imgdata.params;
        // These settings come before open_datastream and the decode, which read them.
        params.shot_select = 0;
        params.use_camera_wb = 1;
        params.use_camera_matrix = 1;
        params.half_size = (flags & RAW_HALFSIZE) ? 1 : 0;
        const denoise_settings denoise = denoise_settings_for(flags);
        // A value of -1 leaves LibRaw's default in place.
        if (denoise.fbdd_noiserd >= 0)
            params.fbdd_noiserd = denoise.fbdd_noiserd;

        if (processor->open_datastream(&stream) != LIBRAW_SUCCESS)
            throw raw_failure("LibRaw : failed to open input stream (unknown format)");
        // Set once the size is known; LibRaw reads it only when it processes the image.
        const auto& sizes = processor->imgdata.sizes;
        // The threshold waits until open gives the sizes; an image too small for the wavelet steps
        // keeps LibRaw's default.
        if (denoise.threshold >= 0 &&
            wavelet_denoise_fits(sizes.width, sizes.height, processor->imgdata.idata.filters != 0))
            params.threshold = denoise.threshold;

        // RAW_PREVIEW counts only when pixels are wanted and the mosaic is not, so
        // FIF_LOAD_NOPIXELS and RAW_UNPROCESSED win over it.
        const bool preview_mode = !(flags & FIF_LOAD_NOPIXELS) && !(flags & RAW_UNPROCESSED) && (flags & RAW_PREVIEW);
        if (flags & FIF_LOAD_NOPIXELS) {
            // The size of the decoded picture, which LibRaw turns upright (a flip with bit 4 swaps the sides).
            const bool sides_swap = (sizes.flip & 4) != 0;
            // Only a header, no pixels: a 6000 x 4000 frame with flip 5 has bit 4 set and gives
            // 4000 x 6000.
            dib.reset(FreeImage_AllocateHeaderT(TRUE, FIT_RGB16, sides_swap ? sizes.height : sizes.width,
                                                sides_swap ? sizes.width : sizes.height, 8, 0, 0, 0));
        } else if (flags & RAW_UNPROCESSED) {
            dib = unprocessed(*processor);
        } else if (preview_mode) {
            dib = embedded_preview(*processor, 0);
            // Without a usable preview, the 8-bit processed decode stands in.
            if (!dib)
                dib = processed(*processor, 8);
        } else if (flags & RAW_DISPLAY) {
            dib = processed(*processor, 8);
        } else {
            dib = processed(*processor, 16);
        }

        // Metadata first: FreeImage_CloneMetadata drops an ICC profile that is already attached.
        // A preview that can't be read costs the metadata only, not the decoded image.
        if (dib && !preview_mode) {
            try {
                // The header-only preview supplies the metadata; a failure to read it is
                // swallowed, so the decoded image still comes back.
                if (bitmap_ptr header = embedded_preview(*processor, FIF_LOAD_NOPIXELS))
                    FreeImage_CloneMetadata(dib.get(), header.get());
            } catch (const raw_failure&) {
            }
        }
        const auto& color = processor->imgdata.color;
        // The ICC profile comes last, after the metadata is cloned.
        if (dib && color.profile && color.profile_length)
            FreeImage_CreateICCProfile(dib.get(), color.profile, static_cast<long>(color.profile_length));
    } catch (const std::exception& failure) {
        // Any bitmap built so far is released, so every failure, bad_alloc included, gives
        // FreeImage null plus one message.
        dib.reset();
        FreeImage_OutputMessageProc(s_format_id.load(), "%s", failure.what());
    }
    // Ownership passes to FreeImage's caller.
    return dib.release();
}

BOOL DLL_CALLCONV Validate(FreeImageIO* io, fi_handle handle) {
    // The start is kept so that, after a failed signature check, LibRaw reads the file from the
    // same place.
    const long start = io->tell_proc(handle);
    if (has_raw_signature(io, handle))
        return TRUE;
    io->seek_proc(handle, start, SEEK_SET);
    LibRaw_freeimage_datastream stream(io, handle);
    processor_ptr processor = make_processor();
    if (!processor)
        return FALSE;
    // The file is accepted when LibRaw recognises and opens it.
    return processor->open_datastream(&stream) == LIBRAW_SUCCESS;
}

const char* DLL_CALLCONV Format() {
    return "RAW";
}
const char* DLL_CALLCONV Description() {
    return "RAW camera image";
}
const char* DLL_CALLCONV Extension() {
    return k_extensions;
}
const char* DLL_CALLCONV MimeType() {
    return "image/x-dcraw";
}
// The plug-in only loads: no save procedure is installed, and no depth or type is offered for
// export.
BOOL DLL_CALLCONV SupportsExportDepth(int) {
    return FALSE;
}
BOOL DLL_CALLCONV SupportsExportType(FREE_IMAGE_TYPE) {
    return FALSE;
}
BOOL DLL_CALLCONV SupportsICCProfiles() {
    return TRUE;
}
BOOL DLL_CALLCONV SupportsNoPixels() {
    return TRUE;
}

}  // namespace

denoise_settings denoise_settings_for(int flags) {
    // Both fields start at -1, for LibRaw's default. Each group is checked from its lowest bit up,
    // so flags 0x60 give fbdd_noiserd 1.
    denoise_settings settings{-1, -1.0f};
    if (flags & RAW_FBDD_NOISE_REDUCTION_OFF)
        settings.fbdd_noiserd = 0;
    else if (flags & RAW_FBDD_NOISE_REDUCTION_LIGHT)
        settings.fbdd_noiserd = 1;
    else if (flags & RAW_FBDD_NOISE_REDUCTION_FULL)
        settings.fbdd_noiserd = 2;
    if (flags & RAW_WAVELET_DENOISE_100)
        settings.threshold = 100;
    else if (flags & RAW_WAVELET_DENOISE_150)
        settings.threshold = 150;
    else if (flags & RAW_WAVELET_DENOISE_180)
        settings.threshold = 180;
    return settings;
}

// With a mosaic, 63 x 63 gives (63 + 1) >> 1 = 32 and fits, while 62 x 63 gives 31 for the width
// and does not.
bool wavelet_denoise_fits(int width, int height, bool mosaic) {
    // A mosaic is denoised at half size (LibRaw rounds up).
    const int shrink = mosaic ? 1 : 0;
    constexpr int widest_step = 32;
    return ((width + shrink) >> shrink) >= widest_step && ((height + shrink) >> shrink) >= widest_step;
}

void InitRAW(Plugin* plugin, int format_id) {
    s_format_id = format_id;
    *plugin = Plugin{};
    plugin->format_proc = Format;
    plugin->description_proc = Description;
    plugin->extension_proc = Extension;
    plugin->load_proc = Load;
    plugin->validate_proc = Validate;
    plugin->mime_proc = MimeType;
    plugin->supports_export_bpp_proc = SupportsExportDepth;
    plugin->supports_export_type_proc = SupportsExportType;
    plugin->supports_icc_profiles_proc = SupportsICCProfiles;
    plugin->supports_no_pixels_proc = SupportsNoPixels;
}

FREE_IMAGE_FORMAT register_plugin(embedded_decoder decode) {
    // The lambda runs only on the first call. Later calls return the first number and ignore their
    // decoder.
    static const FREE_IMAGE_FORMAT id = [decode] {
        s_embedded_decoder = decode;
        // FreeImage's built-in RAW format is switched off, so only this plug-in takes these files.
        FreeImage_SetPluginEnabled(FIF_RAW, FALSE);
        return FreeImage_RegisterLocalPlugin(InitRAW);
    }();
    return id;
}

embedded_decoder preview_decoder() {
    return s_embedded_decoder.load();
}

FREE_IMAGE_FORMAT format_id() {
    return static_cast<FREE_IMAGE_FORMAT>(s_format_id.load());
}

const char* extension_list() {
    return k_extensions;
}

bool is_raw_extension(const std::string& lower_case_suffix) {
    if (lower_case_suffix.empty())
        return false;
    // Walks the comma-separated list in place. "nef" matches an entry of length 3 with equal
    // bytes, while "ne" fails on the length.
    const char* list = k_extensions;
    while (*list) {
        const char* comma = std::strchr(list, ',');
        const std::size_t length = comma ? std::size_t(comma - list) : std::strlen(list);
        if (length == lower_case_suffix.size() && lower_case_suffix.compare(0, length, list, length) == 0)
            return true;
        // Steps past the comma, or onto the final NUL after the last entry, which ends the loop.
        list += comma ? length + 1 : length;
    }
    return false;
}

}  // namespace raw_loader
