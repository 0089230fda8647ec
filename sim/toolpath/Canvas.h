// Drawing on an RGB image: rectangles, straight lines with a square pen,
// rings and discs, and text in the built-in font. Everything is clipped to
// the image and to an optional clip rectangle, so data outside a panel cannot
// spill into its neighbours.
#pragma once

#include <cstdint>
#include <string_view>

#include "PngWriter.h"

namespace toolpath {

using Rgb = uint32_t; // 0xRRGGBB

struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int Right() const { return left + width; }  // one past the last column
    int Bottom() const { return top + height; } // one past the last row
};

class Canvas {
public:
    Canvas(int width, int height, Rgb background);

    int Width() const { return static_cast<int>(image_.width); }
    int Height() const { return static_cast<int>(image_.height); }

    // Drawing stays inside clip (and the image) until ClearClip.
    void SetClip(const Rect& clip) { clip_ = clip; }
    void ClearClip() { clip_ = Rect{0, 0, Width(), Height()}; }

    void Plot(int x, int y, Rgb colour);
    Rgb Pixel(int x, int y) const;
    void FillRect(const Rect& rect, Rgb colour);
    // A pen of width x width pixels (odd widths stay centred on the line).
    void Line(double x0, double y0, double x1, double y1, Rgb colour, int width);
    void Ring(double cx, double cy, double radius, double thickness, Rgb colour);
    void Disc(double cx, double cy, double radius, Rgb colour);
    // (x, y) is the top-left corner of the first character.
    void Text(int x, int y, std::string_view text, Rgb colour, int scale);

    const RgbImage& Image() const { return image_; }
    RgbImage TakeImage() { return std::move(image_); }

private:
    RgbImage image_;
    Rect clip_;
};

} // namespace toolpath
