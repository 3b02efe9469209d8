#include <qv/image/freeimage_parts_load.h>

#include <qv/image/formats/bmp_newer_headers.h>
#include <qv/image/formats/bmp_rle_rows.h>
#include <qv/image/formats/dds_structure.h>
#include <qv/image/formats/gif_structure.h>
#include <qv/image/formats/jpeg2000_structure.h>
#include <qv/image/formats/jpeg_end_of_image.h>
#include <qv/image/formats/pcx_structure.h>
#include <qv/image/formats/png_compressed_texts.h>
#include <qv/image/formats/psd_structure.h>
#include <qv/image/formats/sun_raster_structure.h>
#include <qv/image/formats/unused_pictures.h>
#include <qv/image/freeimage_left_top_part.h>
#include <qv/image/interlaced_rows.h>
#include <qv/image/jpeg2000_precision.h>
#include <qv/image/tiff/tiff_decode.h>
#include <qv/image/unused_alpha.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace qv {

namespace {

// The parts and patches as one stream of spans (the empty ones left out): where each starts in
// it, and where the reader stands.
struct parts_stream {
    struct span {
        const unsigned char* bytes;
        std::size_t size;
    };
    std::vector<span> spans;
    std::vector<std::size_t> starts;
    std::size_t size = 0;
    std::size_t position = 0;

    parts_stream(const unsigned char* data, const byte_ranges& parts, const byte_patches& patches) {
        auto patch = patches.begin();
        for (const auto& [from, to] : parts) {
            std::size_t at = from;
            for (; patch != patches.end() && patch->at < to; ++patch) {
                if (patch->at < at)
                    continue;  // in a part left out
                add(data + at, patch->at - at);
                const std::size_t replaced = std::min(patch->bytes.size(), to - patch->at);
                add(patch->bytes.data(), replaced);
                at = patch->at + replaced;
            }
            add(data + at, to - at);
        }
        const std::size_t end = parts.empty() ? 0 : parts.back().second;
        for (; patch != patches.end(); ++patch)
            if (patch->at == end)
                add(patch->bytes.data(), patch->bytes.size());
    }

    void add(const unsigned char* bytes, std::size_t count) {
        if (count == 0)
            return;
        spans.push_back({bytes, count});
        starts.push_back(size);
        size += count;
    }
};

parts_stream& stream_of(fi_handle handle) {
    return *static_cast<parts_stream*>(handle);
}

// FreeImage asks for `count` items of `item_size` bytes; it gets the whole items there are.
unsigned DLL_CALLCONV read_parts(void* buffer, unsigned item_size, unsigned count, fi_handle handle) {
    parts_stream& stream = stream_of(handle);
    if (item_size == 0 || stream.position >= stream.size)
        return 0;
    const std::size_t wanted = std::min<std::size_t>(std::size_t(item_size) * count, stream.size - stream.position);
    const std::size_t whole = wanted - wanted % item_size;
    auto* out = static_cast<unsigned char*>(buffer);
    for (std::size_t copied = 0; copied < whole;) {
        // The span the position lies in, and how far into it.
        const std::size_t which = std::size_t(std::upper_bound(stream.starts.begin(), stream.starts.end(), stream.position) -
                                              stream.starts.begin()) - 1;
        const std::size_t into = stream.position - stream.starts[which];
        const std::size_t n = std::min(whole - copied, stream.spans[which].size - into);
        std::memcpy(out + copied, stream.spans[which].bytes + into, n);
        copied += n;
        stream.position += n;
    }
    return unsigned(whole / item_size);
}

unsigned DLL_CALLCONV write_nothing(void*, unsigned, unsigned, fi_handle) {
    return 0;
}

int DLL_CALLCONV seek_parts(fi_handle handle, long offset, int origin) {
    parts_stream& stream = stream_of(handle);
    const long base = origin == SEEK_CUR ? long(stream.position) : origin == SEEK_END ? long(stream.size) : 0;
    if (base + offset < 0)
        return -1;
    stream.position = std::size_t(base + offset);
    return 0;
}

long DLL_CALLCONV tell_parts(fi_handle handle) {
    return long(stream_of(handle).position);
}

// FreeImage's Sun raster reader keeps the run it is in the middle of in variables of its own,
// which every decode shares: two RLE rasters decoded at once (the thumbnails' worker beside the
// preview or the export) took each other's runs. Its decodes run one at a time.
std::unique_lock<std::mutex> one_sun_raster_decode_at_a_time(FREE_IMAGE_FORMAT fif, int flags) {
    static std::mutex sun_raster_decodes;
    if (fif != FIF_RAS || (flags & FIF_LOAD_NOPIXELS) == FIF_LOAD_NOPIXELS)
        return {};
    return std::unique_lock<std::mutex>(sun_raster_decodes);
}

// The first entries of the palette of `dib` set to `entries`, red, green and blue each.
void set_palette(FIBITMAP* dib, const std::vector<std::array<std::uint8_t, 3>>& entries) {
    RGBQUAD* palette = FreeImage_GetPalette(dib);
    const std::size_t count = palette ? std::min<std::size_t>(entries.size(), FreeImage_GetColorsUsed(dib)) : 0;
    for (std::size_t i = 0; i < count; ++i) {
        palette[i].rgbRed = entries[i][0];
        palette[i].rgbGreen = entries[i][1];
        palette[i].rgbBlue = entries[i][2];
    }
}

}  // namespace

freeimage_bitmap load_from_parts(FREE_IMAGE_FORMAT fif, const unsigned char* data, const byte_ranges& parts,
                                 const byte_patches& patches, int flags) {
    if (fif == FIF_TIFF)
        return nullptr;  // FreeImage's TIFF reader is handed no file: TIFFs take load_main_picture's road
    parts_stream stream(data, parts, patches);
    FreeImageIO io{read_parts, write_nothing, seek_parts, tell_parts};
    return freeimage_bitmap(FreeImage_LoadFromHandle(fif, &io, static_cast<fi_handle>(&stream), flags));
}

freeimage_bitmap load_main_picture(FREE_IMAGE_FORMAT fif, FIMEMORY* memory, const unsigned char* data, std::size_t size,
                                   int flags) {
    const bool pixels = (flags & FIF_LOAD_NOPIXELS) != FIF_LOAD_NOPIXELS;
    if (fif == FIF_TIFF)
        return pixels ? std::move(decode_tiff(data, size).bitmap) : tiff_header(data, size);
    // An MNG's first picture is a PNG, whose texts FreeImage's PNG reader would inflate alike.
    byte_ranges parts = fif == FIF_PNG || fif == FIF_MNG ? png_without_compressed_texts(data, size)
                        : fif == FIF_BMP                 ? bmp_parts_to_decode(data, size)
                        : fif == FIF_PCX                 ? pcx_parts_to_decode(data, size)
                        : fif == FIF_RAS                 ? sun_raster_rows_as_read(data, size)
                                                         : byte_ranges();
    byte_patches patches = fif == FIF_BMP ? bmp_patches_as_info_header(data, size) : links_to_unused_pictures_cut(data, size);
    if (fif == FIF_JPEG && end_of_image_supplied(data, size)) {
        // After its data, without the zeros that may fill the file's space after it.
        const std::size_t end = jpeg_data_end(data, size);
        parts = {{0, end}};
        patches.push_back({end, {0xFF, 0xD9}});
    }
    const sun_raster_colours sun_colours = fif == FIF_RAS ? sun_raster_colours_put_right(data, size) : sun_raster_colours();
    const psd_indexed_colours psd_colours = fif == FIF_PSD ? psd_indexed_colours_put_right(data, size) : psd_indexed_colours();
    const byte_patches gif_rows_in_order = fif == FIF_GIF ? gif_short_interlaced_frame_in_order(data, size) : byte_patches();
    const byte_patches pcx_widened = fif == FIF_PCX && pixels ? pcx_widened_for_decoding(data, size) : byte_patches();
    // A header alone keeps its true sides.
    const std::optional<dds_block_sides> dds_sides = fif == FIF_DDS && pixels ? dds_sides_in_blocks(data, size) : std::nullopt;
    const byte_patches dds_whole_blocks = dds_sides ? dds_sides->patches : byte_patches();
    for (const byte_patches* more : {&sun_colours.patches, &psd_colours.patches, &gif_rows_in_order, &pcx_widened,
                                     &dds_whole_blocks})
        patches.insert(patches.end(), more->begin(), more->end());
    std::stable_sort(patches.begin(), patches.end(), [](const byte_patch& a, const byte_patch& b) { return a.at < b.at; });
    freeimage_bitmap decoded;
    const std::unique_lock<std::mutex> decoding = one_sun_raster_decode_at_a_time(fif, flags);
    if (parts.empty() && patches.empty()) {
        decoded.reset(FreeImage_LoadFromMemory(fif, memory, flags));
    } else {
        if (parts.empty())
            parts.emplace_back(0, size);
        decoded = load_from_parts(fif, data, parts, patches, flags);
    }
    // A header alone carries the palette too.
    if (decoded && !sun_colours.palette.empty())
        set_palette(decoded.get(), sun_colours.palette);
    if (decoded && !psd_colours.palette.empty()) {
        set_palette(decoded.get(), psd_colours.palette);
        if (psd_colours.transparent_index >= 0)
            FreeImage_SetTransparentIndex(decoded.get(), psd_colours.transparent_index);
    }
    // A header alone (the first photograph's size, the window's first look) has no pixels: every
    // step below reads or writes them.
    if (!decoded || !FreeImage_HasPixels(decoded.get()))
        return decoded;
    // A PFM's rows run from the picture's bottom up, as in FreeImage's bitmaps; its reader puts
    // them the other way round.
    if (fif == FIF_PFM)
        FreeImage_FlipVertical(decoded.get());
    if (fif == FIF_J2K || fif == FIF_JP2)
        scale_jpeg2000_samples(decoded.get(), jpeg2000_precisions(data, size));
    if (dds_sides)
        decoded = left_top_part(decoded.get(), dds_sides->width, dds_sides->height);
    if (!gif_rows_in_order.empty())
        put_interlaced_rows_in_place(decoded.get());
    // Decoded a pixel wider, which the rows' padding held: cut back to its width.
    if (!pcx_widened.empty() && decoded)
        decoded = left_top_part(decoded.get(), FreeImage_GetWidth(decoded.get()) - 1, FreeImage_GetHeight(decoded.get()));
    // The readers take the fourth byte of a 32-bit pixel for alpha: a BMP's whatever its bit fields
    // say, a Sun raster's, which is a pad before the colours.
    if (decoded && FreeImage_GetBPP(decoded.get()) == 32 && ((fif == FIF_BMP && bmp_alpha_unused(data, size)) || fif == FIF_RAS))
        make_opaque(decoded.get());
    return decoded;
}

}  // namespace qv
