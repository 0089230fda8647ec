// A 5x7 bitmap font (with descenders) of our own for the plot's labels: printable ASCII, one
// column of space between characters. Other bytes are drawn as '?'.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace toolpath {

constexpr int kGlyphWidth = 5;
// Seven rows above the baseline, two below for g, j, p, q and y.
constexpr int kGlyphHeight = 9;
constexpr int kCapHeight = 7;
constexpr int kGlyphAdvance = kGlyphWidth + 1;

// Row r (0 at the top) of a glyph; bit 4 is the leftmost column.
using Glyph = std::array<uint8_t, kGlyphHeight>;

const Glyph& GlyphFor(char c);

// The width in pixels of text drawn at scale (each font pixel a scale x scale block).
inline int TextWidth(std::string_view text, int scale) {
    return static_cast<int>(text.size()) * kGlyphAdvance * scale;
}

} // namespace toolpath
