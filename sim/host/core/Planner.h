// The host's motion planner for one instance: a queue of moves (lines, arcs,
// probe and thread moves, jogs), dwells and host events, turned into one
// sample per cycle of every motor's position in counts.
//
// Program moves (lines, rapids, arcs) are planned ahead: consecutive moves
// in constant-velocity mode (G64) run into one another without stopping,
// each turn as fast as every axis's acceleration allows; G61 stops at the
// end of a move; a move to the point where the plan already ends is skipped,
// so it stops nothing. Speeds stay within each motor's velocity and
// acceleration, also when a feed hold or a stop brakes the path. After motion, and before
// any event, the planner asks to be told that the moved motors have stopped
// and holds further work until each one is answered.
// Pure state: the caller locks, and handles the events it returns.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "HostApiRecords.h"
#include "MotionLimits.h"
#include "Trajectory.h"

struct PlanItem {
    enum class Kind { Line, Arc, Dwell, JogContinuous, Event };
    Kind kind = Kind::Line;
    int32_t exType = kExLine;
    int32_t gcodeLine = 0;
    AxisVector target{}; // absolute units; deltas when relative
    bool relative = false;
    double feed = 0.0; // units per second along the path; <= 0: as fast as allowed
    double centerX = 0.0, centerY = 0.0;
    bool clockwise = false;
    int32_t dwellCycles = 0;
    int32_t jogAxis = 0;
    int32_t jogDirection = 1;
    int32_t eventId = 0;  // Event: handed back by Step
    bool barrier = false; // Event: hold until ReleaseBarrier
    int32_t syncQueue = -1;
    bool exactStop = false; // G61: stop at the end of this move
    double tolerance = 0.0; // G64 P: how far a corner may be rounded
};

class Planner {
public:
    Planner();

    void SetKinematics(const Kinematics& kinematics);
    const Kinematics& GetKinematics() const { return kinematics_; }
    void SetCycleTime(double seconds);
    // Queues an item; returns its move id (0 for events). Moves start where
    // the plan ends (PlanEnd), so that end must be known.
    int32_t Queue(PlanItem item);
    // Where the machine will be once everything queued has run; unknown
    // while a continuous jog runs, a probe may stop anywhere, or a stop brakes.
    bool PlanEndKnown() const;
    AxisVector PlanEnd() const;
    // The path a move would take from the plan's end (for checks before queuing).
    PathSegment PathOf(const PlanItem& item) const;

    struct StepResult {
        std::vector<int32_t> events;
        bool moveFinished = false;
    };
    // Produces the next sample.
    StepResult Step(McPlannerSample* sample);

    void SetStill(int32_t motor);
    void AnswerAllStops() { pendingStops_ = 0; }
    uint32_t PendingStops() const { return pendingStops_; }
    void ReleaseBarrier() { barrier_ = false; }
    bool WaitingBarrier() const { return barrier_; }
    // Drops every queued and running move, requests and barriers at once
    // (the device has stopped, or is told to).
    void Clear();
    // The operator's stop: brakes the running move within the limits, then
    // drops the plan and asks the device to confirm that the motors stopped.
    void Stop();
    // Adopts the given motor positions (mask of motors that have one).
    void Sync(const std::array<double, kMcMaxMotors>& counts, uint32_t mask);
    // Program moves brake to a halt and wait; none starts while it holds.
    void SetFeedHold(bool hold) { feedHold_ = hold; }
    // Puts an axis at a position without motion (homing in place, no device).
    void SetAxis(int32_t axis, double position);
    // Ends a running continuous jog (of any axis when axis < 0) with a ramp.
    void StopJog(int32_t axis);
    // Ends a running probe move where it is; true when one was running.
    bool EndProbeMove();

    bool Busy() const;
    bool Moving() const { return active_; }
    bool JogRunning() const;
    const AxisVector& AxisPositions() const { return axisPos_; }
    double Counts(int32_t motor) const { return counts_[static_cast<size_t>(motor)]; }
    uint64_t MovesDone() const { return movesDone_; }
    int32_t QueuedItems() const { return static_cast<int32_t>(queue_.size()); }

private:
    // A move planned ahead: its path, limits and speeds at its start.
    struct Block {
        PathSegment path;
        double feed = 0.0;
        SegmentCaps caps;
        bool linked = false;      // runs on from the move before without stopping
        double junctionMax = 0.0; // the fastest it may start, when linked
        double entry = 0.0;       // the speed it is planned to start at
        AxisVector startReserve{}, endReserve{};
        bool endFinal = false; // the turn at its end is known (or there is none)
        bool corner = false;   // a corner rounded within the G64 tolerance
    };
    struct Queued {
        PlanItem item;
        int32_t moveId = 0;
        bool isBlock = false;
        Block block;
    };
    struct Active {
        Queued q;
        double s = 0.0; // distance done along the block
        double v = 0.0; // path speed now
        bool jogStopping = false;
        double stopAt = 0.0; // a stopping jog's end
        int32_t cyclesLeft = 0;
        bool firstSample = true;
    };

    static bool NeedsStopFirst(const PlanItem& item);
    static bool IsProgramMove(const PlanItem& item);
    bool Blendable(const Queued& q) const;
    bool RepeatedPoint(const Queued& q) const;
    void Recap(Block& block) const;
    void Append(Queued q);
    bool RoundCorner(Queued& q);
    void PlanBackward();
    double NextEntry() const;
    bool HeldItem(const PlanItem& item) const;
    void Begin(Queued q);
    // Advances the running item by one cycle; true when it has ended.
    bool Advance(StepResult* result);
    bool AdvanceBlock(StepResult* result);
    bool Brakes() const;
    void FinishStop();
    void UpdateCounts();
    void FillSample(McPlannerSample* sample, int32_t exType, int32_t moveId, int32_t line) const;

    Kinematics kinematics_;
    AxisRates rates_;
    double cycle_ = 0.001;
    AxisVector axisPos_{};
    std::array<double, kMcMaxMotors> counts_{};
    std::deque<Queued> queue_;
    bool active_ = false;
    Active run_;
    uint32_t movedMask_ = 0;
    uint32_t pendingStops_ = 0;
    bool barrier_ = false;
    bool feedHold_ = false;
    bool stopping_ = false;
    std::deque<int32_t> syncQueues_; // output queues of moves started, one per sample
    int32_t nextMoveId_ = 1;
    int32_t lastMoveId_ = 0;
    int32_t lastLine_ = 0;
    uint64_t movesDone_ = 0;
};
