// The host program's side of the model (SimCoreControl.h): the plug-in list,
// the motion device's start and stop, G-code lines, jogs, waiting, device
// inputs and planner counts.
#pragma GCC visibility push(default)
#include "SimCoreControl.h"
#pragma GCC visibility pop

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "BoundedText.h"
#include "MachineConfig.h"
#include "SignalLogic.h"
#include "SoftLimits.h"

namespace {

// Thin wrapper around WithInstance; fn gets the instance state, its index and the outbox.
template <typename Fn> int32_t Locked(int32_t inst, Fn&& fn) {
    return WithInstance(inst, std::forward<Fn>(fn));
}

// Ids come from a counter that only grows. The event is kept in s.events under its id, and the
// planner gets only the id and the barrier flag.
int32_t QueueEvent(InstanceState& s, const HostEvent& event) {
    const int32_t id = s.nextEventId++;
    s.events[id] = event;
    PlanItem item;
    item.kind = PlanItem::Kind::Event;
    item.eventId = id;
    item.barrier = event.barrier;
    s.planner.Queue(item);
    return id;
}

// Sync outputs gathered since the last move go with this move under a new queue id. clear() is
// called after the std::move because a moved-from vector's contents are unspecified. With nothing
// pending, syncQueue stays at its default.
void QueueMove(InstanceState& s, PlanItem item) {
    if (!s.pendingSync.empty()) {
        const int32_t id = s.nextSyncQueue++;
        s.syncQueues[id] = std::move(s.pendingSync);
        s.pendingSync.clear();
        item.syncQueue = id;
    }
    s.planner.Queue(std::move(item));
}

// Why a line cannot be planned now.
std::string PlanEndUnknownText(const Planner& planner) {
    // Only two cases are told apart; anything that is not a running jog is reported as a stop or
    // probe still under way.
    if (planner.JogRunning())
        return "a jog is running: stop it first";
    return "the machine has not stopped yet (a probe or a stop is under way)";
}

// The fastest an axis may go: its slowest motor's top speed, in units/s.
double AxisTopSpeed(const InstanceState& s, int32_t axis) {
    // Motors with zero countsPerUnit are skipped, and fabs lets a negative scale count by its
    // size. With motors of 1000 and 600 counts/s at 100 counts/unit the result is min(10, 6) = 6;
    // with no matching motor it is 0.
    double top = 0.0;
    for (const MotorState& m : s.motors) {
        if (m.info.axis != axis || m.info.countsPerUnit == 0.0)
            continue;
        const double v = m.info.maxVelocity / std::fabs(m.info.countsPerUnit);
        top = top == 0.0 ? v : std::min(top, v);
    }
    return top;
}

} // namespace

extern "C" {

// The name is bounded to kMcNameSize - 1 characters, and any exception is swallowed.
void simCore_AddPlugin(int32_t pluginId, const char* name, SimPluginMsgFn msg,
                       SimPluginMsgFn asyncMsg) {
    try {
        Messenger::Instance().AddPlugin(
            {pluginId, boundedtext::TakeIn(name, kMcNameSize - 1), msg, asyncMsg});
    } catch (...) {
    }
}

void simCore_RemovePlugins(void) {
    Messenger::Instance().RemoveAll();
}

void simCore_ResetMachine(void) {
    HostModel::Instance().Reset();
}

// Picks the device named in the profile, or the first registered device when there is no profile
// store or no name. A plug-in of 0 after the search means no match. The start message is sent only
// after the instance call has returned, with the plug-in found inside it.
int32_t simCore_StartMotionDevice(int32_t inst) {
    HMCPLUG plugin = 0;
    const int32_t rc = Locked(inst, [&](InstanceState& s, int32_t index, Outbox&) -> int32_t {
        std::string wanted;
        if (ProfileStore* store = CoreModel::Instance().Profiles())
            wanted =
                machineconfig::MotionDeviceName(*store, CoreModel::Instance().ProfileName(index));
        for (const DeviceEntry& d : s.devices) {
            if (wanted.empty() || d.name == wanted) {
                plugin = d.plugin;
                break;
            }
        }
        if (plugin == 0)
            return kMcDeviceNotFound;
        s.motionDevice = true;
        s.motionPlugin = plugin;
        return kMcOk;
    });
    if (rc != kMcOk)
        return rc;
    return Messenger::Instance().SendSync(inst & 0xFF, MSG_START_MOTION_DEV, 0, 0, plugin);
}

// Refused with kMcNotNow when no device was started. The motion device state is cleared after the
// stop message whatever that message returned, and the planner is resynced to the last pushed
// position and mask.
int32_t simCore_StopMotionDevice(int32_t inst) {
    HMCPLUG plugin = 0;
    const int32_t rc = Locked(inst, [&](InstanceState& s, int32_t, Outbox&) -> int32_t {
        plugin = s.motionPlugin;
        return s.motionDevice ? kMcOk : kMcNotNow;
    });
    if (rc != kMcOk)
        return rc;
    const int32_t result =
        Messenger::Instance().SendSync(inst & 0xFF, MSG_STOP_MOTION_DEV, 0, 0, plugin);
    Locked(inst, [&](InstanceState& s, int32_t, Outbox&) -> int32_t {
        s.motionDevice = false;
        s.motionPlugin = 0;
        for (MotorState& m : s.motors)
            m.registered = false;
        // The planner goes on from where the device left the machine.
        s.planner.Sync(s.pushedPos, s.pushedMask);
        return kMcOk;
    });
    return result;
}

// Refuses a line while the machine is disabled or the plan end is unknown. The line is interpreted
// from the plan end, its moves are checked against the soft limits and for thread speed, and then
// its actions are queued. On a soft-limit or thread refusal the interpreter is restored from the
// snapshot, so the modal state stays as it was. error gets the message even on success, which may
// be empty.
int32_t simCore_Gcode(int32_t inst, const char* line, int32_t lineNumber, char* error,
                      int32_t errorSize) {
    std::string message;
    const int32_t rc = Locked(inst, [&](InstanceState& s, int32_t index, Outbox&) -> int32_t {
        if (line == nullptr)
            return kMcInvalidArg;
        if (!s.enabled) {
            message = "the machine is disabled";
            return kMcNotNow;
        }
        // A line is planned from where the machine will be when it runs.
        if (!s.planner.PlanEndKnown()) {
            message = PlanEndUnknownText(s.planner);
            return kMcNotNow;
        }
        s.gcode.SetPosition(s.planner.PlanEnd());
        std::vector<GcodeAction> actions;
        const GcodeInterpreter before = s.gcode;
        if (!s.gcode.Execute(boundedtext::TakeIn(line, 1024), lineNumber, &actions, &message))
            return kMcInvalidArg;
        // Moves past a soft limit refuse the whole line (the moves of a line
        // start where the plan ends: one move per line at most).
        for (const GcodeAction& a : actions) {
            if (a.kind != GcodeAction::Kind::Move && a.kind != GcodeAction::Kind::Probe)
                continue;
            message = SoftLimitProblem(s.planner.GetKinematics(), s.planner.PathOf(a.item));
            if (!message.empty()) {
                s.gcode = before;
                return kMcInvalidArg;
            }
        }
        // Outputs asked for on a line go with that line's own move.
        std::stable_partition(actions.begin(), actions.end(), [](const GcodeAction& a) {
            return a.kind == GcodeAction::Kind::SyncOutput;
        });
        for (GcodeAction& a : actions) {
            switch (a.kind) {
            case GcodeAction::Kind::Move:
                // A thread cut slower than asked would have the wrong pitch.
                if (a.item.exType == kExThread && a.item.feed > AxisTopSpeed(s, 2)) {
                    message = "the thread needs Z faster than it can go";
                    s.gcode = before;
                    return kMcInvalidArg;
                }
                QueueMove(s, a.item);
                break;
            case GcodeAction::Kind::Spindle: {
                HostEvent e;
                e.setSpindle = true;
                e.rpm = a.rpm;
                e.direction = a.direction;
                e.msg = MSG_SPINDLE_CHANGED;
                e.p1 = a.direction != 0 ? 1 : 0;
                QueueEvent(s, e);
                break;
            }
            case GcodeAction::Kind::SyncOutput: {
                // An output with no mapped I/O is dropped without a message. The stored value
                // already has the polarity applied.
                const SignalState* sig = s.Signal(kSigOutput0 + a.output);
                if (sig->io != 0)
                    s.pendingSync.push_back({sig->io, a.outputOn != sig->activeLow ? 1 : 0});
                break;
            }
            case GcodeAction::Kind::Probe: {
                // A probe queues a barrier start event, the probe move and a done event, and
                // clears probeTouched in between for the new probe.
                HostEvent start;
                start.msg = MSG_PROBE_START;
                start.p1 = a.probeNumber;
                start.viaSyncEntry = true;
                start.barrier = true;
                QueueEvent(s, start);
                s.probeTouched = false;
                QueueMove(s, a.item);
                HostEvent done;
                done.msg = MSG_PROBE_DONE;
                done.viaSyncEntry = true;
                QueueEvent(s, done);
                break;
            }
            case GcodeAction::Kind::End:
                break;
            }
        }
        (void)index;
        return kMcOk;
    });
    if (error != nullptr && errorSize > 0)
        boundedtext::CopyOut(error, errorSize, message);
    return rc;
}

int32_t simCore_Jog(int32_t inst, int32_t axis, int32_t direction, double distance,
                    double percent) {
    // A distance of 0 asks for a continuous jog; any other distance is a relative move of that
    // size. A negative direction gives minus, and 0 or a positive one gives plus. A NaN percent
    // fails the range test, and the feed scales the axis top speed: 6 units/s at 50 gives 3.
    return Locked(inst, [&](InstanceState& s, int32_t, Outbox&) -> int32_t {
        if (axis < 0 || axis >= kMcMaxAxes)
            return kMcAxisNotFound;
        if (!std::isfinite(distance) || !(percent > 0.0 && percent <= 100.0))
            return kMcInvalidParameter;
        if (!s.enabled || !s.planner.PlanEndKnown())
            return kMcNotNow;
        PlanItem item;
        item.feed = AxisTopSpeed(s, axis) * percent / 100.0;
        if (distance == 0.0) {
            item.kind = PlanItem::Kind::JogContinuous;
            item.exType = kExJogContinuous;
            item.jogAxis = axis;
            item.jogDirection = direction < 0 ? -1 : 1;
        } else {
            item.kind = PlanItem::Kind::Line;
            item.exType = kExJogIncremental;
            item.relative = true;
            item.target[static_cast<size_t>(axis)] =
                (direction < 0 ? -1.0 : 1.0) * std::fabs(distance);
        }
        s.planner.Queue(item);
        return kMcOk;
    });
}

// The axis goes to the planner unchecked, and the call always reports kMcOk for a known instance.
int32_t simCore_JogStop(int32_t inst, int32_t axis) {
    return Locked(inst, [&](InstanceState& s, int32_t, Outbox&) -> int32_t {
        s.planner.StopJog(axis);
        return kMcOk;
    });
}

int32_t simCore_WaitIdle(int32_t inst, int32_t timeoutMs) {
    // Polls every 2 ms until the planner is idle and every posted message has been delivered. The
    // deadline is checked only after a poll, so a timeout of 0 or below still checks once before
    // giving kMcNotNow.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        bool busy = true;
        const int32_t rc = Locked(inst, [&](InstanceState& s, int32_t, Outbox&) -> int32_t {
            busy = s.planner.Busy();
            return kMcOk;
        });
        if (rc != kMcOk)
            return rc;
        if (!busy && Messenger::Instance().Delivered() >= Messenger::Instance().Posted())
            return kMcOk;
        if (std::chrono::steady_clock::now() >= deadline)
            return kMcNotNow;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Builds "device/io" and goes through the public lookup and set calls, so the same normalising of
// the state and the same signal follow-up apply.
int32_t simCore_SetIo(int32_t inst, const char* device, const char* io, int32_t state) {
    HMCIO handle = 0;
    if (device == nullptr || io == nullptr)
        return kMcInvalidArg;
    const std::string path =
        boundedtext::TakeIn(device, kMcNameSize) + "/" + boundedtext::TakeIn(io, kMcNameSize);
    const int32_t rc = mcIoGetHandle(inst, path.c_str(), &handle);
    return rc != kMcOk ? rc : mcIoSetState(handle, state);
}

// A null output pointer is skipped, and the counts are narrowed to int32_t.
int32_t simCore_PlannerStats(int32_t inst, int32_t* moves, int32_t* samples, int32_t* queued) {
    return Locked(inst, [&](InstanceState& s, int32_t, Outbox&) -> int32_t {
        if (moves != nullptr)
            *moves = static_cast<int32_t>(s.planner.MovesDone());
        if (samples != nullptr)
            *samples = static_cast<int32_t>(s.samples);
        if (queued != nullptr)
            *queued = s.planner.QueuedItems();
        return kMcOk;
    });
}

// count must lie in 0..kMcMaxMotors, and 0 is allowed and writes nothing.
int32_t simCore_PlannerCounts(int32_t inst, double* counts, int32_t count) {
    return Locked(inst, [&](InstanceState& s, int32_t, Outbox&) -> int32_t {
        if (counts == nullptr || count < 0 || count > kMcMaxMotors)
            return kMcInvalidArg;
        for (int32_t m = 0; m < count; ++m)
            counts[m] = s.planner.Counts(m);
        return kMcOk;
    });
}

// Copies each motor's probe position. Returns 1 when the probe touched and 0 when it did not,
// unless the instance call gives an error code.
int32_t simCore_ProbeTouch(int32_t inst, double* counts, int32_t count, int32_t* completes) {
    return Locked(inst, [&](InstanceState& s, int32_t, Outbox&) -> int32_t {
        if (counts == nullptr || count < 0 || count > kMcMaxMotors)
            return kMcInvalidArg;
        for (int32_t m = 0; m < count; ++m)
            counts[m] = s.motors[size_t(m)].probePos;
        if (completes != nullptr)
            *completes = int32_t(s.probeCompletes);
        return s.probeTouched ? 1 : 0;
    });
}

int32_t simCore_RecordSamples(int32_t inst, const char* path) {
    // The recorder is reset first, so any earlier recording ends even when the new file fails to
    // open. An empty path only stops the recording.
    const std::string file = boundedtext::TakeIn(path, 1024);
    return Locked(inst, [&](InstanceState& s, int32_t, Outbox&) -> int32_t {
        s.recorder.reset();
        if (file.empty())
            return kMcOk;
        auto recorder = std::make_shared<SampleRecorder>();
        if (!recorder->Open(file))
            return kMcInvalidArg;
        s.recorder = std::move(recorder);
        return kMcOk;
    });
}

} // extern "C"
