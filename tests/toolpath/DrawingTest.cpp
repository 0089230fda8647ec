// The drawing parts under the picture: the font's glyphs, the canvas's pens
// and clipping, the axis ticks and the number text.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "AxisTicks.h"
#include "BitmapFont.h"
#include "Canvas.h"
#include "NumberText.h"

using namespace toolpath;

namespace {

constexpr Rgb kWhite = 0xFFFFFF;
constexpr Rgb kInk = 0x102030;

// Counts pixels in r that differ from kWhite, rows top to Bottom()-1 and columns left to
// Right()-1; each canvas here starts white, so this is ink of any colour.
int CountInk(const Canvas& canvas, const Rect& r) {
    int n = 0;
    for (int y = r.top; y < r.Bottom(); ++y)
        for (int x = r.left; x < r.Right(); ++x)
            n += canvas.Pixel(x, y) != kWhite;
    return n;
}

} // namespace

TEST(BitmapFont, EveryPrintableCharacterHasItsOwnGlyph) {
    // A glyph copied twice in the table, or left blank, would make two
    // characters look alike or vanish.
    std::map<Glyph, char> seen;
    for (char c = ' '; c <= '~'; ++c) {
        const Glyph& glyph = GlyphFor(c);
        int ink = 0;
        for (const uint8_t row : glyph) {
            // Only the low five bits of a row may be set; a bit above 0x1F would be a sixth
            // column.
            EXPECT_EQ(row & ~0x1Fu, 0u) << "'" << c << "' is wider than 5 columns";
            ink += row != 0;
        }
        // A glyph with no inked row must be the space and nothing else.
        EXPECT_EQ(ink == 0, c == ' ') << "'" << c << "'";
        // emplace fails for a glyph already in the map, and at then points to the earlier
        // character holding it.
        const auto [at, fresh] = seen.emplace(glyph, c);
        EXPECT_TRUE(fresh) << "'" << c << "' looks like '" << at->second << "'";
    }
    // A control byte and a byte above 0x7F both fall back to the question mark's glyph.
    EXPECT_EQ(GlyphFor('\x01'), GlyphFor('?'));
    EXPECT_EQ(GlyphFor('\xe9'), GlyphFor('?'));
}

TEST(BitmapFont, OnlyDescendersReachBelowTheBaseline) {
    for (char c = ' '; c <= '~'; ++c) {
        const Glyph& glyph = GlyphFor(c);
        // Rows kCapHeight and kCapHeight + 1 lie below the baseline; ink in either must mean one
        // of the five descender letters.
        const bool below = glyph[kCapHeight] != 0 || glyph[kCapHeight + 1] != 0;
        const bool descender = c == 'g' || c == 'j' || c == 'p' || c == 'q' || c == 'y';
        EXPECT_EQ(below, descender) << "'" << c << "'";
    }
}

TEST(Canvas, OddPensStayCentredAndClipHolds) {
    Canvas canvas(40, 30, kWhite);
    canvas.Line(5, 10, 30, 10, kInk, 3);
    // A 3-pixel pen on y = 10 covers rows 9 to 11, one row each side, and leaves rows 8 and 12
    // white.
    for (int y = 7; y <= 13; ++y)
        EXPECT_EQ(canvas.Pixel(17, y), y >= 9 && y <= 11 ? kInk : kWhite) << y;
    EXPECT_EQ(canvas.Pixel(31, 10), kInk); // the pen's half past the end
    EXPECT_EQ(canvas.Pixel(32, 10), kWhite);

    // Nothing leaves the clip rectangle, whatever the coordinates.
    Canvas clipped(40, 30, kWhite);
    const Rect clip{10, 10, 10, 10};
    clipped.SetClip(clip);
    // Huge, NaN and infinite coordinates, a disc far larger than the clip and text from the origin
    // must all ink only inside clip, checked by the whole canvas's ink equalling the clip's.
    clipped.Line(-1e300, 15, 1e300, 15, kInk, 5);
    clipped.Line(NAN, 0, 15, INFINITY, kInk, 1);
    clipped.Disc(10, 10, 100, kInk);
    clipped.Text(0, 0, "clipped text", kInk, 8);
    clipped.ClearClip();
    EXPECT_EQ(CountInk(clipped, Rect{0, 0, 40, 30}), CountInk(clipped, clip));
    // The line at y = 15 crosses the clip, so it must be trimmed to it rather than dropped.
    EXPECT_EQ(clipped.Pixel(14, 15), kInk);
}

TEST(Canvas, TextKeepsToItsCells) {
    Canvas canvas(100, 40, kWhite);
    canvas.Text(10, 5, "Hg", kInk, 2);
    const int width = TextWidth("Hg", 2);
    // Each character cell is 6 pixels at scale 1, so two characters at scale 2 give 2 × 12 = 24.
    EXPECT_EQ(width, 24);
    const int inside = CountInk(canvas, Rect{10, 5, width, kGlyphHeight * 2});
    EXPECT_GT(inside, 20);
    // All ink lies within the cells' box, so even the descender of g stays inside kGlyphHeight × 2
    // rows.
    EXPECT_EQ(CountInk(canvas, Rect{0, 0, 100, 40}), inside);
}

TEST(AxisTicks, RoundStepsOverTheRange) {
    // Each case gives a range, the wanted tick count, and the expected step and first and last
    // tick; e.g. -450 to 1450 with 8 wanted gives step 200 from -400 to 1400, the step's multiples
    // inside the range.
    const struct {
        double low, high;
        int wanted;
        double step;
        double first, last;
    } cases[] = {
        {0, 1000, 5, 200, 0, 1000},           {-450, 1450, 8, 200, -400, 1400},
        {-0.013, 0.413, 20, 0.02, -0.0, 0.4}, {3, 4, 2, 0.5, 3, 4},
        {-7e6, 7e6, 10, 1e6, -7e6, 7e6},      {-7e6, 7e6, 5, 2e6, -6e6, 6e6},
    };
    for (const auto& c : cases) {
        const AxisTicks ticks = NiceTicks(c.low, c.high, c.wanted);
        ASSERT_FALSE(ticks.values.empty()) << c.low;
        EXPECT_DOUBLE_EQ(ticks.step, c.step) << c.low;
        // Ticks are compared within a millionth of the step, which absorbs rounding such as the
        // third case's first tick near -0.0.
        EXPECT_NEAR(ticks.values.front(), c.first, c.step * 1e-6) << c.low;
        EXPECT_NEAR(ticks.values.back(), c.last, c.step * 1e-6) << c.low;
    }
    // An empty or NaN range gives no ticks, and a huge wanted count stays at 101 ticks or fewer.
    EXPECT_TRUE(NiceTicks(5, 5, 4).values.empty());
    EXPECT_TRUE(NiceTicks(0, NAN, 4).values.empty());
    EXPECT_LE(NiceTicks(0, 1e9, 100000).values.size(), 101u);
}

TEST(AxisTicks, LabelsAndNumbersHaveNoNoise) {
    // TickLabel must round away the noise in 0.1 + 0.2 and print -0.0 as 0; NumberText rounds to
    // the given decimals, drops trailing zeros, prints a negative that rounds to zero as 0 and NaN
    // as ?.
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {TickLabel(0.1 + 0.2, 0.1), "0.3"},
        {TickLabel(-0.0, 0.02), "0"},
        {TickLabel(0.06, 0.02), "0.06"},
        {TickLabel(1400, 200), "1400"},
        {NumberText(12.3456, 3), "12.346"},
        {NumberText(-0.0004, 3), "0"},
        {NumberText(2.5, 1), "2.5"},
        {NumberText(100498.76, 1), "100498.8"},
        {NumberText(1e12, 3), "1000000000000"},
        {NumberText(NAN, 3), "?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, c.expected);
}
