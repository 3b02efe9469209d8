#pragma once
// ICC profile helpers of the load pipeline: the Adobe RGB resource, the D50 test on a
// profile's header and Little CMS's 15.16 fixed-point numbers.
#include <qv/image/lcms_handles.h>

#include <cstddef>
#include <cstdint>

class QByteArray;

namespace qv {

// The bytes of ":/data/icc/AdobeRGB1998.icc" (empty when the resource is missing).
QByteArray adobe_rgb_profile_bytes();
// The Adobe RGB (1998) profile of the resources; null (and a line on standard output) when the
// resource can't be read.
lcms_profile load_adobe_rgb_profile();

// The value with its four bytes reversed.
std::uint32_t cmsAdjustEndianess32(std::uint32_t value);
double cms15Fixed16toDouble(std::int32_t value);
std::int32_t cmsDoubleTo15Fixed16(double value);

// Whether the profile connection space illuminant in the header (bytes 68..79, three big-endian
// 15.16 numbers) is Little CMS's D50 white point. False for bytes too short to hold a header.
bool icc_bytes_have_d50_illuminant(const void* bytes, std::size_t size);

}  // namespace qv
