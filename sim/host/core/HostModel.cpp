/*
 * Keeps the state of six instances in one process-wide model. An instance loads from its profile
 * on its first State call, and single records go back to the profile on Save calls.
 * RefreshKinematics turns axis and motor records into the planner's kinematics. A 1 kHz clock
 * thread steps the planner of every loaded instance that has no motion device, through
 * HostPlannerStep, which also applies due host events, sync outputs and stop answers. Staged
 * profile values are flushed by the clock, or all at once before a reset.
 */
#include "HostModel.h"

#include <chrono>

#include "CoreModel.h"
#include "MachineConfig.h"
#include "Messenger.h"
#include "ThreadName.h"

namespace {

// At 1 kHz the flush check runs about every 100 ms and writes values staged for at least 500 ms.
constexpr int32_t kProfileFlushCheckCycles = 100;
constexpr int64_t kProfileFlushAfterMs = 500;

} // namespace

HostModel& HostModel::Instance() {
    static HostModel model;
    return model;
}

// Setting stopClock_ ends the loop at its next cycle; the join makes the thread finish before the
// mutex and instances are destroyed.
HostModel::~HostModel() {
    stopClock_ = true;
    if (clock_.joinable())
        clock_.join();
}

// inst must be 0..5 because the array is indexed directly. Loading happens once per instance;
// Reset clears loaded, so the next call reads the profile again.
InstanceState& HostModel::State(int32_t inst) {
    InstanceState& state = instances_[static_cast<size_t>(inst)];
    if (!state.loaded) {
        state.loaded = true;
        if (ProfileStore* store = CoreModel::Instance().Profiles())
            machineconfig::Load(*store, CoreModel::Instance().ProfileName(inst), state);
        // Must follow the load so that the planner sees the loaded axes and motors.
        RefreshKinematics(state);
        // Programs are read in the machine's own units until they say otherwise.
        state.gcode.Reset(AxisVector{}, state.unitsDefault == kMcUnitsInch);
    }
    return state;
}

// The flush happens before the reset so that the next State call reads the staged values from
// disk.
void HostModel::Reset() {
    // A restart reads the profiles afresh: what is staged goes to disk first.
    if (ProfileStore* store = CoreModel::Instance().Profiles())
        store->FlushAll();
    std::lock_guard lock(mutex_);
    for (InstanceState& state : instances_)
        state = InstanceState{};
}

void HostModel::SaveAxis(int32_t inst, int32_t axis) {
    if (ProfileStore* store = CoreModel::Instance().Profiles())
        machineconfig::SaveAxis(
            *store, CoreModel::Instance().ProfileName(inst),
            instances_[static_cast<size_t>(inst)].axes[static_cast<size_t>(axis)]);
}

void HostModel::SaveMotor(int32_t inst, int32_t motor) {
    if (ProfileStore* store = CoreModel::Instance().Profiles())
        machineconfig::SaveMotor(
            *store, CoreModel::Instance().ProfileName(inst),
            instances_[static_cast<size_t>(inst)].motors[static_cast<size_t>(motor)].info);
}

void HostModel::SaveSignal(int32_t inst, int32_t number) {
    // Numbers outside the input and output ranges give null, and then nothing is saved; nothing is
    // saved without a store either.
    SignalState* signal = instances_[static_cast<size_t>(inst)].Signal(number);
    ProfileStore* store = CoreModel::Instance().Profiles();
    if (signal != nullptr && store != nullptr)
        machineconfig::SaveSignal(*store, CoreModel::Instance().ProfileName(inst), number, *signal);
}

// Every motor's axis is cleared, then reassigned from the slots of enabled axes. The lowest axis
// and the lowest slot that claim a motor keep it. Disabled motors and ids outside
// 0..kMcMaxMotors-1 are skipped. master is the first motor claimed for each axis, or -1 if none.
void HostModel::RefreshKinematics(InstanceState& state) {
    Kinematics k;
    k.master.fill(-1);
    for (MotorState& motor : state.motors)
        motor.info.axis = -1;
    for (int32_t a = 0; a < kMcMaxAxes; ++a) {
        const McAxisInfo& axis = state.axes[static_cast<size_t>(a)];
        if (!axis.enabled)
            continue;
        Kinematics::SoftLimit& soft = k.soft[static_cast<size_t>(a)];
        // Reversed limits, such as min 10 and max 5, leave soft limits off.
        soft.enabled = axis.softEnabled != 0 && axis.softMin <= axis.softMax;
        soft.min = axis.softMin;
        soft.max = axis.softMax;
        for (int32_t slot = 0; slot < kMcAxisMotorSlots; ++slot) {
            const int32_t id = axis.motors[slot];
            if (id < 0 || id >= kMcMaxMotors)
                continue;
            MotorState& motor = state.motors[static_cast<size_t>(id)];
            if (!motor.info.enabled || motor.info.axis >= 0)
                continue; // a motor drives one axis only
            motor.info.axis = a;
            Kinematics::Motor& km = k.motors[static_cast<size_t>(id)];
            km.axis = a;
            // Only a countsPerUnit of exactly 0 becomes 1.0, and a negative value is kept;
            // velocity and accel at or below 0 become 1.0.
            km.countsPerUnit = motor.info.countsPerUnit != 0.0 ? motor.info.countsPerUnit : 1.0;
            km.maxVelocity = motor.info.maxVelocity > 0.0 ? motor.info.maxVelocity : 1.0;
            km.maxAccel = motor.info.maxAccel > 0.0 ? motor.info.maxAccel : 1.0;
            if (k.master[static_cast<size_t>(a)] < 0)
                k.master[static_cast<size_t>(a)] = id;
        }
    }
    state.planner.SetKinematics(k);
}

// The check runs under the mutex, so concurrent callers start one thread only.
void HostModel::StartClock() {
    std::lock_guard lock(mutex_);
    if (!clock_.joinable())
        clock_ = std::thread([this] {
            platform::NameThisThread("core-clock");
            ClockLoop();
        });
}

// Instances without a motion device run on this 1 kHz clock; after a stall
// it catches up a little, then lets the rest go.
void HostModel::ClockLoop() {
    using Clock = std::chrono::steady_clock;
    constexpr auto kCycle = std::chrono::microseconds(1000);
    constexpr int kMaxCatchUp = 20;
    auto next = Clock::now();
    int32_t tick = 0;
    while (!stopClock_) {
        // Staged profile values reach the disk once they have waited a while.
        if (++tick % kProfileFlushCheckCycles == 0) {
            if (ProfileStore* store = CoreModel::Instance().Profiles())
                store->FlushIfDue(kProfileFlushAfterMs);
        }
        next += kCycle;
        std::this_thread::sleep_until(next);
        int due = 1;
        const auto now = Clock::now();
        // When the loop wakes more than one cycle late, it runs several steps, at most 20. For
        // example, waking 5.5 ms after next gives 5 + 1 = 6 steps. next is then reset to now, so
        // any lag beyond 20 steps is dropped rather than owed.
        if (now > next + kCycle) {
            due = static_cast<int>(std::min<int64_t>(kMaxCatchUp, (now - next) / kCycle + 1));
            next = now;
        }
        // The lock is taken only after the sleep, so callers are not blocked while the clock
        // waits.
        std::lock_guard lock(mutex_);
        for (int32_t inst = 0; inst < static_cast<int32_t>(instances_.size()); ++inst) {
            InstanceState& state = instances_[static_cast<size_t>(inst)];
            if (!state.loaded || state.motionDevice)
                continue;
            // Instances whose planner is idle take no sample.
            for (int i = 0; i < due && state.planner.Busy(); ++i) {
                McPlannerSample sample;
                HostPlannerStep(inst, state, &sample, true);
            }
        }
    }
}

namespace {

// A spindle event sets the commanded rpm and drives the on, forward and reverse signals from the
// sign of direction; -1 turns on and reverse. A msg of 0 stops there. Otherwise the message is
// posted, and for a barrier its sequence number is kept so that the planner waits for its
// delivery.
void ApplyEvent(int32_t inst, InstanceState& state, const HostEvent& event) {
    if (event.setSpindle) {
        state.spindle.commandRpm = event.rpm;
        state.spindle.direction = event.direction;
        if (SignalState* s = state.Signal(kSigSpindleOn))
            s->state = event.direction != 0;
        if (SignalState* s = state.Signal(kSigSpindleFwd))
            s->state = event.direction > 0;
        if (SignalState* s = state.Signal(kSigSpindleRev))
            s->state = event.direction < 0;
    }
    if (event.msg == 0)
        return;
    const HMCPLUG target = 0;
    const uint64_t seq = Messenger::Instance().Post(inst, event.msg, event.p1, event.p2, target,
                                                    event.viaSyncEntry ? Messenger::Entry::Sync
                                                                       : Messenger::Entry::Async);
    if (event.barrier)
        state.barrierSeq = seq;
}

} // namespace

// The barrier is released before the step once the messenger's delivered count reaches the stored
// sequence, so that this step can move past it.
void HostPlannerStep(int32_t inst, InstanceState& state, McPlannerSample* sample, bool ownClock) {
    Planner& planner = state.planner;
    if (planner.WaitingBarrier() && Messenger::Instance().Delivered() >= state.barrierSeq)
        planner.ReleaseBarrier();
    const Planner::StepResult result = planner.Step(sample);
    ++state.samples;
    if (state.recorder)
        state.recorder->Write(*sample);
    // Each event fires once because it is erased before it is applied; ids with no entry are
    // ignored.
    for (int32_t id : result.events) {
        auto it = state.events.find(id);
        if (it == state.events.end())
            continue;
        const HostEvent event = it->second;
        state.events.erase(it);
        ApplyEvent(inst, state, event);
    }
    // Output signals mapped to the I/O take the new state, inverted when active low. For example,
    // state 1 on an active-low signal leaves state false. The queue is erased once it has been
    // applied.
    if (sample->syncOutputQueue >= 0 && ownClock) {
        // Nobody streams the outputs: the host sets them itself, on time.
        for (const SyncOutput& out : state.syncQueues[sample->syncOutputQueue]) {
            for (int32_t n = kMcFirstOutputSignal; n <= kMcLastOutputSignal; ++n) {
                SignalState* signal = state.Signal(n);
                if (signal != nullptr && signal->io == out.io)
                    signal->state = (out.state != 0) != signal->activeLow;
            }
            // The low 16 bits of the handle are the I/O's index.
            if (IoEntry* io = state.Io(out.io & 0xFFFF))
                io->state = out.state;
        }
        state.syncQueues.erase(sample->syncOutputQueue);
    }
    if (ownClock) {
        planner.AnswerAllStops();
        for (int32_t m = 0; m < kMcMaxMotors; ++m)
            state.motors[static_cast<size_t>(m)].reportedPos = sample->position[m];
    }
}
