#include <qv/image/tiff/tiff_lab.h>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// RFC 2301's default Decode ranges of ITULab's L*, a* and b*.
constexpr double itu_a_low = -85, itu_a_span = 170, itu_b_low = -75, itu_b_span = 200;

// Pixels converted at a time, so that what is held beside the picture does not grow with its width.
constexpr std::size_t chunk = 4096;

// The white point of the directory as XYZ, Y 1; D50 where its tag gives none that can be.
cmsCIEXYZ white_point_of(TIFF* tif) {
    float* chromaticity = nullptr;
    if (TIFFGetFieldDefaulted(tif, TIFFTAG_WHITEPOINT, &chromaticity) == 1 && chromaticity &&
        std::isfinite(chromaticity[0]) && std::isfinite(chromaticity[1]) && chromaticity[0] > 0 && chromaticity[1] > 0 &&
        chromaticity[0] + chromaticity[1] < 1) {
        const cmsCIExyY xyY{chromaticity[0], chromaticity[1], 1.0};
        cmsCIEXYZ white;
        cmsxyY2XYZ(&white, &xyY);
        return white;
    }
    return *cmsD50_XYZ();
}

// The chromatic adaptation from `white` to D50 as a matrix, row after row: Little CMS's own
// (Bradford) applied to each axis, the adaptation being linear.
std::array<double, 9> adaptation_to_d50(const cmsCIEXYZ& white) {
    std::array<double, 9> matrix{};
    const cmsCIEXYZ axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int column = 0; column < 3; ++column) {
        cmsCIEXYZ adapted{};
        if (!cmsAdaptToIlluminant(&adapted, &white, cmsD50_XYZ(), &axes[column]))
            adapted = axes[column];
        matrix[std::size_t(column)] = adapted.X;
        matrix[std::size_t(3 + column)] = adapted.Y;
        matrix[std::size_t(6 + column)] = adapted.Z;
    }
    return matrix;
}

}  // namespace

lab_to_srgb::lab_to_srgb(TIFF* tif) {
    TIFFGetFieldDefaulted(tif, TIFFTAG_PHOTOMETRIC, &photometric_);
    std::uint16_t bits = 8;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    bits_ = bits;
    white_ = white_point_of(tif);
    to_d50_ = adaptation_to_d50(white_);
    const lcms_profile xyz(cmsCreateXYZProfile());
    const lcms_profile srgb = make_srgb_profile();
    if (xyz && srgb)
        transform_.reset(cmsCreateTransform(xyz.get(), TYPE_XYZ_DBL, srgb.get(), bits_ == 16 ? TYPE_RGBA_16 : TYPE_BGRA_8,
                                            INTENT_RELATIVE_COLORIMETRIC, 0));
}

cmsCIELab lab_to_srgb::lab_of(std::uint32_t l, std::uint32_t a, std::uint32_t b) const {
    const double greatest = double((std::uint32_t(1) << bits_) - 1);
    const double lightness = l * 100.0 / greatest;
    switch (photometric_) {
    case PHOTOMETRIC_ITULAB:
        return {lightness, itu_a_low + a * itu_a_span / greatest, itu_b_low + b * itu_b_span / greatest};
    case PHOTOMETRIC_ICCLAB: {
        // Offset by half the range: 128 at 8 bits, 32768 at 16.
        const double scale = bits_ == 16 ? 256 : 1;
        return {lightness, a / scale - 128, b / scale - 128};
    }
    default: {
        // CIELab: a* and b* in two's complement.
        const std::uint32_t sign = std::uint32_t(1) << (bits_ - 1);
        const double scale = bits_ == 16 ? 256 : 1;
        const auto chroma = [&](std::uint32_t v) { return (double(v ^ sign) - double(sign)) / scale; };
        return {lightness, chroma(a), chroma(b)};
    }
    }
}

template <typename Channel>
void lab_to_srgb::convert_pixels(const std::array<const Channel*, 3>& samples, std::size_t step, std::size_t count,
                                 Channel* out) {
    xyz_.resize(std::min(count, chunk));
    for (std::size_t from = 0; from < count; from += chunk) {
        const std::size_t n = std::min(chunk, count - from);
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t at = (from + i) * step;
            const cmsCIELab lab = lab_of(samples[0][at], samples[1][at], samples[2][at]);
            cmsCIEXYZ relative;
            cmsLab2XYZ(&white_, &relative, &lab);
            const auto& m = to_d50_;
            xyz_[i] = {m[0] * relative.X + m[1] * relative.Y + m[2] * relative.Z,
                       m[3] * relative.X + m[4] * relative.Y + m[5] * relative.Z,
                       m[6] * relative.X + m[7] * relative.Y + m[8] * relative.Z};
        }
        cmsDoTransform(transform_.get(), xyz_.data(), out + 4 * from, cmsUInt32Number(n));
    }
}

void lab_to_srgb::convert(const std::array<const std::uint8_t*, 3>& samples, std::size_t step, std::size_t count,
                          std::uint8_t* out) {
    convert_pixels(samples, step, count, out);
}

void lab_to_srgb::convert(const std::array<const std::uint16_t*, 3>& samples, std::size_t step, std::size_t count,
                          std::uint16_t* out) {
    convert_pixels(samples, step, count, out);
}

}  // namespace qv
