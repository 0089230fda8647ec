// The figures a user checks first: how much each stream holds, where each
// ended per motor and by how much the board missed the planner's end.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "MotorPair.h"
#include "Recordings.h"
#include "SpeedSeries.h"

namespace toolpath {

struct PathSummary {
    size_t samples = 0;
    size_t entries = 0;
    int plannerMotors = 0;
    int comparedMotors = 0; // the planner's first ones, up to the board's four
    std::array<double, kBoardMotors> plannerFinal{};
    std::array<int64_t, kBoardMotors> boardFinal{}; // meaningful when entries > 0
    std::array<uint64_t, kBoardEventKinds> eventCounts{};
    MotorPair motors;
    SpeedSeries plannerSpeed;
    SpeedSeries boardSpeed;
};

PathSummary Summarize(const PlannerRecording& planner, const BoardRecord& board, MotorPair motors);

// Board minus planner, in steps.
double FinalDifference(const PathSummary& summary, int motor);

// The text the image shows and the program prints: the head lines (counts,
// events, peak speeds), then one line per compared motor.
struct SummaryText {
    std::vector<std::string> head;
    std::vector<std::string> motors;
};
SummaryText SummaryLines(const PathSummary& summary, const SpeedUnit& unit);
// How the two time axes were aligned.
std::string AlignmentCaption(const PathSummary& summary);

} // namespace toolpath
