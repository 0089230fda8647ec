/*
 * Draws the speed panel. The time range covers both series, and the speed range runs from 0 to a
 * tenth above the higher peak. DrawAxes then labels speeds in the chosen unit, and both series are
 * drawn as polylines clipped to the data area. The frame is returned so callers know where the
 * data landed.
 */
#include "SpeedPanel.h"

#include <algorithm>
#include <cmath>

#include "Palette.h"

namespace toolpath {

namespace {

void DrawSeries(Canvas& canvas, const PlotFrame& frame, const SpeedSeries& series, Rgb colour,
                int pen) {
    double lastX = 0, lastY = 0;
    bool started = false;
    for (const SpeedPoint& point : series.points) {
        const double x = frame.PixelX(point.t), y = frame.PixelY(point.speed);
        // The first point has no predecessor, so its segment starts and ends on itself.
        canvas.Line(started ? lastX : x, started ? lastY : y, x, y, colour, pen);
        started = true;
        lastX = x;
        lastY = y;
    }
}

} // namespace

PlotFrame DrawSpeedPanel(Canvas& canvas, const Rect& area, const PathSummary& summary,
                         const SpeedUnit& unit) {
    double tLow = INFINITY, tHigh = -INFINITY;
    for (const SpeedSeries* series : {&summary.plannerSpeed, &summary.boardSpeed}) {
        if (!series->points.empty()) {
            tLow = std::min(tLow, series->points.front().t);
            tHigh = std::max(tHigh, series->points.back().t);
        }
    }
    // No points, or a single instant, give no range. The range then falls back to one second
    // starting at the first time, or at 0 when neither series has points.
    if (!(tHigh > tLow)) {
        tLow = std::isfinite(tLow) ? tLow : 0;
        tHigh = tLow + 1;
    }
    const double peak = std::max(PeakSpeed(summary.plannerSpeed), PeakSpeed(summary.boardSpeed));
    // With no motion the y range is one display unit; for example, factor 0.5 gives a top of 2
    // steps/s, which is shown as 1.
    const double top = peak > 0 ? peak * 1.1 : 1 / unit.factor;
    const double tPad = (tHigh - tLow) * 0.01;
    const PlotFrame frame{area, tLow - tPad, tHigh + tPad, 0, top};
    // Passing the factor's reciprocal as yUnit makes the axis show speed times factor.
    DrawAxes(canvas, frame, 1, 1 / unit.factor);

    canvas.SetClip(area);
    DrawSeries(canvas, frame, summary.plannerSpeed, kPlanner, kSpeedPlannerPen);
    DrawSeries(canvas, frame, summary.boardSpeed, kBoard, kSpeedBoardPen);
    canvas.ClearClip();
    return frame;
}

} // namespace toolpath
