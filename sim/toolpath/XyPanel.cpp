/*
 * Draws the top panel and returns the frame it used. The bounds are gathered from every planner
 * sample, from the board's start point and from every board entry. A frame at one scale on both
 * axes is fitted to those bounds with padding, and the axes are drawn. Both paths are then drawn
 * through PathPen inside a clip to the data area. The last planner point gets a ring and the last
 * board entry a disc. A caller can keep the returned frame to map more data onto the same pixels.
 */
#include "XyPanel.h"

#include <algorithm>
#include <cmath>

#include "Palette.h"

namespace toolpath {

namespace {

// Starts inverted (min at +infinity, max at -infinity) so the first Add sets all four edges. A
// Bounds that never saw a point keeps xMin infinite, which DrawXyPanel tests for.
struct Bounds {
    double xMin = INFINITY, xMax = -INFINITY, yMin = INFINITY, yMax = -INFINITY;
    void Add(double x, double y) {
        xMin = std::min(xMin, x);
        xMax = std::max(xMax, x);
        yMin = std::min(yMin, y);
        yMax = std::max(yMax, y);
    }
};

// The board's path starts where its first entry started from.
double BoardStart(const BoardEntry& first, int motor) {
    // position is where the entry ended and delta how far it moved, so their difference is where
    // it began. For example, position 300 with delta 100 starts at 200.
    return double(first.position[motor] - first.delta[motor]);
}

PlotFrame FitEqualScale(const Rect& area, const Bounds& bounds) {
    const double xSpan = bounds.xMax - bounds.xMin, ySpan = bounds.yMax - bounds.yMin;
    // Five percent of the larger span, but never less than 5. The floor keeps the divisors below
    // non-zero when all points coincide and both spans are 0.
    const double pad = std::max(0.05 * std::max(xSpan, ySpan), 5.0);
    // Pixels per step, taken as the smaller of the two axes' fits so both spans fit at the same
    // scale. For an area 801 by 401 with spans 1000 and 200, pad is 50. The fits are 800/1100 ≈
    // 0.727 and 400/300 ≈ 1.33, so 0.727 is used.
    const double perStep =
        std::min((area.width - 1) / (xSpan + 2 * pad), (area.height - 1) / (ySpan + 2 * pad));
    // Half the area in data units at that scale, so the axis that fitted loosely gets extra room
    // split evenly around its midpoint. In the example above, yHalf = 400 / 0.727 / 2 ≈ 275
    // against a padded half-span of 150.
    const double xHalf = (area.width - 1) / perStep / 2, yHalf = (area.height - 1) / perStep / 2;
    const double xMid = (bounds.xMin + bounds.xMax) / 2, yMid = (bounds.yMin + bounds.yMax) / 2;
    return PlotFrame{area, xMid - xHalf, xMid + xHalf, yMid - yHalf, yMid + yHalf};
}

// A polyline that skips points landing on the pixel already drawn, so a
// long slow stretch costs no more than its length on screen.
class PathPen {
public:
    PathPen(Canvas& canvas, const PlotFrame& frame, Rgb colour, int width)
        : canvas_(canvas), frame_(frame), colour_(colour), width_(width) {}

    void To(double x, double y) {
        const double px = frame_.PixelX(x), py = frame_.PixelY(y);
        // The rounded pixel only decides whether a point is new. The line itself runs from the
        // last rounded pixel to the unrounded target.
        const long ix = std::lround(px), iy = std::lround(py);
        if (started_ && ix == lastX_ && iy == lastY_)
            return;
        // The first point draws a line from itself to itself, so a path of one point still leaves
        // a mark.
        canvas_.Line(started_ ? lastX_ : px, started_ ? lastY_ : py, px, py, colour_, width_);
        started_ = true;
        lastX_ = ix;
        lastY_ = iy;
    }

private:
    Canvas& canvas_;
    // Held by reference, so the frame must outlive the pen. In DrawXyPanel both are locals of the
    // same call.
    const PlotFrame& frame_;
    Rgb colour_;
    int width_;
    bool started_ = false;
    // Rounded pixel of the last point drawn; meaningful only once started_ is true.
    long lastX_ = 0, lastY_ = 0;
};

} // namespace

PlotFrame DrawXyPanel(Canvas& canvas, const Rect& area, const PlannerRecording& planner,
                      const BoardRecord& board, MotorPair motors, double stepsPerUnit) {
    Bounds bounds;
    for (const PlannerSample& s : planner.samples)
        bounds.Add(s.position[motors.x], s.position[motors.y]);
    // The board's start point is included so the first entry's motion from it is inside the frame.
    if (!board.entries.empty())
        bounds.Add(BoardStart(board.entries.front(), motors.x),
                   BoardStart(board.entries.front(), motors.y));
    for (const BoardEntry& e : board.entries)
        bounds.Add(double(e.position[motors.x]), double(e.position[motors.y]));
    // With no samples and no entries, the origin alone makes the bounds finite. Its zero spans are
    // then padded to 5 on each side.
    if (!std::isfinite(bounds.xMin))
        bounds.Add(0, 0);

    const PlotFrame frame = FitEqualScale(area, bounds);
    // A stepsPerUnit of zero or less is replaced by 1, so the axes are labelled in steps.
    const double unit = stepsPerUnit > 0 ? stepsPerUnit : 1;
    DrawAxes(canvas, frame, unit, unit);

    // Paths are clipped to the data area so points in the padding or beyond cannot paint over the
    // tick labels.
    canvas.SetClip(area);
    PathPen plannerPen(canvas, frame, kPlanner, kPlannerPen);
    for (const PlannerSample& s : planner.samples)
        plannerPen.To(s.position[motors.x], s.position[motors.y]);
    PathPen boardPen(canvas, frame, kBoard, kBoardPen);
    // The board path begins at its start point, so the first entry's motion is drawn as a segment.
    if (!board.entries.empty())
        boardPen.To(BoardStart(board.entries.front(), motors.x),
                    BoardStart(board.entries.front(), motors.y));
    for (const BoardEntry& e : board.entries)
        boardPen.To(double(e.position[motors.x]), double(e.position[motors.y]));

    // The ring is wider than the disc, so both show when the ends meet.
    if (!planner.samples.empty()) {
        const PlannerSample& end = planner.samples.back();
        // A ring of radius 9 around the planner's last point; the board's disc below has radius
        // 4.5 and fits inside it.
        canvas.Ring(frame.PixelX(end.position[motors.x]), frame.PixelY(end.position[motors.y]), 9,
                    2.5, kPlannerEnd);
    }
    if (!board.entries.empty()) {
        const BoardEntry& end = board.entries.back();
        canvas.Disc(frame.PixelX(double(end.position[motors.x])),
                    frame.PixelY(double(end.position[motors.y])), 4.5, kBoardEnd);
    }
    canvas.ClearClip();
    return frame;
}

} // namespace toolpath
