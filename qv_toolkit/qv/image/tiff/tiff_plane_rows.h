#pragma once
// The rows of a TIFF's strips or tiles as libtiff decodes them, one plane at a time (all samples of
// a pixel, or those of one sample where each has a plane of its own), as samples of a byte or a
// word: those packed between (2 to 7 bits into bytes, 9 to 15 into words) widened a row at a time
// and scaled from their own greatest value to the sample's (a 12-bit 4095 to 65535). A tile, and a
// strip of no more than whole_strips_bound, is decoded whole and held as stored (libtiff inflates
// a whole strip with libdeflate, about twice as fast as zlib inflates it a row at a time); a larger
// strip, and one that does not decode whole, a row at a time (libtiff decodes a compressed strip as
// far as it is asked), so no more than a row of it is held.
#include <qv/image/tiff/tiff_memory_file.h>
#include <qv/image/tiff/tiff_striles.h>

#include <tiffio.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qv {

// The most bytes (as libtiff decodes them, of every plane read together) of a strip decoded whole:
// a photograph's of 6000 × 4000 in one strip at up to 5 bytes a pixel (RGB of 10 bits, grey with
// alpha of 16), a small part of a picture whose strip is larger.
inline constexpr std::uint64_t whole_strips_bound = std::uint64_t(128) << 20;

// Samples of a depth between bytes and words, packed from the most significant bit on, widened to
// `Sample` and scaled from their own greatest value to its greatest.
template <typename Sample>
class packed_samples {
public:
    explicit packed_samples(int bits) : bits_(bits), scaled_(std::size_t(1) << bits) {
        const double scale = double(Sample(~Sample(0))) / double(scaled_.size() - 1);
        for (std::size_t value = 0; value < scaled_.size(); ++value)
            scaled_[value] = Sample(double(value) * scale + 0.5);
    }

    // A row of `count` samples from `packed` into `out`.
    void unpack(const std::uint8_t* packed, std::size_t count, Sample* out) const {
        const std::uint32_t mask = (1u << bits_) - 1;
        std::uint32_t held = 0;  // bits read, not yet taken: the low `have` of them
        int have = 0;
        for (std::size_t i = 0; i < count; ++i, ++out) {
            for (; have < bits_; have += 8)
                held = (held << 8 | *packed++) & 0xFFFFFF;
            have -= bits_;
            *out = scaled_[(held >> have) & mask];
        }
    }

private:
    int bits_;
    std::vector<Sample> scaled_;  // of each stored value
};

// The rows of one plane of the strips or tiles laid out as `grid`, `per_pixel` samples of `bits` a
// pixel, as `Sample`s.
template <typename Sample>
class plane_rows {
public:
    // `tif`, on `bytes`, decodes strips and tiles whole (every plane may share it); `whole`: strips
    // are decoded so, else only a row at a time.
    plane_rows(const tiff_on_bytes& tif, const unsigned char* bytes, std::size_t size, const strile_grid& grid, int plane,
               std::size_t per_pixel, int bits, bool whole)
        : tif_(tif), bytes_(bytes), size_(size), grid_(grid), plane_(std::uint16_t(plane)), per_pixel_(per_pixel),
          bits_(bits), row_samples_(std::size_t(grid.width) * per_pixel), zeros_(row_samples_) {
        if (bits != 8 * int(sizeof(Sample)))
            widened_.emplace(bits);
        const std::size_t decoded = whole || grid.tiled ? std::size_t(grid.size) : std::size_t(TIFFScanlineSize(tif.get()));
        if (widened_)
            stored_.resize(decoded);
        samples_.resize(widened_ ? row_samples_ : std::max(row_samples_, decoded / sizeof(Sample) + 1));
    }

    // The strip or tile at `area`, whole; false where libtiff can't decode it, or gives fewer
    // samples than the area holds.
    bool read_whole(const strile_area& area) {
        return read_strile(tif_.get(), grid_, area, plane_, per_pixel_, bits_, decoded_into()) == area.rows;
    }

    // Row `row` of the strip or tile last read whole.
    void take_row(std::uint32_t row) {
        if (!widened_) {
            row_ = samples_.data() + std::size_t(row) * row_samples_;
            return;
        }
        widened_->unpack(stored_.data() + std::size_t(row) * std::size_t(row_bytes(row_samples_, bits_)), row_samples_,
                         samples_.data());
        row_ = samples_.data();
    }

    // Row `y` of the picture from its strip, through a handle of this plane's own (libtiff decodes
    // a strip's rows in their order only, and the planes' strips are read side by side); false
    // where libtiff can't decode it.
    bool read_strip_row(std::uint32_t y) {
        if (!own_)
            own_ = std::make_unique<tiff_on_bytes>(bytes_, size_);
        if (!*own_ || TIFFReadScanline(own_->get(), decoded_into(), y, plane_) < 0)
            return false;
        if (widened_)
            widened_->unpack(stored_.data(), row_samples_, samples_.data());
        row_ = samples_.data();
        return true;
    }

    // A row of zeros in place of one read.
    void take_zeros() { row_ = zeros_.data(); }

    // The row last read or taken.
    const Sample* row() const { return row_; }

    // The last error libtiff gave reading rows; empty where it gave none.
    std::string last_error() const { return own_ ? own_->last_error() : std::string(); }

private:
    void* decoded_into() { return widened_ ? static_cast<void*>(stored_.data()) : static_cast<void*>(samples_.data()); }

    const tiff_on_bytes& tif_;
    const unsigned char* bytes_;
    std::size_t size_;
    strile_grid grid_;
    std::uint16_t plane_;
    std::size_t per_pixel_;
    int bits_;
    std::size_t row_samples_;  // of a row of a strip or tile
    std::vector<Sample> zeros_;
    std::optional<packed_samples<Sample>> widened_;  // where they are packed
    std::vector<std::uint8_t> stored_;               // packed, as libtiff decodes them
    std::vector<Sample> samples_;                    // a row widened, or as libtiff decodes them
    const Sample* row_ = nullptr;
    std::unique_ptr<tiff_on_bytes> own_;  // reads rows
};

}  // namespace qv
