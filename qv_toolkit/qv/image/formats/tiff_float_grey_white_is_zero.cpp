/*
 * Hands a decoder one patch that rewrites the first directory's PhotometricInterpretation as
 * black-is-zero, only for 64-bit floating point grey stored white-is-zero. libtiff, through
 * tiff_on_bytes and samples_of, decides the kind; tiff_structure then walks the raw entries to
 * find where the tag's value lies.
 */
#include <qv/image/formats/tiff_float_grey_white_is_zero.h>

#include <qv/image/formats/tiff_bytes.h>
#include <qv/image/tiff/tiff_memory_file.h>
#include <qv/image/tiff/tiff_samples.h>

#include <cstdint>
#include <optional>

namespace qv {

byte_patches tiff_float_grey_marked_black_is_zero(const unsigned char* data, std::size_t size) {
    const tiff_on_bytes tif(data, size);
    if (!tif)
        return {};
    const tiff_samples s = samples_of(tif.get());
    if (!s.grey() || s.photometric != PHOTOMETRIC_MINISWHITE || s.format != SAMPLEFORMAT_IEEEFP || s.bits != 64)
        return {};
    const tiff_structure tiff(data, size);
    const std::optional<tiff_structure::directory> first = tiff ? tiff.first_directory_entries() : std::nullopt;
    if (!first)
        return {};
    constexpr std::uint16_t photometric_tag = 262, short_type = 3, long_type = 4;
    for (std::size_t e = 0; e < first->entries; ++e) {
        const std::size_t entry = first->entries_at + e * tiff.entry_size();
        if (tiff.number(entry, 2) != photometric_tag)
            continue;
        const std::uint64_t type = tiff.number(entry + 2, 2), count = tiff.number(entry + 4, tiff.value_size());
        // The value field follows tag, type and count: at entry + 8 in a classic TIFF, entry + 12
        // in a BigTIFF; the patch keeps the entry's own width, 2 bytes for SHORT, 4 for LONG.
        if (count != 1 || (type != short_type && type != long_type))
            return {};
        // The value stands at the start of its field.
        return {{entry + 4 + tiff.value_size(), tiff.encoded(PHOTOMETRIC_MINISBLACK, type == short_type ? 2 : 4)}};
    }
    return {};
}

}  // namespace qv
