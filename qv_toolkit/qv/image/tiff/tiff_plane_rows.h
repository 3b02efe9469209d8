#pragma once
// The rows of a TIFF's strips or tiles as libtiff decodes them, one plane at a time (all samples of
// a pixel, or those of one sample where each has a plane of its own), as the values a picture is
// made of (tiff_sample_widening.h): bytes and words read as they are stored, every other sample
// widened a row at a time. A tile, and a strip of no more than whole_strips_bound, is decoded
// whole and held as stored (libtiff inflates a whole strip with libdeflate, about twice as fast as
// zlib inflates it a row at a time); a larger strip, and one that does not decode whole, a row at
// a time (libtiff decodes a compressed strip as far as it is asked), so no more than a row of it
// is held.
#include <qv/image/tiff/tiff_memory_file.h>
#include <qv/image/tiff/tiff_plan.h>
#include <qv/image/tiff/tiff_sample_widening.h>
#include <qv/image/tiff/tiff_striles.h>

#include <tiffio.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv {

// The most bytes (as libtiff decodes them, of every plane read together) of a strip decoded whole:
// a photograph's of 6000 × 4000 in one strip at up to 5 bytes a pixel (RGB of 10 bits, grey with
// alpha of 16), a small part of a picture whose strip is larger.
inline constexpr std::uint64_t whole_strips_bound = std::uint64_t(128) << 20;

// The rows of one plane of the strips or tiles laid out as `grid`, `per_pixel` samples a pixel, as
// `Value`s.
template <typename Value>
class plane_rows {
public:
    // `tif`, on `bytes`, decodes strips and tiles whole (every plane may share it); `whole`: strips
    // are decoded so, else only a row at a time, through a handle of this plane's own, set up as
    // `plan` says.
    plane_rows(const tiff_on_bytes& tif, const unsigned char* bytes, std::size_t size, const tiff_plan& plan,
               const strile_grid& grid, int plane, std::size_t per_pixel, const sample_widening<Value>& widening,
               bool whole)
        : tif_(tif), bytes_(bytes), size_(size), plan_(plan), grid_(grid), plane_(std::uint16_t(plane)),
          per_pixel_(per_pixel), widening_(widening), row_samples_(std::size_t(grid.width) * per_pixel),
          zeros_(row_samples_) {
        const std::size_t decoded = whole || grid.tiled ? std::size_t(grid.size) : std::size_t(TIFFScanlineSize64(tif.get()));
        if (!widening.as_stored())
            stored_.resize(decoded);
        samples_.resize(widening.as_stored() ? std::max(row_samples_, decoded / sizeof(Value) + 1) : row_samples_);
    }

    // The strip or tile at `area`, whole; false where libtiff can't decode it, or gives fewer
    // samples than the area holds.
    bool read_whole(const strile_area& area) {
        return read_strile(tif_.get(), grid_, area, plane_, per_pixel_, widening_.bits(), decoded_into()) == area.rows;
    }

    // Row `row` of the strip or tile last read whole.
    void take_row(std::uint32_t row) {
        if (widening_.as_stored()) {
            row_ = samples_.data() + std::size_t(row) * row_samples_;
            return;
        }
        const std::size_t stride = std::size_t(row_bytes(row_samples_, widening_.bits()));
        widening_.widen(stored_.data() + std::size_t(row) * stride, row_samples_, samples_.data());
        row_ = samples_.data();
    }

    // Row `y` of the picture from its strip, through a handle of this plane's own (libtiff decodes
    // a strip's rows in their order only, and the planes' strips are read side by side); false
    // where libtiff can't decode it.
    bool read_strip_row(std::uint32_t y) {
        if (!own_) {
            own_ = std::make_unique<tiff_on_bytes>(bytes_, size_);
            if (*own_)
                prepare_for_samples(own_->get(), plan_);
        }
        if (!*own_ || TIFFReadScanline(own_->get(), decoded_into(), y, plane_) < 0)
            return false;
        if (!widening_.as_stored())
            widening_.widen(stored_.data(), row_samples_, samples_.data());
        row_ = samples_.data();
        return true;
    }

    // A row of zeros in place of one read.
    void take_zeros() { row_ = zeros_.data(); }

    // The row last read or taken.
    const Value* row() const { return row_; }

    // The last error libtiff gave reading rows; empty where it gave none.
    std::string last_error() const { return own_ ? own_->last_error() : std::string(); }

private:
    void* decoded_into() {
        return widening_.as_stored() ? static_cast<void*>(samples_.data()) : static_cast<void*>(stored_.data());
    }

    const tiff_on_bytes& tif_;
    const unsigned char* bytes_;
    std::size_t size_;
    const tiff_plan& plan_;
    strile_grid grid_;
    std::uint16_t plane_;
    std::size_t per_pixel_;
    const sample_widening<Value>& widening_;
    std::size_t row_samples_;  // of a row of a strip or tile
    std::vector<Value> zeros_;
    std::vector<std::uint8_t> stored_;  // as libtiff decodes them, where they are widened
    std::vector<Value> samples_;        // a row widened, or as libtiff decodes them
    const Value* row_ = nullptr;
    std::unique_ptr<tiff_on_bytes> own_;  // reads rows
};

}  // namespace qv
