// Fuzzes what the image library reads from a photograph's bytes before, and beside, its decoders:
// the structure check (PNG chunks and compressed texts, JPEG marker segments, TIFF strips and
// tiles), the PNG without its compressed texts, the EXIF orientation, the PNG and TIFF profile
// readers, the TIFF picture kind and, for bytes whose structure is sound, the libtiff decoding
// of grey TIFFs with extra channels. A crash, a
// sanitizer report or an allocation beyond libFuzzer's -malloc_limit_mb (scripts/fuzz.sh sets
// it) is a finding.
#include <qv/exif_orientation.h>
#include <qv/file_structure.h>
#include <qv/png_compressed_texts.h>
#include <qv/png_in_memory.h>
#include <qv/tiff_grey_decoding.h>
#include <qv/tiff_in_memory.h>
#include <qv/tiff_memory_file.h>

#include <tiffio.h>

#include <cstddef>
#include <cstdint>

namespace {

// The grey decoder allocates the pixels, and a tile, as a sound file declares them: up to some
// thousand times the file's data (file_structure.h), and more once widened for the picture. Only
// pictures and tiles of a size a few kilobytes could hold are decoded here.
bool of_fuzzable_size(const std::uint8_t* data, std::size_t size) {
    const qv::tiff_on_bytes tif(data, size);
    std::uint32_t width = 0, height = 0;
    return tif && TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width) && TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height) &&
           std::uint64_t(width) * height <= 1u << 20 && (!TIFFIsTiled(tif.get()) || TIFFTileSize64(tif.get()) <= 1u << 22);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const bool sound = qv::structure_damage(data, size).empty();
    qv::png_without_compressed_texts(data, size);
    qv::exif_orientation_in_file(data, size);
    qv::png_icc_profile(data, size);
    qv::tiff_icc_profile(data, size);
    qv::tiff_picture_kind(data, size);
    qv::tiff_is_grey(data, size);
    if (sound && of_fuzzable_size(data, size))
        qv::decode_tiff_grey_with_extras(data, size);
    return 0;
}
