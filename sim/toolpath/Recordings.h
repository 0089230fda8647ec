// What the two records hold once read: the host planner's samples and the
// board's executed 1 ms entries, positions in steps.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace toolpath {

// The board carries four motors; the planner's first four are compared with them.
constexpr int kBoardMotors = 4;
// Far beyond any machine's travel in steps, and small enough that sums and
// differences of positions stay exact in a double.
constexpr double kMaxAbsPosition = 1e12;

struct PlannerSample {
    double time = 0;                             // seconds since the recording started
    std::array<double, kBoardMotors> position{}; // the first min(motorCount, 4) are set
    // The planner stands (execution type -1): a change of position into
    // such a sample is the planner taking pushed positions, not motion.
    bool idle = false;
    int32_t moveId = 0;
};

struct PlannerRecording {
    int motorCount = 0; // motor columns in the file
    std::vector<PlannerSample> samples;
};

struct BoardEntry {
    int64_t ms = 0; // since the record started
    int32_t moveId = 0;
    std::array<int32_t, kBoardMotors> delta{};
    std::array<int64_t, kBoardMotors> position{}; // after the entry
};

enum class BoardEvent { Stop, Underrun, Sync, Flush };
constexpr int kBoardEventKinds = 4;

struct BoardEventMark {
    BoardEvent kind = BoardEvent::Stop;
    size_t entriesBefore = 0; // entries read before the event's line
};

struct BoardRecord {
    std::vector<BoardEntry> entries;
    std::vector<BoardEventMark> events;                   // the first kMaxEventMarks only
    std::array<uint64_t, kBoardEventKinds> eventCounts{}; // all of them
};

} // namespace toolpath
