#include "Planner.h"

#include <algorithm>
#include <cmath>

#include "SoftLimits.h"

namespace {

// A continuous jog runs towards a point this far away (units) until stopped.
constexpr double kJogReach = 100000.0;
// Slower than this share of the moves' top speed, a turn is not worth blending.
constexpr double kCrawl = 0.05;

} // namespace

Planner::Planner() {
    kinematics_.master.fill(-1);
}

void Planner::SetKinematics(const Kinematics& kinematics) {
    kinematics_ = kinematics;
    rates_ = AxisRates::Of(kinematics);
}

void Planner::SetCycleTime(double seconds) {
    if (seconds > 0.0 && seconds <= 0.1)
        cycle_ = seconds;
}

bool Planner::NeedsStopFirst(const PlanItem& item) {
    return item.kind == PlanItem::Kind::Event || item.kind == PlanItem::Kind::Dwell ||
           item.exType == kExProbe;
}

bool Planner::IsProgramMove(const PlanItem& item) {
    return (item.kind == PlanItem::Kind::Line || item.kind == PlanItem::Kind::Arc) &&
           (item.exType == kExLine || item.exType == kExRapid || item.exType == kExArc);
}

// A move that the next one may run on from.
bool Planner::Blendable(const Queued& q) const {
    return q.isBlock && IsProgramMove(q.item) && !q.item.exactStop && q.block.path.length > 0.0;
}

// A program move to where the plan already ends (a repeated point, common in
// CAM output) has nothing to run; queued, it would bring the path to rest
// there. One that switches outputs keeps its place: they go out at that point.
bool Planner::RepeatedPoint(const Queued& q) const {
    return IsProgramMove(q.item) && q.block.path.length == 0.0 && q.item.syncQueue < 0;
}

PathSegment Planner::PathOf(const PlanItem& item) const {
    const AxisVector start = PlanEnd();
    AxisVector end = item.relative ? start : item.target;
    if (item.relative) {
        for (size_t a = 0; a < end.size(); ++a)
            end[a] += item.target[a];
    }
    if (item.kind == PlanItem::Kind::JogContinuous) {
        const int32_t axis = std::clamp(item.jogAxis, 0, kMcMaxAxes - 1);
        const int direction = item.jogDirection < 0 ? -1 : 1;
        end = start;
        end[static_cast<size_t>(axis)] +=
            direction * SoftLimitRoom(kinematics_, axis, start[static_cast<size_t>(axis)],
                                      direction, kJogReach);
    } else if (item.exType == kExJogIncremental) {
        // A jog goes as far as the soft limits let it.
        for (size_t a = 0; a < end.size(); ++a) {
            const double delta = end[a] - start[a];
            if (delta == 0.0)
                continue;
            const int direction = delta < 0.0 ? -1 : 1;
            end[a] = start[a] + direction * SoftLimitRoom(kinematics_, static_cast<int32_t>(a),
                                                          start[a], direction, std::fabs(delta));
        }
    }
    if (item.kind == PlanItem::Kind::Arc)
        return PathSegment::ArcXy(start, end, item.centerX, item.centerY, item.clockwise);
    return PathSegment::Line(start, end);
}

// Limits of a block: the turn at its start takes what it needs; until the
// turn at its end is known, half of every axis is kept back for it.
void Planner::Recap(Block& block) const {
    AxisVector reserve{};
    for (size_t i = 0; i < reserve.size(); ++i)
        reserve[i] = std::max(block.startReserve[i],
                              block.endFinal ? block.endReserve[i] : kTurnShare * rates_.accel[i]);
    block.caps = CapsOf(block.path, rates_, block.feed, reserve);
}

int32_t Planner::Queue(PlanItem item) {
    const int32_t id = item.kind == PlanItem::Kind::Event ? 0 : nextMoveId_++;
    Queued q;
    q.item = item;
    q.moveId = id;
    if (item.kind == PlanItem::Kind::Line || item.kind == PlanItem::Kind::Arc ||
        item.kind == PlanItem::Kind::JogContinuous) {
        q.isBlock = true;
        q.block.path = PathOf(item);
        q.block.feed = item.feed > 0.0 ? item.feed : 0.0;
        if (RepeatedPoint(q)) {
            ++movesDone_;
            return id;
        }
    }
    if (!RoundCorner(q))
        Append(std::move(q));
    return id;
}

// Links a block to the one queued before it when the path may run on
// through the turn between them, and plans the queue's speeds again.
void Planner::Append(Queued q) {
    Block* before = !queue_.empty() && queue_.back().isBlock ? &queue_.back().block : nullptr;
    bool linked = false;
    if (q.isBlock) {
        Block& b = q.block;
        b.endFinal = !Blendable(q);
        if (before != nullptr && Blendable(queue_.back()) && IsProgramMove(q.item) &&
            b.path.length > 0.0) {
            const AxisVector none{};
            const double cap = std::min(CapsOf(before->path, rates_, before->feed, none).velocity,
                                        CapsOf(b.path, rates_, b.feed, none).velocity);
            const Junction j = JunctionOf(before->path, b.path, rates_, cap, cycle_);
            // A turn the path could pass only crawling is passed at rest: the
            // moves on either side then keep all of their acceleration.
            if (j.speed >= kCrawl * cap) {
                linked = true;
                b.linked = true;
                b.junctionMax = j.speed;
                b.startReserve = j.demand;
                before->endReserve = j.demand;
            }
        }
        Recap(b);
    }
    if (before != nullptr && !before->endFinal) {
        before->endFinal = true;
        if (!linked)
            before->endReserve = AxisVector{};
        Recap(*before);
    }
    queue_.push_back(std::move(q));
    PlanBackward();
}

// G64 P: the corner between two lines becomes an arc tangent to both that
// passes within the tolerance of the corner point (and takes at most half
// of either line), so the path keeps its speed through it. Not done when
// the running move would have to arrive slower than it already plans to.
bool Planner::RoundCorner(Queued& q) {
    if (!q.isBlock || q.item.tolerance <= 0.0 || q.block.path.arc || q.block.path.length <= 0.0 ||
        !IsProgramMove(q.item) || queue_.empty() || !Blendable(queue_.back()) ||
        queue_.back().block.path.arc)
        return false;
    Queued& last = queue_.back();
    const AxisVector u1 = last.block.path.EndDirection(), u2 = q.block.path.StartDirection();
    double cosine = 0.0;
    for (size_t i = 0; i < u1.size(); ++i)
        cosine += u1[i] * u2[i];
    const double turn = std::acos(std::clamp(cosine, -1.0, 1.0));
    if (turn < 1e-4 || turn > 3.14159265358979323846 - 1e-3)
        return false; // straight on, or back the way it came
    const double half = turn / 2;
    const double byTolerance = q.item.tolerance / (1.0 / std::cos(half) - 1.0);
    const double byLength = 0.5 * std::min(last.block.path.length, q.block.path.length);
    const double r = std::min(byTolerance, byLength / std::tan(half));
    if (r < 1e-9)
        return false;
    const double cut = r * std::tan(half);
    PathSegment arc;
    arc.arc = true;
    const AxisVector& corner = last.block.path.end;
    AxisVector inward{};
    double norm = 0.0;
    for (size_t i = 0; i < u1.size(); ++i) {
        arc.start[i] = corner[i] - u1[i] * cut;
        arc.end[i] = corner[i] + u2[i] * cut;
        inward[i] = u2[i] - cosine * u1[i];
        norm += inward[i] * inward[i];
    }
    norm = std::sqrt(norm);
    for (size_t i = 0; i < u1.size(); ++i) {
        inward[i] /= norm;
        arc.centre[i] = arc.start[i] + inward[i] * r;
        arc.e1[i] = -inward[i];
        arc.e2[i] = u1[i];
    }
    arc.startRadius = arc.endRadius = r;
    arc.sweep = turn;
    arc.length = r * turn;

    const Queued saved = last;
    const size_t size = queue_.size();
    const double committed = active_ ? NextEntry() : 0.0;
    last.block.path = PathSegment::Line(last.block.path.start, arc.start);
    Recap(last.block);
    Queued round;
    round.item = q.item;
    round.item.kind = PlanItem::Kind::Arc;
    round.moveId = q.moveId;
    round.isBlock = true;
    round.block.path = arc;
    round.block.feed = q.block.feed;
    round.block.corner = true;
    Queued rest = q;
    rest.block.path = PathSegment::Line(arc.end, q.block.path.end);
    Append(std::move(round));
    Append(std::move(rest));
    if (NextEntry() + 1e-12 >= committed)
        return true;
    queue_.resize(size);
    queue_.back() = saved;
    PlanBackward();
    return false;
}

// The speeds at which the queued blocks may start, from the tail (which
// ends at rest) back to where nothing changes any more.
void Planner::PlanBackward() {
    const size_t n = queue_.size();
    double exitSpeed = 0.0;
    for (size_t k = n; k-- > 0;) {
        Queued& q = queue_[k];
        if (!q.isBlock)
            break;
        Block& b = q.block;
        double entry = 0.0;
        if (b.linked) {
            entry =
                std::min({b.junctionMax, b.caps.velocity,
                          std::sqrt(exitSpeed * exitSpeed + 2.0 * b.caps.accel * b.path.length)});
            const Block* prev = k > 0 ? (queue_[k - 1].isBlock ? &queue_[k - 1].block : nullptr)
                                      : (active_ && run_.q.isBlock ? &run_.q.block : nullptr);
            if (prev != nullptr)
                entry = std::min(entry, prev->caps.velocity);
        }
        const bool changed = std::fabs(entry - b.entry) > 1e-12;
        b.entry = entry;
        if (!b.linked || (!changed && k + 2 < n))
            break;
        exitSpeed = entry;
    }
}

double Planner::NextEntry() const {
    if (!queue_.empty() && queue_.front().isBlock && queue_.front().block.linked)
        return queue_.front().block.entry;
    return 0.0;
}

bool Planner::PlanEndKnown() const {
    if (stopping_)
        return false;
    auto open = [](const PlanItem& item) {
        return item.exType == kExProbe || item.kind == PlanItem::Kind::JogContinuous;
    };
    if (active_ && open(run_.q.item) && !run_.jogStopping)
        return false;
    return std::none_of(queue_.begin(), queue_.end(),
                        [&](const Queued& q) { return open(q.item); });
}

AxisVector Planner::PlanEnd() const {
    for (auto it = queue_.rbegin(); it != queue_.rend(); ++it) {
        if (it->isBlock)
            return it->block.path.end;
    }
    if (active_ && run_.q.isBlock)
        return run_.jogStopping ? run_.q.block.path.At(run_.stopAt) : run_.q.block.path.end;
    return axisPos_;
}

bool Planner::Busy() const {
    return active_ || !queue_.empty() || pendingStops_ != 0 || movedMask_ != 0 || barrier_ ||
           stopping_;
}

bool Planner::JogRunning() const {
    const auto jog = [](const PlanItem& item) {
        return item.kind == PlanItem::Kind::JogContinuous;
    };
    return (active_ && jog(run_.q.item) && !run_.jogStopping) ||
           std::any_of(queue_.begin(), queue_.end(), [&](const Queued& q) { return jog(q.item); });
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
    stopping_ = false;
    syncQueues_.clear();
}

void Planner::Stop() {
    stopping_ = true;
}

void Planner::FinishStop() {
    queue_.clear();
    barrier_ = false;
    stopping_ = false;
    syncQueues_.clear();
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
    movedMask_ = 0;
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
    if (active_ && run_.q.item.kind == PlanItem::Kind::JogContinuous &&
        (axis < 0 || run_.q.item.jogAxis == axis) && !run_.jogStopping) {
        run_.jogStopping = true;
        run_.stopAt = std::min(run_.q.block.path.length,
                               run_.s + BrakingDistance(run_.v, run_.q.block.caps.accel));
    }
    std::erase_if(queue_, [axis](const Queued& q) {
        return q.item.kind == PlanItem::Kind::JogContinuous && (axis < 0 || q.item.jogAxis == axis);
    });
}

bool Planner::EndProbeMove() {
    if (!active_ || run_.q.item.exType != kExProbe)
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

// A program move under feed hold neither starts nor goes on; a thread, tied
// to the turning spindle, cannot stop half-cut and finishes first.
bool Planner::HeldItem(const PlanItem& item) const {
    return feedHold_ && (item.kind == PlanItem::Kind::Line || item.kind == PlanItem::Kind::Arc) &&
           item.exType != kExJogIncremental;
}

bool Planner::Brakes() const {
    if (stopping_ || run_.jogStopping)
        return true;
    return HeldItem(run_.q.item) && run_.q.item.exType != kExThread;
}

void Planner::Begin(Queued q) {
    run_ = Active{};
    run_.q = std::move(q);
    active_ = true;
    switch (run_.q.item.kind) {
    case PlanItem::Kind::Dwell:
        run_.cyclesLeft = std::max(1, run_.q.item.dwellCycles);
        break;
    case PlanItem::Kind::Event:
        active_ = false;
        break;
    default:
        if (!run_.q.block.endFinal) {
            // Nothing runs on from it (yet): it may use all it has.
            run_.q.block.endFinal = true;
            run_.q.block.endReserve = AxisVector{};
            Recap(run_.q.block);
        }
        if (run_.q.item.syncQueue >= 0)
            syncQueues_.push_back(run_.q.item.syncQueue);
        break;
    }
}

bool Planner::Advance(StepResult* result) {
    switch (run_.q.item.kind) {
    case PlanItem::Kind::Dwell:
        return stopping_ || --run_.cyclesLeft <= 0;
    case PlanItem::Kind::Event:
        return true;
    default:
        return AdvanceBlock(result);
    }
}

// One cycle along the running block and, at speed, on into the blocks
// linked to it. True when the motion has come to its end.
bool Planner::AdvanceBlock(StepResult* result) {
    double dt = cycle_;
    for (;;) {
        Block& b = run_.q.block;
        const double a = b.caps.accel;
        const double left = std::max(0.0, b.path.length - run_.s);
        if (Brakes()) {
            const bool ends = stopping_ || run_.jogStopping; // else a hold: wait at rest
            if (run_.v <= 0.0 || BrakingDistance(run_.v, a) <= left) {
                const double tStop = run_.v / a;
                if (dt >= tStop) {
                    run_.s += BrakingDistance(run_.v, a);
                    run_.v = 0.0;
                    if (run_.jogStopping)
                        run_.s = run_.stopAt;
                    axisPos_ = b.path.At(run_.s);
                    UpdateCounts();
                    if (ends && run_.q.item.kind == PlanItem::Kind::JogContinuous) {
                        ++movesDone_;
                        result->moveFinished = true;
                    }
                    return ends;
                }
                run_.s += run_.v * dt - 0.5 * a * dt * dt;
                run_.v -= a * dt;
                break;
            }
            // Braking runs past this block's end and on into the next.
            const double vEnd = std::sqrt(std::max(0.0, run_.v * run_.v - 2.0 * a * left));
            const double t = (run_.v - vEnd) / a;
            if (dt < t) {
                run_.s += run_.v * dt - 0.5 * a * dt * dt;
                run_.v -= a * dt;
                break;
            }
            dt -= t;
            run_.s = b.path.length;
            run_.v = vEnd;
        } else {
            const Trapezoid p = Trapezoid::Plan(left, run_.v, NextEntry(), b.caps.velocity, a);
            if (dt < p.duration) {
                run_.s += p.DistanceAt(dt);
                run_.v = p.VelocityAt(dt);
                break;
            }
            dt -= p.duration;
            run_.s = b.path.length;
            run_.v = p.exit;
        }
        // This block is done (a rounded corner belongs to the move after it).
        if (!b.corner) {
            ++movesDone_;
            result->moveFinished = true;
        }
        lastMoveId_ = run_.q.moveId;
        lastLine_ = run_.q.item.gcodeLine;
        if (queue_.empty() || !queue_.front().isBlock || !queue_.front().block.linked) {
            axisPos_ = b.path.end;
            UpdateCounts();
            return true;
        }
        const double speed = run_.v;
        Queued next = std::move(queue_.front());
        queue_.pop_front();
        Begin(std::move(next));
        run_.v = speed;
        run_.firstSample = false;
    }
    axisPos_ = run_.q.block.path.At(run_.s);
    UpdateCounts();
    return false;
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
    if (!active_ && stopping_)
        FinishStop();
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
            !(movedMask_ != 0 && NeedsStopFirst(queue_.front().item)) &&
            !HeldItem(queue_.front().item)) {
            Queued next = std::move(queue_.front());
            queue_.pop_front();
            Begin(std::move(next));
        }
    }
    if (!active_) {
        FillSample(sample, kExNone, lastMoveId_, lastLine_);
        return result;
    }
    const bool done = Advance(&result);
    lastMoveId_ = run_.q.moveId;
    lastLine_ = run_.q.item.gcodeLine;
    FillSample(sample, run_.q.item.exType, run_.q.moveId, run_.q.item.gcodeLine);
    if (!syncQueues_.empty()) {
        // Outputs go with the sample in which their move starts (a second
        // move starting within the same sample hands its own on one later).
        sample->syncOutputQueue = syncQueues_.front();
        syncQueues_.pop_front();
    }
    if (done) {
        active_ = false;
        if (run_.q.item.kind == PlanItem::Kind::Dwell) {
            ++movesDone_;
            result.moveFinished = true;
        }
    }
    return result;
}
