// Fuzzes what the image library reads from a photograph's bytes before, and beside, its decoders:
// the structure check (PNG chunks and compressed texts, JPEG marker segments, TIFF strips and
// tiles; the headers, sections and rows of BMP, Photoshop, Netpbm, WebP, Radiance, PFM, OpenEXR,
// JPEG 2000, MNG and JNG files and of the older raster formats), the PNG without its compressed
// texts, the RLE8 BMP without the end of its last row, the links to pictures besides the main one
// and whether a JPEG's scans hold its whole picture, the EXIF orientation, the PNG and TIFF profile
// readers, the TIFF kinds not supported and, for bytes whose structure is sound, the libtiff
// decoding of every TIFF and the libpng decoding of grey PNGs below 8 bits with a transparent
// grey. A crash, a sanitizer report or an allocation beyond libFuzzer's -malloc_limit_mb
// (scripts/fuzz.sh sets it) is a finding.
#include <qv/image/exif_orientation.h>
#include <qv/image/formats/bmp_rle_rows.h>
#include <qv/image/formats/file_structure.h>
#include <qv/image/formats/format_structure.h>
#include <qv/image/formats/jpeg_end_of_image.h>
#include <qv/image/formats/png_compressed_texts.h>
#include <qv/image/formats/unused_pictures.h>
#include <qv/image/png_grey_decoding.h>
#include <qv/image/png_in_memory.h>
#include <qv/image/tiff/tiff_decode.h>
#include <qv/image/tiff/tiff_in_memory.h>
#include <qv/image/tiff/tiff_memory_file.h>

#include <tiffio.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// The grey decoders allocate the pixels, and a tile, as a sound file declares them: up to some
// thousand times the file's data (file_structure.h), and more once widened for the picture. Only
// pictures and tiles of a size a few kilobytes could hold are decoded here.
bool png_of_fuzzable_size(const std::uint8_t* data, std::size_t size) {
    const auto big_endian_32 = [data](std::size_t at) {
        return std::uint32_t(data[at]) << 24 | std::uint32_t(data[at + 1]) << 16 | std::uint32_t(data[at + 2]) << 8 | data[at + 3];
    };
    // The header chunk's width and height follow the signature, its length and its type.
    return size >= 24 && std::uint64_t(big_endian_32(16)) * big_endian_32(20) <= 1u << 20;
}

bool tiff_of_fuzzable_size(const std::uint8_t* data, std::size_t size) {
    const qv::tiff_on_bytes tif(data, size);
    std::uint32_t width = 0, height = 0;
    return tif && TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width) && TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height) &&
           std::uint64_t(width) * height <= 1u << 20 && (!TIFFIsTiled(tif.get()) || TIFFTileSize64(tif.get()) <= 1u << 22);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const bool sound = qv::structure_damage(data, size).empty();
    for (const FREE_IMAGE_FORMAT fif : {FIF_BMP, FIF_PSD, FIF_WEBP, FIF_PPM, FIF_PPMRAW, FIF_PBMRAW, FIF_GIF, FIF_TARGA, FIF_PCX,
                                        FIF_ICO, FIF_SGI, FIF_RAS, FIF_XPM, FIF_XBM, FIF_WBMP, FIF_IFF, FIF_KOALA, FIF_PCD,
                                        FIF_CUT, FIF_DDS, FIF_HDR, FIF_PFM, FIF_EXR, FIF_J2K, FIF_MNG})
        qv::format_damage(fif, data, size);
    qv::png_without_compressed_texts(data, size);
    qv::bmp_parts_to_decode(data, size);
    qv::links_to_unused_pictures_cut(data, size);
    qv::jpeg_warnings(data, size, std::string());
    qv::exif_orientation_in_file(data, size);
    qv::png_icc_profile(data, size);
    qv::tiff_icc_profile(data, size);
    qv::tiff_kind_not_supported(data, size);
    qv::tiff_is_grey(data, size);
    if (sound && tiff_of_fuzzable_size(data, size))
        qv::decode_tiff(data, size);
    if (sound && png_of_fuzzable_size(data, size))
        qv::decode_png_grey_with_transparent_grey(data, size);
    return 0;
}
