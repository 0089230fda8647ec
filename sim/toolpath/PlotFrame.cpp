/*
 * Draws a plot frame's grid, border, tick marks and tick labels onto a canvas. DrawAxes picks tick
 * values in display units (data divided by xUnit or yUnit), multiplies each back into data values
 * and maps it to pixels through the frame's PixelX and PixelY. Grid lines are clipped to the data
 * area. The border, ticks and labels sit just outside that area, so they are drawn after the clip
 * is cleared.
 */
#include "PlotFrame.h"

#include "AxisTicks.h"
#include "BitmapFont.h"
#include "Palette.h"

namespace toolpath {

namespace {

constexpr int kLabelScale = 1;
constexpr int kLabelGap = 6;

} // namespace

void DrawAxes(Canvas& canvas, const PlotFrame& frame, double xUnit, double yUnit) {
    const Rect& a = frame.area;
    // Asks for about one x tick per 90 pixels and one y tick per 50; for example, a 770-pixel-wide
    // area asks for 770 / 90 = 8.
    const AxisTicks xTicks = NiceTicks(frame.xLow / xUnit, frame.xHigh / xUnit, a.width / 90);
    const AxisTicks yTicks = NiceTicks(frame.yLow / yUnit, frame.yHigh / yUnit, a.height / 50);
    canvas.SetClip(a);
    for (const double v : xTicks.values) {
        const double x = frame.PixelX(v * xUnit);
        canvas.Line(x, a.top, x, a.Bottom() - 1, kGrid, 1);
    }
    for (const double v : yTicks.values) {
        const double y = frame.PixelY(v * yUnit);
        canvas.Line(a.left, y, a.Right() - 1, y, kGrid, 1);
    }
    canvas.ClearClip();
    // The border runs one pixel outside the area on every side, where the clipped grid lines never
    // reach.
    canvas.Line(a.left - 1, a.top - 1, a.Right(), a.top - 1, kFrame, 1);
    canvas.Line(a.left - 1, a.Bottom(), a.Right(), a.Bottom(), kFrame, 1);
    canvas.Line(a.left - 1, a.top - 1, a.left - 1, a.Bottom(), kFrame, 1);
    canvas.Line(a.Right(), a.top - 1, a.Right(), a.Bottom(), kFrame, 1);
    for (const double v : xTicks.values) {
        const std::string label = TickLabel(v, xTicks.step);
        const int x = static_cast<int>(frame.PixelX(v * xUnit));
        canvas.Line(x, a.Bottom(), x, a.Bottom() + 3, kFrame, 1);
        // Each label is centred under its tick, kLabelGap pixels below the frame.
        canvas.Text(x - TextWidth(label, kLabelScale) / 2, a.Bottom() + kLabelGap, label, kText,
                    kLabelScale);
    }
    for (const double v : yTicks.values) {
        const std::string label = TickLabel(v, yTicks.step);
        const int y = static_cast<int>(frame.PixelY(v * yUnit));
        canvas.Line(a.left - 4, y, a.left - 1, y, kFrame, 1);
        // The label is right-aligned kLabelGap pixels left of the frame and raised by half the cap
        // height so it centres on the tick.
        canvas.Text(a.left - kLabelGap - TextWidth(label, kLabelScale), y - kCapHeight / 2, label,
                    kText, kLabelScale);
    }
}

} // namespace toolpath
