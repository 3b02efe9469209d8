#pragma once
// The camera RAW format of FreeImage, decoded with LibRaw. It replaces FreeImage's own RAW
// format and adds load flags for LibRaw's noise reduction.
//
// Orientation: the processed decodes (the default 16-bit one and RAW_DISPLAY) and the header-only
// size are upright. LibRaw turns the picture by the camera's orientation while it decodes, so the
// file's "Orientation" tag is already applied to these pixels: whoever loads them must not turn
// them by that tag again, and must not write the tag unchanged next to them (a new file made
// from them is upright as it stands). qv::image_freeimage records this for its callers, and
// image_unified::load gives such an image the normal orientation in its metadata. RAW_UNPROCESSED
// is the sensor mosaic as stored; RAW_PREVIEW is the embedded preview, turned only by its own EXIF.
#include <FreeImage.h>

#include <cstddef>
#include <string>

namespace raw_loader {

// Load flags of our own, beside FreeImage's RAW_PREVIEW, RAW_DISPLAY, RAW_HALFSIZE and RAW_UNPROCESSED.
// Within each group the lowest set bit decides; with none set LibRaw keeps its default.
constexpr int RAW_FBDD_NOISE_REDUCTION_OFF = 0x10;
constexpr int RAW_FBDD_NOISE_REDUCTION_LIGHT = 0x20;
constexpr int RAW_FBDD_NOISE_REDUCTION_FULL = 0x40;
constexpr int RAW_WAVELET_DENOISE_100 = 0x80;
constexpr int RAW_WAVELET_DENOISE_150 = 0x100;
constexpr int RAW_WAVELET_DENOISE_180 = 0x200;

// What the image loader asks for: a 16-bit linear decode, full FBDD, wavelet threshold 150.
constexpr int RAW_LOAD_FLAGS = RAW_FBDD_NOISE_REDUCTION_FULL | RAW_WAVELET_DENOISE_150;

// The FreeImage plug-in entry: fills the record and keeps the format number for messages.
void InitRAW(Plugin* plugin, int format_id);

// How the plug-in decodes the preview a camera file carries (a JPEG, mostly), with FreeImage's
// `flags`: its pixels where it is asked for them (RAW_PREVIEW), its header for the metadata of
// every other decode. The image library hands one that measures the preview first and decodes it
// alone, without the thumbnail it may carry in turn (a TIFF by libtiff); without one, no preview
// is decoded.
using embedded_decoder = FIBITMAP* (*)(FREE_IMAGE_FORMAT fif, const unsigned char* data, std::size_t size, int flags);

// Switches FreeImage's own RAW format off and registers ours, once per process (FreeImage must
// be initialised), with `decode` for the previews. Returns the format number FreeImage gave it:
// use it, never FIF_RAW.
FREE_IMAGE_FORMAT register_plugin(embedded_decoder decode = nullptr);

// The decoder the plug-in hands a camera file's preview to (the one register_plugin was given);
// null before it, or where it was given none.
embedded_decoder preview_decoder();

// The number of our format, or FIF_UNKNOWN before register_plugin.
FREE_IMAGE_FORMAT format_id();

// The suffixes the plug-in reads, lower case, comma-separated.
const char* extension_list();
// Whether a lower-case suffix (without the dot) is one of them.
bool is_raw_extension(const std::string& lower_case_suffix);

// The LibRaw settings that a set of load flags selects (exposed for tests).
struct denoise_settings {
    int fbdd_noiserd;   // -1: LibRaw's default
    float threshold;    // -1: LibRaw's default
};
denoise_settings denoise_settings_for(int flags);

// Whether LibRaw's wavelet denoise can run on an image of width × height (LibRaw's sizes after
// opening the file; `mosaic`: the file has a colour filter pattern). The denoise works on the
// half-size planes of a mosaic and its widest step needs 32 samples each way: on a smaller
// image it reads memory it never wrote, and the decode comes out black or different each time.
// Such images are decoded without it.
bool wavelet_denoise_fits(int width, int height, bool mosaic);

}  // namespace raw_loader
