// The host's motion planner for one instance: a queue of moves (lines, arcs,
// dwells, jogs) and host events, turned into one sample per cycle of every
// motor's position in counts. Motors are driven through the axis that owns
// them; speeds stay within each motor's velocity and acceleration. After
// motion, and before any event, the planner asks to be told that the moved
// motors have stopped and holds further work until each one is answered.
// Pure state: the caller locks, and handles the events it returns.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "HostApiRecords.h"
#include "Trajectory.h"

struct Kinematics {
    struct Motor {
        int32_t axis = -1; // -1: not driven by an axis
        double countsPerUnit = 1.0;
        double maxVelocity = 0.0; // counts/s
        double maxAccel = 0.0;    // counts/s^2
    };
    std::array<Motor, kMcMaxMotors> motors{};
    std::array<int32_t, kMcMaxAxes> master{}; // the motor whose counts give the axis position
};

using AxisVector = std::array<double, kMcMaxAxes>;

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

    void SetKinematics(const Kinematics& kinematics) { kinematics_ = kinematics; }
    void SetCycleTime(double seconds);
    // Queues an item; returns its move id (0 for events).
    int32_t Queue(PlanItem item);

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
    // Drops every queued and running move, requests and barriers.
    void Clear();
    // Adopts the given motor positions (mask of motors that have one).
    void Sync(const std::array<double, kMcMaxMotors>& counts, uint32_t mask);
    void SetFeedHold(bool hold) { feedHold_ = hold; }
    // Puts an axis at a position without motion (homing in place, no device).
    void SetAxis(int32_t axis, double position);
    // Ends a running continuous jog (of any axis when axis < 0) with a ramp.
    void StopJog(int32_t axis);
    // Ends a running probe move where it is; true when one was running.
    bool EndProbeMove();

    bool Busy() const;
    bool Moving() const { return active_; }
    const AxisVector& AxisPositions() const { return axisPos_; }
    double Counts(int32_t motor) const { return counts_[static_cast<std::size_t>(motor)]; }
    uint64_t MovesDone() const { return movesDone_; }
    int32_t QueuedItems() const { return static_cast<int32_t>(queue_.size()); }

private:
    struct Active {
        PlanItem item;
        int32_t moveId = 0;
        AxisVector start{};
        AxisVector end{};
        Trapezoid profile;
        double tau = 0.0;
        double radius = 0.0, angle0 = 0.0, sweep = 0.0;
        double jogSpeed = 0.0, jogTarget = 0.0, jogAccel = 0.0;
        bool jogStopping = false;
        int32_t cyclesLeft = 0;
        bool firstSample = true;
    };

    void Begin(const PlanItem& item, int32_t moveId);
    // Advances the running move by one cycle; true when it has ended.
    bool Advance();
    void UpdateCounts();
    void PathLimits(const AxisVector& delta, double length, double* velocity, double* accel) const;
    void FillSample(McPlannerSample* sample, int32_t exType, int32_t moveId, int32_t line) const;

    Kinematics kinematics_;
    double cycle_ = 0.001;
    AxisVector axisPos_{};
    std::array<double, kMcMaxMotors> counts_{};
    struct Queued {
        PlanItem item;
        int32_t moveId = 0;
    };
    std::deque<Queued> queue_;
    bool active_ = false;
    Active run_;
    uint32_t movedMask_ = 0;
    uint32_t pendingStops_ = 0;
    bool barrier_ = false;
    bool feedHold_ = false;
    double holdFactor_ = 1.0;
    int32_t nextMoveId_ = 1;
    int32_t lastMoveId_ = 0;
    int32_t lastLine_ = 0;
    uint64_t movesDone_ = 0;
};
