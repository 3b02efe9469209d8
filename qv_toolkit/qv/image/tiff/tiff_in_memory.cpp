/*
 * Each function opens its own libtiff handle on the caller's bytes, reads only the first
 * directory, and answers empty or false when libtiff cannot open them; the kind answers rest on
 * plan_of's road and colours.
 */
#include <qv/image/tiff/tiff_in_memory.h>

#include <qv/image/formats/kind_not_supported.h>
#include <qv/image/tiff/tiff_memory_file.h>
#include <qv/image/tiff/tiff_plan.h>

#include <cstdint>

namespace qv {

std::vector<unsigned char> tiff_icc_profile(const unsigned char* bytes, std::size_t size) {
    const tiff_on_bytes tif(bytes, size);
    std::uint32_t length = 0;
    const unsigned char* profile = nullptr;
    // The profile points into memory the handle holds, so it is copied into the vector before tif
    // closes on return.
    if (!tif || !TIFFGetField(tif.get(), TIFFTAG_ICCPROFILE, &length, &profile) || !profile)
        return {};
    return std::vector<unsigned char>(profile, profile + length);
}

std::string tiff_not_supported(const std::string& kind) {
    return not_supported_clause("a TIFF in " + kind);
}

std::string tiff_kind_not_supported(const unsigned char* bytes, std::size_t size) {
    const tiff_on_bytes tif(bytes, size);
    if (!tif)
        return {};
    const tiff_plan plan = plan_of(tif.get());
    // Only the named road carries a reason; plans read by samples or RGBA reading give an empty
    // string.
    return plan.road == tiff_road::named ? tiff_not_supported(plan.kind) : std::string();
}

bool tiff_is_grey(const unsigned char* bytes, std::size_t size) {
    const tiff_on_bytes tif(bytes, size);
    if (!tif)
        return false;
    const tiff_plan plan = plan_of(tif.get());
    // Grey taken by RGBA reading answers false: only the samples road counts.
    return plan.road == tiff_road::samples && plan.colours == tiff_colours::grey;
}

}  // namespace qv
