/*
 * Loads the bundled Adobe RGB profile from the Qt resources and provides helpers for ICC's 15.16
 * fixed-point numbers. It also tests whether a profile header names the D50 illuminant that Little
 * CMS uses.
 */
#include <qv/image/icc_profile.h>

#include <qv/image/log_line.h>

#include <QByteArray>
#include <QFile>

#include <cmath>
#include <cstdlib>

namespace qv {

QByteArray adobe_rgb_profile_bytes() {
    QFile file(QStringLiteral(":/data/icc/AdobeRGB1998.icc"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

lcms_profile load_adobe_rgb_profile() {
    const QByteArray bytes = adobe_rgb_profile_bytes();
    if (bytes.isEmpty()) {
        log_line(stdout, "Couldn't load embedded AdobeRGB profile!");
        return nullptr;
    }
    return open_profile(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::uint32_t cmsAdjustEndianess32(std::uint32_t value) {
    // Reverses the four bytes: 0x11223344 becomes 0x44332211.
    return ((value & 0xFFu) << 24) | ((value & 0xFF00u) << 8) | ((value >> 8) & 0xFF00u) | (value >> 24);
}

double cms15Fixed16toDouble(std::int32_t value) {
    const std::int64_t magnitude = std::llabs(std::int64_t(value));
    // Splits the magnitude into its integer part and a fraction over 65536: -98304 has magnitude
    // 98304, giving 1 + 32768/65536 = 1.5, which is returned as -1.5.
    const double result = double(magnitude / 65536) + double(magnitude % 65536) / 65536.0;
    return value < 0 ? -result : result;
}

std::int32_t cmsDoubleTo15Fixed16(double value) {
    // Rounds half up: 1.5 becomes 98304.
    return static_cast<std::int32_t>(std::floor(value * 65536.0 + 0.5));
}

bool icc_bytes_have_d50_illuminant(const void* bytes, std::size_t size) {
    constexpr std::size_t illuminant_offset = 68;
    // The three values end at byte 80, so any shorter buffer is rejected.
    if (!bytes || size < illuminant_offset + 12)
        return false;
    const cmsCIEXYZ* d50 = cmsD50_XYZ();
    const std::int32_t expected[3] = {cmsDoubleTo15Fixed16(d50->X), cmsDoubleTo15Fixed16(d50->Y),
                                      cmsDoubleTo15Fixed16(d50->Z)};
    const auto* header = static_cast<const unsigned char*>(bytes);
    // The header holds X, Y and Z as big-endian 15.16 values starting at byte 68; each must equal
    // D50 after the same rounding, bit for bit.
    for (int i = 0; i < 3; ++i) {
        const unsigned char* b = header + illuminant_offset + 4 * i;
        const std::uint32_t big_endian = (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) |
                                         (std::uint32_t(b[2]) << 8) | std::uint32_t(b[3]);
        if (static_cast<std::int32_t>(big_endian) != expected[i])
            return false;
    }
    return true;
}

}  // namespace qv
