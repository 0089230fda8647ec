#include "Planner.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kPi = 3.14159265358979323846;
// Feed hold ramps the path's time scale down (and back up) over this long.
constexpr double kHoldRampSeconds = 0.2;

bool NeedsStopFirst(const PlanItem& item) {
    return item.kind == PlanItem::Kind::Event || item.kind == PlanItem::Kind::Dwell ||
           item.exType == kExProbe;
}

} // namespace

Planner::Planner() {
    kinematics_.master.fill(-1);
}

void Planner::SetCycleTime(double seconds) {
    if (seconds > 0.0 && seconds <= 0.1)
        cycle_ = seconds;
}

int32_t Planner::Queue(PlanItem item) {
    const int32_t id = item.kind == PlanItem::Kind::Event ? 0 : nextMoveId_++;
    queue_.push_back({std::move(item), id});
    return id;
}

bool Planner::Busy() const {
    return active_ || !queue_.empty() || pendingStops_ != 0 || movedMask_ != 0 || barrier_;
}

void Planner::SetStill(int32_t motor) {
    if (motor >= 0 && motor < kMcMaxMotors)
        pendingStops_ &= ~(1u << motor);
}

void Planner::Clear() {
    queue_.clear();
    active_ = false;
    pendingStops_ = 0;
    movedMask_ = 0;
    barrier_ = false;
    holdFactor_ = feedHold_ ? 0.0 : 1.0;
}

void Planner::Sync(const std::array<double, kMcMaxMotors>& counts, uint32_t mask) {
    Clear();
    for (int32_t m = 0; m < kMcMaxMotors; ++m) {
        if ((mask & (1u << m)) != 0)
            counts_[static_cast<size_t>(m)] = counts[static_cast<size_t>(m)];
    }
    for (int32_t a = 0; a < kMcMaxAxes; ++a) {
        const int32_t master = kinematics_.master[static_cast<size_t>(a)];
        if (master < 0)
            continue;
        const Kinematics::Motor& motor = kinematics_.motors[static_cast<size_t>(master)];
        if (motor.countsPerUnit != 0.0)
            axisPos_[static_cast<size_t>(a)] =
                counts_[static_cast<size_t>(master)] / motor.countsPerUnit;
    }
    UpdateCounts();
}

void Planner::SetAxis(int32_t axis, double position) {
    if (axis < 0 || axis >= kMcMaxAxes)
        return;
    const uint32_t moved = movedMask_;
    axisPos_[static_cast<size_t>(axis)] = position;
    UpdateCounts();
    movedMask_ = moved;
}

void Planner::StopJog(int32_t axis) {
    if (active_ && run_.item.kind == PlanItem::Kind::JogContinuous &&
        (axis < 0 || run_.item.jogAxis == axis))
        run_.jogStopping = true;
    std::erase_if(queue_, [axis](const Queued& q) {
        return q.item.kind == PlanItem::Kind::JogContinuous && (axis < 0 || q.item.jogAxis == axis);
    });
}

bool Planner::EndProbeMove() {
    if (!active_ || run_.item.exType != kExProbe)
        return false;
    active_ = false;
    ++movesDone_;
    return true;
}

void Planner::UpdateCounts() {
    for (int32_t m = 0; m < kMcMaxMotors; ++m) {
        const Kinematics::Motor& motor = kinematics_.motors[static_cast<size_t>(m)];
        if (motor.axis < 0 || motor.axis >= kMcMaxAxes)
            continue;
        const double counts = axisPos_[static_cast<size_t>(motor.axis)] * motor.countsPerUnit;
        if (counts != counts_[static_cast<size_t>(m)])
            movedMask_ |= 1u << m;
        counts_[static_cast<size_t>(m)] = counts;
    }
}

// The path speed and acceleration that keep every motor on the path within
// its own limits: a motor whose axis covers the fraction f of the path at c
// counts per unit sees f * c times the path's speed.
void Planner::PathLimits(const AxisVector& delta, double length, double* velocity,
                         double* accel) const {
    double v = std::numeric_limits<double>::infinity();
    double a = std::numeric_limits<double>::infinity();
    for (const Kinematics::Motor& motor : kinematics_.motors) {
        if (motor.axis < 0 || motor.axis >= kMcMaxAxes)
            continue;
        const double ratio = std::fabs(delta[static_cast<size_t>(motor.axis)]) / length *
                             std::fabs(motor.countsPerUnit);
        if (ratio <= 0.0)
            continue;
        v = std::min(v, motor.maxVelocity / ratio);
        a = std::min(a, motor.maxAccel / ratio);
    }
    *velocity = std::isfinite(v) ? v : 1.0;
    *accel = std::isfinite(a) ? a : 1.0;
}

void Planner::Begin(const PlanItem& item, int32_t moveId) {
    run_ = Active{};
    run_.item = item;
    run_.moveId = moveId;
    run_.start = axisPos_;
    run_.end = item.relative ? axisPos_ : item.target;
    if (item.relative) {
        for (size_t a = 0; a < run_.end.size(); ++a)
            run_.end[a] += item.target[a];
    }
    active_ = true;
    switch (item.kind) {
    case PlanItem::Kind::Line: {
        AxisVector delta{};
        double sum = 0.0;
        for (size_t a = 0; a < delta.size(); ++a) {
            delta[a] = run_.end[a] - run_.start[a];
            sum += delta[a] * delta[a];
        }
        const double length = std::sqrt(sum);
        double v = 0.0, acc = 0.0;
        if (length > 0.0)
            PathLimits(delta, length, &v, &acc);
        if (item.feed > 0.0)
            v = std::min(v, item.feed);
        run_.profile = Trapezoid::Plan(length, v, acc);
        break;
    }
    case PlanItem::Kind::Arc: {
        const double sx = run_.start[0] - item.centerX, sy = run_.start[1] - item.centerY;
        const double ex = run_.end[0] - item.centerX, ey = run_.end[1] - item.centerY;
        run_.radius = std::hypot(sx, sy);
        run_.angle0 = std::atan2(sy, sx);
        double sweep = std::atan2(ey, ex) - run_.angle0;
        if (item.clockwise) {
            while (sweep >= 0.0)
                sweep -= 2 * kPi;
        } else {
            while (sweep <= 0.0)
                sweep += 2 * kPi;
        }
        run_.sweep = sweep;
        // The arc's own length, and the other axes moving linearly beside it.
        AxisVector delta{};
        double sum = std::pow(run_.radius * std::fabs(sweep), 2);
        for (size_t a = 2; a < delta.size(); ++a) {
            delta[a] = run_.end[a] - run_.start[a];
            sum += delta[a] * delta[a];
        }
        const double length = std::sqrt(sum);
        delta[0] = delta[1] = length; // X and Y may each carry the whole path speed
        double v = 0.0, acc = 0.0;
        PathLimits(delta, length, &v, &acc);
        // Half the acceleration for the path, half for turning.
        acc /= 2;
        if (run_.radius > 0.0)
            v = std::min(v, std::sqrt(acc * run_.radius));
        if (item.feed > 0.0)
            v = std::min(v, item.feed);
        run_.profile = Trapezoid::Plan(length, v, acc);
        break;
    }
    case PlanItem::Kind::Dwell:
        run_.cyclesLeft = std::max(1, item.dwellCycles);
        break;
    case PlanItem::Kind::JogContinuous: {
        AxisVector delta{};
        delta[static_cast<size_t>(std::clamp(item.jogAxis, 0, kMcMaxAxes - 1))] = 1.0;
        PathLimits(delta, 1.0, &run_.jogTarget, &run_.jogAccel);
        if (item.feed > 0.0)
            run_.jogTarget = std::min(run_.jogTarget, item.feed);
        break;
    }
    case PlanItem::Kind::Event:
        active_ = false;
        break;
    }
}

bool Planner::Advance() {
    const PlanItem& item = run_.item;
    switch (item.kind) {
    case PlanItem::Kind::Dwell:
        return --run_.cyclesLeft <= 0;
    case PlanItem::Kind::JogContinuous: {
        const size_t axis = static_cast<size_t>(std::clamp(item.jogAxis, 0, kMcMaxAxes - 1));
        const double step = run_.jogAccel * cycle_;
        run_.jogSpeed = run_.jogStopping ? std::max(0.0, run_.jogSpeed - step)
                                         : std::min(run_.jogTarget, run_.jogSpeed + step);
        axisPos_[axis] += (item.jogDirection < 0 ? -1.0 : 1.0) * run_.jogSpeed * cycle_;
        UpdateCounts();
        return run_.jogStopping && run_.jogSpeed <= 0.0;
    }
    case PlanItem::Kind::Line:
    case PlanItem::Kind::Arc:
        break;
    case PlanItem::Kind::Event:
        return true;
    }
    // Feed hold slows the path's clock to a stop and back; a thread is tied
    // to the turning spindle and cannot stop half-cut, so it holds after.
    if (item.exType == kExThread) {
        run_.tau += cycle_;
    } else {
        const double rampStep = cycle_ / kHoldRampSeconds;
        holdFactor_ = feedHold_ ? std::max(0.0, holdFactor_ - rampStep)
                                : std::min(1.0, holdFactor_ + rampStep);
        run_.tau += cycle_ * holdFactor_;
    }
    const bool done = run_.tau >= run_.profile.duration;
    if (done) {
        axisPos_ = run_.end; // exactly on target
    } else {
        const double length = run_.profile.length;
        const double fraction = length > 0.0 ? run_.profile.DistanceAt(run_.tau) / length : 1.0;
        for (size_t a = 0; a < axisPos_.size(); ++a)
            axisPos_[a] = run_.start[a] + (run_.end[a] - run_.start[a]) * fraction;
        if (item.kind == PlanItem::Kind::Arc) {
            const double angle = run_.angle0 + run_.sweep * fraction;
            axisPos_[0] = item.centerX + run_.radius * std::cos(angle);
            axisPos_[1] = item.centerY + run_.radius * std::sin(angle);
        }
    }
    UpdateCounts();
    return done;
}

void Planner::FillSample(McPlannerSample* sample, int32_t exType, int32_t moveId,
                         int32_t line) const {
    *sample = McPlannerSample{};
    for (size_t m = 0; m < counts_.size(); ++m)
        sample->position[m] = counts_[m];
    sample->moveId = moveId;
    sample->exId = moveId;
    sample->exType = exType;
    sample->cycleTime = cycle_;
    sample->gcodeLine = line;
    sample->syncOutputQueue = -1;
}

Planner::StepResult Planner::Step(McPlannerSample* sample) {
    StepResult result;
    if (!active_ && pendingStops_ == 0 && !barrier_) {
        // Motion done (or an item that needs the motors still): ask first.
        if (movedMask_ != 0 && (queue_.empty() || NeedsStopFirst(queue_.front().item))) {
            FillSample(sample, kExStopRequest, lastMoveId_, lastLine_);
            for (int32_t m = 0; m < kMcMaxMotors; ++m)
                sample->stopRequest[m] = (movedMask_ >> m) & 1u;
            pendingStops_ = movedMask_;
            movedMask_ = 0;
            return result;
        }
        while (!queue_.empty() && queue_.front().item.kind == PlanItem::Kind::Event) {
            const PlanItem event = queue_.front().item;
            queue_.pop_front();
            result.events.push_back(event.eventId);
            if (event.barrier) {
                barrier_ = true;
                break;
            }
        }
        if (!barrier_ && !queue_.empty() &&
            !(movedMask_ != 0 && NeedsStopFirst(queue_.front().item))) {
            Begin(queue_.front().item, queue_.front().moveId);
            queue_.pop_front();
        }
    }
    if (!active_) {
        FillSample(sample, kExNone, lastMoveId_, lastLine_);
        return result;
    }
    const bool first = run_.firstSample;
    run_.firstSample = false;
    const bool done = Advance();
    lastMoveId_ = run_.moveId;
    lastLine_ = run_.item.gcodeLine;
    FillSample(sample, run_.item.exType, run_.moveId, run_.item.gcodeLine);
    if (first)
        sample->syncOutputQueue = run_.item.syncQueue;
    if (done) {
        active_ = false;
        ++movesDone_;
        result.moveFinished = true;
    }
    return result;
}
