// Drawing into an image in place: one-pixel lines, anti-aliased lines with round ends, paths of
// them, and even-odd filled polygons; everything clipped to the image.
#include <qv/image/image_unified.h>
#include <qv/image/pixel_view.h>

#include <stk/assert.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace qv {

namespace {

struct segment {
    int x0, y0, x1, y1;
};

// The colour's bytes in memory order, as many as the image's pixels have.
struct colour_bytes {
    unsigned char bytes[4];
    int count;
};

template <typename Pixel>
colour_bytes bytes_of(const Pixel& colour) {
    colour_bytes result{{0, 0, 0, 0}, int(sizeof(Pixel))};
    std::memcpy(result.bytes, &colour, sizeof(Pixel));
    return result;
}

// The FreeImage members draw 32-bit bitmaps only. An image without pixels (one that did not
// load) has nothing to draw into: every line and polygon lies outside it.
template <typename Impl>
void require_drawable(const image_unified<Impl>&) {}
void require_drawable(const image_unified<image_freeimage>& image) {
    if (!image.get_bitmap())
        return;
    const int bpp_ = image.bytes_per_pixel();
    STK_ASSERT(bpp_ == 4);
}

// ---- clipping (Cohen–Sutherland)

int outcode(int x, int y, int w, int h) {
    return (x < 0 ? 1 : (x > w - 1 ? 2 : 0)) + (y < 0 ? 4 : (y > h - 1 ? 8 : 0));
}

// start + a × b / c in single precision, in that order, truncated towards zero.
int border_point(int start, int a, int b, int c) {
    return static_cast<int>(float(a) * float(b) / float(c) + float(start));
}

// Clips the segment to the image; false when nothing of it is inside.
bool clip(segment& s, int w, int h) {
    int c0 = outcode(s.x0, s.y0, w, h);
    int c1 = outcode(s.x1, s.y1, w, h);
    // Each round puts one end on a border; truncation can't keep that going for long.
    for (int round = 0; round < 8; ++round) {
        if ((c0 | c1) == 0)
            return true;
        if (c0 & c1)
            return false;
        const bool first = c0 != 0;
        const int code = first ? c0 : c1;
        int x, y;
        if (code & 8) {
            y = h - 1;
            x = border_point(s.x0, h - 1 - s.y0, s.x1 - s.x0, s.y1 - s.y0);
        } else if (code & 4) {
            y = 0;
            x = border_point(s.x0, 0 - s.y0, s.x1 - s.x0, s.y1 - s.y0);
        } else if (code & 2) {
            x = w - 1;
            y = border_point(s.y0, s.y1 - s.y0, w - 1 - s.x0, s.x1 - s.x0);
        } else {
            x = 0;
            y = border_point(s.y0, s.y1 - s.y0, 0 - s.x0, s.x1 - s.x0);
        }
        if (first) {
            s.x0 = x, s.y0 = y;
            c0 = outcode(x, y, w, h);
        } else {
            s.x1 = x, s.y1 = y;
            c1 = outcode(x, y, w, h);
        }
    }
    return false;
}

void set_pixel(const pixel_view& view, int x, int y, const colour_bytes& colour) {
    std::memcpy(view.at(x, y), colour.bytes, std::size_t(colour.count));
}

// Bresenham with the integer error term; the ends are included.
void plain_line(const pixel_view& view, segment s, const colour_bytes& colour) {
    const int dx = std::abs(s.x1 - s.x0), dy = -std::abs(s.y1 - s.y0);
    const int sx = s.x0 < s.x1 ? 1 : -1, sy = s.y0 < s.y1 ? 1 : -1;
    int err = dx + dy;
    int x = s.x0, y = s.y0;
    for (;;) {
        set_pixel(view, x, y, colour);
        if (x == s.x1 && y == s.y1)
            return;
        const int e = 2 * err;
        if (e >= dy) {
            err += dy;
            x += sx;
        }
        if (e <= dx) {
            err += dx;
            y += sy;
        }
    }
}

// ---- even-odd spans

struct corner {
    int x, y;
};

// Calls span(y, start, end) for every run [start, end) of row y inside the polygon, clipped to
// 0 … w; `crossings` is reused from row to row.
template <typename Span>
void for_each_span(const std::vector<corner>& points, int w, int h, std::vector<int>& crossings, Span&& span) {
    const std::size_t n = points.size();
    for (int y = 0; y < h; ++y) {
        crossings.clear();
        for (std::size_t j = 0; j < n; ++j) {
            const corner& pj = points[j];
            const corner& pi = points[j == 0 ? n - 1 : j - 1];
            if ((pj.y < y && y <= pi.y) || (pi.y < y && y <= pj.y))
                crossings.push_back(static_cast<int>(pj.x + double(pi.x - pj.x) * (double(y - pj.y) / double(pi.y - pj.y))));
        }
        std::sort(crossings.begin(), crossings.end());
        for (std::size_t k = 0; k + 1 < crossings.size(); k += 2) {
            const int start = crossings[k], end = crossings[k + 1];
            if (start >= w)
                break;
            if (end <= 0)
                continue;
            span(y, std::max(start, 0), std::min(end, w));
        }
    }
}

// ---- anti-aliased line

// Shades the rectangle around the segment, lengthened and widened by w, by the distance of each
// pixel to the segment: the colour up to w × h / 2, the old pixel from w × (1 − h / 2) on.
void smooth_line(const pixel_view& view, segment s, const colour_bytes& colour, float w, float h) {
    if (s.x0 == s.x1 && s.y0 == s.y1) {
        set_pixel(view, s.x0, s.y0, colour);
        return;
    }
    const std::int64_t dx = s.x1 - s.x0, dy = s.y1 - s.y0;
    const std::int64_t length_squared = dx * dx + dy * dy;
    const float length = float(std::sqrt(double(length_squared)));
    const float ux = float(dx) / length * w;
    const float uy = float(dy) / length * w;
    const float x0 = float(s.x0), y0 = float(s.y0), x1 = float(s.x1), y1 = float(s.y1);
    const std::vector<corner> outline = {
        {int(x0 + uy - ux), int(y0 - ux - uy)},
        {int(uy + x1 + ux), int(y1 - ux + uy)},
        {int(x1 - uy + ux), int(y1 + ux + uy)},
        {int(x0 - uy - ux), int(ux + y0 - uy)},
    };
    std::vector<int> crossings;
    crossings.reserve(std::size_t(view.height));
    const float d_squared = float(length_squared);
    for_each_span(outline, view.width, view.height, crossings, [&](int y, int start, int end) {
        std::int64_t projection = (std::int64_t(start) - s.x0) * dx + (std::int64_t(y) - s.y0) * dy;
        for (int x = start; x < end; ++x, projection += dx) {
            const float t = float(projection) / d_squared;
            std::int64_t nx = s.x0, ny = s.y0;
            if (t > 1) {
                nx = s.x1, ny = s.y1;
            } else if (t >= 0) {
                nx = std::int64_t(float(dx) * t + x0);
                ny = std::int64_t(t * float(dy) + y0);
            }
            const std::int64_t ex = x - nx, ey = y - ny;
            const float distance = float(std::sqrt(double(ex * ex + ey * ey)));
            float u = distance / w - h / 2;
            if (u > 0)
                u = u / (1 - h);
            int keep = static_cast<int>(std::max(-1.0f, std::min(u * 1024, 2048.0f)));
            keep = std::clamp(keep, 0, 1024);
            unsigned char* p = view.at(x, y);
            for (int c = 0; c < colour.count; ++c)
                p[c] = static_cast<unsigned char>((p[c] * keep + colour.bytes[c] * (1024 - keep)) / 1024);
        }
    });
}

}  // namespace

template <typename Impl>
void image_unified<Impl>::draw_line(int x0, int y0, int x1, int y1, Pixel colour) {
    require_drawable(*this);
    const pixel_view view = writable_view_of(storage());
    segment s{x0, y0, x1, y1};
    if (!view.empty() && clip(s, view.width, view.height))
        plain_line(view, s, bytes_of(colour));
}

template <typename Impl>
void image_unified<Impl>::draw_line(int x0, int y0, int x1, int y1, Pixel colour, float w, float h) {
    require_drawable(*this);
    const pixel_view view = writable_view_of(storage());
    segment s{x0, y0, x1, y1};
    if (!view.empty() && clip(s, view.width, view.height))
        smooth_line(view, s, bytes_of(colour), w, h);
}

template <typename Impl>
void image_unified<Impl>::draw_path(const std::vector<point_2d>& points, Pixel colour, float w, float h, bool closed) {
    if (points.size() < 2)
        return;
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
        draw_line(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y, colour, w, h);
    if (closed)
        draw_line(points.back().x, points.back().y, points.front().x, points.front().y, colour, w, h);
}

template <typename Impl>
std::int32_t image_unified<Impl>::draw_polygon(const std::vector<point_2d>& points, Pixel colour) {
    require_drawable(*this);
    const pixel_view view = writable_view_of(storage());
    if (points.size() < 2 || view.empty())
        return 0;
    std::vector<corner> corners;
    for (const point_2d& p : points)
        corners.push_back({p.x, p.y});
    const colour_bytes bytes = bytes_of(colour);
    std::vector<int> crossings;
    crossings.reserve(std::size_t(view.height));
    std::int32_t written = 0;
    for_each_span(corners, view.width, view.height, crossings, [&](int y, int start, int end) {
        for (int x = start; x < end; ++x)
            set_pixel(view, x, y, bytes);
        written += end - start;
    });
    return written;
}

#define QV_DRAW_INSTANCES(Impl)                                                                                    \
    template void image_unified<Impl>::draw_line(int, int, int, int, Pixel);                                       \
    template void image_unified<Impl>::draw_line(int, int, int, int, Pixel, float, float);                         \
    template void image_unified<Impl>::draw_path(const std::vector<point_2d>&, Pixel, float, float, bool);          \
    template std::int32_t image_unified<Impl>::draw_polygon(const std::vector<point_2d>&, Pixel);

using grey_storage = image_simple<1, unsigned char>;
using rgb_storage = image_simple<3, unsigned char>;
using bgra_storage = image_simple<4, unsigned char>;
QV_DRAW_INSTANCES(grey_storage)
QV_DRAW_INSTANCES(rgb_storage)
QV_DRAW_INSTANCES(bgra_storage)
QV_DRAW_INSTANCES(image_freeimage)
QV_DRAW_INSTANCES(image_crossbreed)
#undef QV_DRAW_INSTANCES

}  // namespace qv
