// The board's entries on the planner's clock. The board runs the planner's
// samples one a millisecond, but a move starts there only once its samples
// have crossed the link, so the pause before each move differs between the
// two streams, and one offset for the whole run drifts apart from the second
// move on. Each move is placed where the planner started it instead: the
// board's first entry of a move id that moves a motor lies at the planner's
// first sample of that id that does; the entries after it keep their own
// milliseconds apart.
#pragma once

#include <vector>

#include "Recordings.h"

namespace toolpath {

struct BoardClock {
    std::vector<double> seconds; // one per board entry, in the planner file's seconds
    bool matched = false;        // a move of the board's is in the planner's recording
};

// Entries before the first move both streams know take that move's offset;
// a move the planner's recording lacks keeps the offset of the one before.
// A move that would start before the entry ahead of it (the board ran on
// past the planner's samples) keeps its own distance from that entry.
// Without any move in common, seconds are the board's own and matched is false.
BoardClock BoardClockOnPlanner(const PlannerRecording& planner, const BoardRecord& board);

} // namespace toolpath
