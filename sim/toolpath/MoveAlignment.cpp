#include "MoveAlignment.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>

namespace toolpath {

namespace {

constexpr double kCycle = 0.001; // one planner sample, one board entry

struct MoveStart {
    int32_t moveId = 0;
    double time = 0; // seconds in the planner's file
};

// The first sample of each move that moves a motor, in the recording's order.
// A change into a standing sample is taken-over positions, not a start.
std::vector<MoveStart> PlannerMoveStarts(const PlannerRecording& planner) {
    std::vector<MoveStart> starts;
    const int motors = std::clamp(planner.motorCount, 0, kBoardMotors);
    const auto& samples = planner.samples;
    for (size_t i = 1; i < samples.size(); ++i) {
        if (samples[i].idle || (!starts.empty() && starts.back().moveId == samples[i].moveId))
            continue;
        bool moved = false;
        for (int m = 0; m < motors; ++m)
            moved = moved || samples[i].position[m] != samples[i - 1].position[m];
        if (moved)
            starts.push_back({samples[i].moveId, samples[i].time});
    }
    return starts;
}

bool Moves(const BoardEntry& entry) {
    return std::any_of(entry.delta.begin(), entry.delta.end(), [](int32_t d) { return d != 0; });
}

// The planner's starts by move id, taken in order: a start is used once, and
// a move is looked for only after the last one found.
class StartFinder {
public:
    explicit StartFinder(const std::vector<MoveStart>& starts) : starts_(starts) {
        for (size_t j = 0; j < starts.size(); ++j)
            byId_[starts[j].moveId].push_back(j);
    }
    std::optional<double> Next(int32_t moveId) {
        const auto it = byId_.find(moveId);
        if (it == byId_.end())
            return std::nullopt;
        const auto at = std::lower_bound(it->second.begin(), it->second.end(), next_);
        if (at == it->second.end())
            return std::nullopt;
        next_ = *at + 1;
        return starts_[*at].time;
    }

private:
    const std::vector<MoveStart>& starts_;
    std::unordered_map<int32_t, std::vector<size_t>> byId_;
    size_t next_ = 0;
};

} // namespace

BoardClock BoardClockOnPlanner(const PlannerRecording& planner, const BoardRecord& board) {
    const std::vector<MoveStart> starts = PlannerMoveStarts(planner);
    StartFinder finder(starts);
    const auto& entries = board.entries;
    BoardClock clock;
    clock.seconds.resize(entries.size());
    std::optional<double> offset, firstOffset; // planner seconds minus board seconds
    size_t firstMatched = entries.size();
    std::optional<int32_t> running;
    for (size_t i = 0; i < entries.size(); ++i) {
        const double own = double(entries[i].ms) * kCycle;
        if (Moves(entries[i]) && running != entries[i].moveId) {
            running = entries[i].moveId;
            if (std::optional<double> at = finder.Next(*running)) {
                const double previous = offset ? clock.seconds[i - 1] : 0.0;
                if (offset && *at < previous + 0.5 * kCycle)
                    at = previous + own - double(entries[i - 1].ms) * kCycle;
                offset = *at - own;
                if (!firstOffset) {
                    firstOffset = offset;
                    firstMatched = i;
                }
            }
        }
        clock.seconds[i] = own + offset.value_or(0.0);
    }
    clock.matched = firstOffset.has_value();
    for (size_t i = 0; i < firstMatched && clock.matched; ++i)
        clock.seconds[i] = double(entries[i].ms) * kCycle + *firstOffset;
    return clock;
}

} // namespace toolpath
