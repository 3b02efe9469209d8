#pragma once
// The rows of a TIFF's strips or tiles as libtiff decodes them, one plane at a time (all samples of
// a pixel, or those of one sample where each has a plane of its own), as samples of a byte or a
// word: those packed between (2 to 7 bits into bytes, 9 to 15 into words) widened a row at a time
// and scaled from their own greatest value to the sample's (a 12-bit 4095 to 65535). A strip is
// decoded a row at a time (libtiff decodes a compressed strip as far as it is asked), so however
// many rows a strip has, no more than one is held; a tile, which libtiff decodes only whole, is
// held whole as stored.
#include <tiffio.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace qv {

// How the picture is cut into strips or tiles: the decoded bytes of one, the pixels a row of one
// holds (the picture's width for strips) and its rows.
struct strile_grid {
    bool tiled = false;
    tmsize_t size = 0;
    std::uint32_t width = 0, rows = 0;
};

inline strile_grid grid_of(TIFF* tif, std::uint32_t width, std::uint32_t height) {
    strile_grid grid;
    grid.tiled = TIFFIsTiled(tif);
    grid.size = grid.tiled ? TIFFTileSize(tif) : TIFFStripSize(tif);
    if (grid.tiled) {
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &grid.width);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &grid.rows);
    } else {
        grid.width = width;
        grid.rows = height;
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &grid.rows);
        grid.rows = std::min(grid.rows, height);
    }
    return grid;
}

// Where a strip or tile lies in the picture: its first column and row, its width and rows.
struct strile_area {
    std::uint32_t x, y, width, rows;
};

// The bytes of `samples` samples of `bits` each, as libtiff packs them into a row.
inline std::uint64_t row_bytes(std::uint64_t samples, int bits) {
    return (samples * std::uint64_t(bits) + 7) / 8;
}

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

// The rows of one plane of strips or tiles laid out as `grid`, `per_pixel` samples of `bits` a
// pixel, as `Sample`s.
template <typename Sample>
class plane_rows {
public:
    // `tif` reads this plane's strips alone: libtiff decodes a strip's rows only in their order,
    // and the planes' strips are read side by side. Tiles of every plane may share one.
    plane_rows(TIFF* tif, const strile_grid& grid, int plane, std::size_t per_pixel, int bits)
        : tif_(tif), grid_(grid), plane_(std::uint16_t(plane)), per_pixel_(per_pixel), bits_(bits),
          row_samples_(std::size_t(grid.width) * per_pixel), zeros_(row_samples_) {
        if (bits != 8 * int(sizeof(Sample)))
            widened_.emplace(bits);
        const std::size_t decoded = grid.tiled ? std::size_t(grid.size) : std::size_t(TIFFScanlineSize(tif));
        if (widened_)
            stored_.resize(decoded);
        samples_.resize(widened_ ? row_samples_ : std::max(row_samples_, decoded / sizeof(Sample) + 1));
    }

    // Row `y` of the picture, from its strip; false where libtiff can't decode it.
    bool read_strip_row(std::uint32_t y) {
        if (TIFFReadScanline(tif_, decoded_into(), y, plane_) < 0)
            return false;
        if (widened_)
            widened_->unpack(stored_.data(), row_samples_, samples_.data());
        row_ = samples_.data();
        return true;
    }

    // The tile at `area`; false where libtiff can't decode it, or gives fewer samples than the
    // area holds.
    bool read_tile(const strile_area& area) {
        const tmsize_t got =
            TIFFReadEncodedTile(tif_, TIFFComputeTile(tif_, area.x, area.y, 0, plane_), decoded_into(), grid_.size);
        // Each row begins at a byte.
        const std::uint64_t needed = std::uint64_t(area.rows - 1) * row_bytes(row_samples_, bits_) +
                                     row_bytes(std::uint64_t(area.width) * per_pixel_, bits_);
        return got >= 0 && std::uint64_t(got) >= needed;
    }

    // Row `row` of the tile last read.
    void take_tile_row(std::uint32_t row) {
        if (!widened_) {
            row_ = samples_.data() + std::size_t(row) * row_samples_;
            return;
        }
        widened_->unpack(stored_.data() + std::size_t(row) * std::size_t(row_bytes(row_samples_, bits_)), row_samples_,
                         samples_.data());
        row_ = samples_.data();
    }

    // A row of zeros in place of one read.
    void take_zeros() { row_ = zeros_.data(); }

    // The row last read or taken.
    const Sample* row() const { return row_; }

private:
    void* decoded_into() { return widened_ ? static_cast<void*>(stored_.data()) : static_cast<void*>(samples_.data()); }

    TIFF* tif_;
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
};

}  // namespace qv
