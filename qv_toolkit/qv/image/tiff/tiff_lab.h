#pragma once
// L*a*b* TIFFs (CIELab, ICCLab, ITULab) shown in sRGB, as the colours they define: each encoding's
// samples read as L*, a* and b* relative to the file's white point (D50 without one, as Adobe's
// TIFF notes and libtiff's default have it), adapted to D50 and converted into sRGB by Little CMS,
// so that L* 100 is white. libtiff's RGBA reading converts CIELab alone, and without adapting its
// white point: L* 100 came out as 255, 252, 222.
#include <qv/image/lcms_handles.h>

#include <tiffio.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv {

class lab_to_srgb {
public:
    // For the directory `tif` stands at: its photometric interpretation, sample depth (8 or 16
    // bits) and white point.
    explicit lab_to_srgb(TIFF* tif);

    // False where Little CMS could not make the conversion.
    explicit operator bool() const { return bool(transform_); }

    // `count` pixels whose stored L*, a* and b* samples (as unsigned numbers of the file's depth)
    // lie at `samples`, each pixel `step` samples after the one before, into four channels a pixel
    // at `out`: bytes blue, green, red as FreeImage's 32-bit bitmaps order them, or words red,
    // green, blue; the fourth channel is left as it is.
    void convert(const std::array<const std::uint8_t*, 3>& samples, std::size_t step, std::size_t count,
                 std::uint8_t* out);
    void convert(const std::array<const std::uint16_t*, 3>& samples, std::size_t step, std::size_t count,
                 std::uint16_t* out);

private:
    template <typename Channel>
    void convert_pixels(const std::array<const Channel*, 3>& samples, std::size_t step, std::size_t count, Channel* out);
    cmsCIELab lab_of(std::uint32_t l, std::uint32_t a, std::uint32_t b) const;

    std::uint16_t photometric_ = 0;
    int bits_ = 8;
    cmsCIEXYZ white_{};
    std::array<double, 9> to_d50_{};  // the white point's XYZ into D50's, row after row
    lcms_transform transform_;        // XYZ under D50 into sRGB
    std::vector<cmsCIEXYZ> xyz_;      // a chunk of pixels at a time
};

}  // namespace qv
