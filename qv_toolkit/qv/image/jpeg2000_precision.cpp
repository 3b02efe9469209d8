#include <qv/image/jpeg2000_precision.h>

#include <array>
#include <cstdint>

namespace qv {

namespace {

// The full-range value of each sample of `bits` bits (above its greatest value: full), in a
// sample of `Sample`.
template <typename Sample>
std::vector<Sample> scale_table(unsigned bits) {
    constexpr std::uint64_t full = Sample(~Sample(0));
    const std::uint64_t greatest = (std::uint64_t(1) << bits) - 1;
    std::vector<Sample> table(full + 1, Sample(full));
    for (std::uint64_t v = 0; v <= greatest && v <= full; ++v)
        table[v] = Sample((v * full + greatest / 2) / greatest);
    return table;
}

// Every sample of the `channels` channels of each pixel through the table of its channel; the
// channels lie at `offsets` within the pixel (FreeImage's byte order puts red where its platform
// wants it).
template <typename Sample>
void scale_pixels(FIBITMAP* dib, unsigned channels, const std::array<unsigned, 4>& offsets,
                  const std::array<unsigned, 4>& bits) {
    std::array<std::vector<Sample>, 4> tables;
    bool any = false;
    for (unsigned c = 0; c < channels; ++c)
        if (bits[c] > 0 && bits[c] < 8 * sizeof(Sample)) {
            tables[c] = scale_table<Sample>(bits[c]);
            any = true;
        }
    if (!any)
        return;
    const unsigned width = FreeImage_GetWidth(dib), height = FreeImage_GetHeight(dib);
    for (unsigned y = 0; y < height; ++y) {
        Sample* pixel = reinterpret_cast<Sample*>(FreeImage_GetScanLine(dib, int(y)));
        for (unsigned x = 0; x < width; ++x, pixel += channels)
            for (unsigned c = 0; c < channels; ++c)
                if (!tables[c].empty())
                    pixel[offsets[c]] = tables[c][pixel[offsets[c]]];
    }
}

}  // namespace

void scale_jpeg2000_samples(FIBITMAP* decoded, const std::vector<unsigned>& precisions) {
    if (!decoded || !FreeImage_HasPixels(decoded) || precisions.empty())
        return;
    const FREE_IMAGE_TYPE type = FreeImage_GetImageType(decoded);
    const unsigned channels = type == FIT_UINT16 ? 1
                              : type == FIT_RGB16  ? 3
                              : type == FIT_RGBA16 ? 4
                              : type == FIT_BITMAP ? FreeImage_GetBPP(decoded) / 8
                                                   : 0;
    if (channels == 0 || channels > 4)
        return;
    // One channel where the reader took the first component alone.
    std::array<unsigned, 4> bits{};
    for (unsigned c = 0; c < channels; ++c)
        bits[c] = precisions.size() == channels ? precisions[c] : precisions[0];
    if (type == FIT_BITMAP && channels == 1)
        scale_pixels<std::uint8_t>(decoded, 1, {0, 0, 0, 0}, bits);
    else if (type == FIT_BITMAP)
        scale_pixels<std::uint8_t>(decoded, channels, {FI_RGBA_RED, FI_RGBA_GREEN, FI_RGBA_BLUE, FI_RGBA_ALPHA}, bits);
    else
        scale_pixels<std::uint16_t>(decoded, channels, {0, 1, 2, 3}, bits);
}

}  // namespace qv
