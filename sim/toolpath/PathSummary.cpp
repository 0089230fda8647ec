/*
 * Gathers sample and entry counts, final positions, event counts and both speed series from the
 * two recordings. It then renders them as text lines and as a caption on how the time axes were
 * aligned. Summarize builds the PathSummary, and SummaryLines and AlignmentCaption only read it.
 */
#include "PathSummary.h"

#include <algorithm>

#include "NumberText.h"

namespace toolpath {

PathSummary Summarize(const PlannerRecording& planner, const BoardRecord& board, MotorPair motors) {
    PathSummary summary;
    summary.samples = planner.samples.size();
    summary.entries = board.entries.size();
    summary.plannerMotors = planner.motorCount;
    // Only motors up to kBoardMotors are compared, and a negative motor count compares none.
    summary.comparedMotors = std::clamp(planner.motorCount, 0, kBoardMotors);
    // Finals stay zero for an empty stream; SummaryLines then prints "none" for the board instead
    // of its zeros.
    if (!planner.samples.empty())
        summary.plannerFinal = planner.samples.back().position;
    if (!board.entries.empty())
        summary.boardFinal = board.entries.back().position;
    summary.eventCounts = board.eventCounts;
    summary.motors = motors;
    summary.plannerSpeed = PlannerSpeeds(planner, motors);
    // The board's speeds are put on the planner's clock through the move-by-move alignment of its
    // entries, and the planner's own series is passed along with them.
    summary.boardSpeed = BoardSpeedsOnPlanner(board, motors, BoardClockOnPlanner(planner, board),
                                              summary.plannerSpeed);
    return summary;
}

double FinalDifference(const PathSummary& summary, int motor) {
    // The int64 board steps become double before subtracting, so fractional planner steps are
    // kept; board 1200 and planner 1199.5 give 0.5.
    return double(summary.boardFinal[motor]) - summary.plannerFinal[motor];
}

SummaryText SummaryLines(const PathSummary& summary, const SpeedUnit& unit) {
    const auto& events = summary.eventCounts;
    SummaryText text;
    // The four event counts print in a fixed order: stop, underrun, sync, flush.
    text.head.push_back("planner " + std::to_string(summary.samples) + " samples, board " +
                        std::to_string(summary.entries) +
                        " entries; board events: " + std::to_string(events[0]) + " stop, " +
                        std::to_string(events[1]) + " underrun, " + std::to_string(events[2]) +
                        " sync, " + std::to_string(events[3]) + " flush");
    text.head.push_back(
        "peak path speed: planner " + NumberText(PeakSpeed(summary.plannerSpeed) * unit.factor, 1) +
        ", board " + NumberText(PeakSpeed(summary.boardSpeed) * unit.factor, 1) + " " + unit.name);
    text.head.push_back("final positions in steps, diff = board - planner:");
    for (int m = 0; m < summary.comparedMotors; ++m) {
        std::string line =
            "m" + std::to_string(m) + " planner " + NumberText(summary.plannerFinal[m], 3);
        // With no board entries, the board side reads "none" rather than a zero that would look
        // like a real end position.
        if (summary.entries == 0)
            line += " board none";
        else
            line += " board " + std::to_string(summary.boardFinal[m]) + " diff " +
                    NumberText(FinalDifference(summary, m), 3);
        text.motors.push_back(line);
    }
    return text;
}

std::string AlignmentCaption(const PathSummary& summary) {
    const auto at = [](const SpeedSeries& series, const std::string& stream) {
        // The origin is that stream's first motion, in seconds into its own file; a series that
        // never moves has no origin to show.
        return series.moved ? stream + " " + NumberText(series.origin, 3) + " s"
                            : stream + " never moves";
    };
    std::string caption =
        "t = 0: each stream's first motion of m" + std::to_string(summary.motors.x) + "/m" +
        std::to_string(summary.motors.y) + " (" + at(summary.plannerSpeed, "planner") + ", " +
        at(summary.boardSpeed, "board") + " into its file)";
    // This is added only when the board's series was placed on the planner's clock.
    if (summary.boardSpeed.onPlanner)
        caption += "; each board move starts with the planner's";
    return caption;
}

} // namespace toolpath
