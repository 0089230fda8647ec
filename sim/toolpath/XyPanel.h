// The top panel: the path of the X motor against the Y motor, the planner's
// and the board's, at one scale on both axes, with both end points marked.
#pragma once

#include "Canvas.h"
#include "MotorPair.h"
#include "PlotFrame.h"
#include "Recordings.h"

namespace toolpath {

// area is the data area; tick labels go outside it. Values on the axes are
// steps, or units when stepsPerUnit > 0.
PlotFrame DrawXyPanel(Canvas& canvas, const Rect& area, const PlannerRecording& planner,
                      const BoardRecord& board, MotorPair motors, double stepsPerUnit);

} // namespace toolpath
