#pragma once
// The small value types that every image operation passes around.
#include <cstdint>
#include <type_traits>

namespace qv {

// N channels of type T. The byte order of the channels is the storage's:
// grey; red, green, blue; or blue, green, red, alpha (a little-endian 0xAARRGGBB word).
template <int N, typename T = unsigned char>
struct pixel {
    T channel[N];

    T& operator[](int i) { return channel[i]; }
    const T& operator[](int i) const { return channel[i]; }
    friend bool operator==(const pixel& a, const pixel& b) {
        for (int i = 0; i < N; ++i)
            if (a.channel[i] != b.channel[i])
                return false;
        return true;
    }
    friend bool operator!=(const pixel& a, const pixel& b) { return !(a == b); }
};
static_assert(sizeof(pixel<3>) == 3 && sizeof(pixel<4>) == 4, "pixels are packed");
static_assert(std::is_trivially_copyable<pixel<4>>::value, "pixels are plain values");

// A 32-bit colour 0xAARRGGBB; in memory blue, green, red, alpha.
using pixel_argb = std::uint32_t;

constexpr pixel_argb argb_opaque_black = 0xFF000000u;
constexpr pixel_argb argb_opaque_white = 0xFFFFFFFFu;

constexpr pixel_argb make_argb(unsigned a, unsigned r, unsigned g, unsigned b) {
    return (pixel_argb(a & 0xFF) << 24) | (pixel_argb(r & 0xFF) << 16) | (pixel_argb(g & 0xFF) << 8) |
           pixel_argb(b & 0xFF);
}
constexpr unsigned argb_alpha(pixel_argb p) { return (p >> 24) & 0xFF; }
constexpr unsigned argb_red(pixel_argb p) { return (p >> 16) & 0xFF; }
constexpr unsigned argb_green(pixel_argb p) { return (p >> 8) & 0xFF; }
constexpr unsigned argb_blue(pixel_argb p) { return p & 0xFF; }

// A grey pixel: the 8-bit grey value.
struct pixel_w {
    unsigned char grey = 0;

    pixel_w() = default;
    constexpr explicit pixel_w(unsigned char value) : grey(value) {}
};

struct point_2d {
    std::int32_t x = 0;
    std::int32_t y = 0;

    friend bool operator==(const point_2d& a, const point_2d& b) { return a.x == b.x && a.y == b.y; }
    friend bool operator!=(const point_2d& a, const point_2d& b) { return !(a == b); }
};

// The position handed to pixel-range workers. Pixels form one row-major run without
// gaps, so a worker derives x and y from its distance to `first`.
template <typename Impl>
struct unified_pixel_iterator {
    unsigned char* current = nullptr;
    unsigned char* first = nullptr;
    std::int32_t width = 0;

    friend bool operator==(const unified_pixel_iterator& a, const unified_pixel_iterator& b) {
        return a.current == b.current;
    }
    friend bool operator!=(const unified_pixel_iterator& a, const unified_pixel_iterator& b) {
        return !(a == b);
    }
};

}  // namespace qv
