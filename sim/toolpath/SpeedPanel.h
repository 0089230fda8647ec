// The bottom panel: path speed over time, the planner's and the board's, each
// on its own aligned time axis (see SpeedSeries.h).
#pragma once

#include "Canvas.h"
#include "PathSummary.h"
#include "PlotFrame.h"
#include "SpeedSeries.h"

namespace toolpath {

// area is the data area; x in seconds, y in steps/s (shown in unit).
PlotFrame DrawSpeedPanel(Canvas& canvas, const Rect& area, const PathSummary& summary,
                         const SpeedUnit& unit);

} // namespace toolpath
