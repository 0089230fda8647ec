// A panel's data area: the pixels it covers and the data values at its edges.
#pragma once

#include "Canvas.h"

namespace toolpath {

struct PlotFrame {
    Rect area;
    double xLow = 0, xHigh = 1; // at the left and right pixel columns
    double yLow = 0, yHigh = 1; // at the bottom and top pixel rows

    double PixelX(double x) const {
        return area.left + (x - xLow) / (xHigh - xLow) * (area.width - 1);
    }
    double PixelY(double y) const {
        return area.top + (yHigh - y) / (yHigh - yLow) * (area.height - 1);
    }
};

// The grid, the frame and tick labels on both axes; values are shown divided
// by xUnit and yUnit (steps per unit, or 1).
void DrawAxes(Canvas& canvas, const PlotFrame& frame, double xUnit, double yUnit);

} // namespace toolpath
