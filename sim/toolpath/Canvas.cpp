/*
 * Draws into an RgbImage held by the canvas, three bytes per pixel in row order. Every drawing
 * call ends in Plot, which drops pixels outside the clip rectangle or the image, so shapes may lie
 * partly or wholly off the image. Lines stamp a square pen along a Bresenham walk, rings test each
 * pixel of their bounding box against two radii, and text stamps each font pixel as a scaled
 * square.
 */
#include "Canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "BitmapFont.h"

namespace toolpath {

namespace {

// Far enough outside any image that a line through it is still drawn right,
// near enough that the pixel walk stays short and the casts defined.
constexpr double kFarOutside = 100000.0;

// Non-finite coordinates map to 0. Others are clamped to ±kFarOutside before rounding, so the int
// cast cannot overflow.
int ToPixel(double v) {
    if (!std::isfinite(v))
        return 0;
    return static_cast<int>(std::lround(std::clamp(v, -kFarOutside, kFarOutside)));
}

} // namespace

Canvas::Canvas(int width, int height, Rgb background) {
    image_.width = static_cast<uint32_t>(std::max(width, 0));
    image_.height = static_cast<uint32_t>(std::max(height, 0));
    image_.pixels.resize(size_t(image_.width) * image_.height * 3);
    // The clip starts as the whole image, so the background fill covers every pixel.
    clip_ = Rect{0, 0, Width(), Height()};
    FillRect(clip_, background);
}

void Canvas::Plot(int x, int y, Rgb colour) {
    if (x < clip_.left || x >= clip_.Right() || y < clip_.top || y >= clip_.Bottom())
        return;
    // This second test covers a clip rectangle that was set larger than the image.
    if (x < 0 || x >= Width() || y < 0 || y >= Height())
        return;
    uint8_t* p = &image_.pixels[(size_t(y) * image_.width + size_t(x)) * 3];
    p[0] = static_cast<uint8_t>(colour >> 16);
    p[1] = static_cast<uint8_t>(colour >> 8);
    p[2] = static_cast<uint8_t>(colour);
}

Rgb Canvas::Pixel(int x, int y) const {
    if (x < 0 || x >= Width() || y < 0 || y >= Height())
        return 0;
    const uint8_t* p = &image_.pixels[(size_t(y) * image_.width + size_t(x)) * 3];
    return Rgb(p[0]) << 16 | Rgb(p[1]) << 8 | Rgb(p[2]);
}

void Canvas::FillRect(const Rect& rect, Rgb colour) {
    // Intersecting first keeps the loops to the visible area, so a huge rectangle costs no more
    // than the image does.
    const int left = std::max({rect.left, clip_.left, 0});
    const int top = std::max({rect.top, clip_.top, 0});
    const int right = std::min({rect.Right(), clip_.Right(), Width()});
    const int bottom = std::min({rect.Bottom(), clip_.Bottom(), Height()});
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            Plot(x, y, colour);
}

void Canvas::Line(double x0, double y0, double x1, double y1, Rgb colour, int width) {
    // Bresenham's walk, the pen stamped at every step.
    int x = ToPixel(x0), y = ToPixel(y0);
    const int xEnd = ToPixel(x1), yEnd = ToPixel(y1);
    // dy is kept negative so that err = dx + dy. Each step moves x when 2err >= dy and y when 2err
    // <= dx; on a diagonal both move.
    const int dx = std::abs(xEnd - x), dy = -std::abs(yEnd - y);
    const int sx = x < xEnd ? 1 : -1, sy = y < yEnd ? 1 : -1;
    // Width 3 gives half 1, so the pen covers x-1..x+1. Width 4 gives half 2 and covers x-2..x+1,
    // one pixel off centre.
    const int half = std::max(width, 1) / 2;
    const int pen = std::max(width, 1);
    int err = dx + dy;
    while (true) {
        FillRect(Rect{x - half, y - half, pen, pen}, colour);
        if (x == xEnd && y == yEnd)
            break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

void Canvas::Ring(double cx, double cy, double radius, double thickness, Rgb colour) {
    // The box is widened by a pixel on each side so rounding never cuts off the ring's edge.
    const int x0 = ToPixel(cx - radius - 1), x1 = ToPixel(cx + radius + 1);
    const int y0 = ToPixel(cy - radius - 1), y1 = ToPixel(cy + radius + 1);
    // A thickness at or above the radius gives inner 0, which is a filled disc; Disc relies on
    // this.
    const double inner = std::max(radius - thickness, 0.0);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const double d = std::hypot(x - cx, y - cy);
            if (d <= radius && d >= inner)
                Plot(x, y, colour);
        }
    }
}

void Canvas::Disc(double cx, double cy, double radius, Rgb colour) {
    Ring(cx, cy, radius, radius, colour);
}

void Canvas::Text(int x, int y, std::string_view text, Rgb colour, int scale) {
    scale = std::clamp(scale, 1, 8);
    for (const char c : text) {
        const Glyph& glyph = GlyphFor(c);
        for (int r = 0; r < kGlyphHeight; ++r) {
            for (int col = 0; col < kGlyphWidth; ++col) {
                if (glyph[r] & (1u << (kGlyphWidth - 1 - col)))
                    FillRect(Rect{x + col * scale, y + r * scale, scale, scale}, colour);
            }
        }
        x += kGlyphAdvance * scale;
        // Stops once the next character would start past the right edge. A character starting left
        // of 0 still draws its visible part.
        if (x >= Width())
            break;
    }
}

} // namespace toolpath
