// The host's homing cycle: axes in home order, one at a time. An axis homed
// in place, or any axis while no plug-in is the motion device, takes its
// home position at once; otherwise the motion device's plug-in gets
// MSG_HOME_AXIS through its asynchronous entry and the host waits for
// mcAxisHomeCompleteWithStatus (a refusal ends the cycle).
#pragma GCC visibility push(default)
#include "SimCoreControl.h"
#pragma GCC visibility pop

#include <algorithm>
#include <chrono>
#include <thread>

#include "SignalLogic.h"

namespace {

// One homing step, decided under the lock so that the wait loop below can run without it. byDevice
// is false when the axis homes in place or no motion device exists. plugin is the motion plug-in
// at planning time.
struct Step {
    int32_t axis;
    bool byDevice;
    HMCPLUG plugin;
};

} // namespace

// axis -1 homes every enabled axis whose home order is above zero. A single enabled axis homes
// whatever its order. A disabled single axis gives no steps and returns kMcOk.
extern "C" int32_t simCore_Home(int32_t inst, int32_t axis, int32_t timeoutMs) {
    std::vector<Step> steps;
    const int32_t rc = WithInstance(inst, [&](InstanceState& s, int32_t, Outbox&) -> int32_t {
        if (axis < -1 || axis >= kMcMaxAxes)
            return kMcAxisNotFound;
        if (s.homing.running)
            return kMcNotNow;
        std::vector<std::pair<int32_t, int32_t>> order; // (home order, axis)
        for (int32_t a = 0; a < kMcMaxAxes; ++a) {
            const McAxisInfo& info = s.axes[static_cast<size_t>(a)];
            if (info.enabled && (a == axis || (axis < 0 && info.homeOrder > 0)))
                order.emplace_back(info.homeOrder, a);
        }
        // Sorting by the pairs orders axes by home order, with axis number breaking ties: axes 0,
        // 1 and 2 with orders 2, 1, 1 home as 1, 2, 0.
        std::sort(order.begin(), order.end());
        for (const auto& [rank, a] : order)
            steps.push_back(
                {a, s.motionDevice && !s.axes[static_cast<size_t>(a)].homeInPlace, s.motionPlugin});
        // A fresh state clears the previous cycle's homedOrder. Setting running under the same
        // lock makes a concurrent call get kMcNotNow.
        s.homing = HomingState{};
        s.homing.running = true;
        return kMcOk;
    });
    if (rc != kMcOk)
        return rc;

    int32_t result = kMcOk;
    for (const Step& step : steps) {
        if (!step.byDevice) {
            // The planner takes the home offset, and each motor on the axis copies its counts into
            // reportedPos so that read-back positions match at once.
            WithInstance(inst, [&](InstanceState& s, int32_t index, Outbox& out) -> int32_t {
                s.planner.SetAxis(step.axis, s.axes[static_cast<size_t>(step.axis)].homeOffset);
                for (MotorState& m : s.motors) {
                    if (m.info.axis == step.axis)
                        m.reportedPos = s.planner.Counts(m.info.id);
                }
                s.homing.homedOrder.push_back(step.axis);
                if (step.axis < 6)
                    signallogic::SetSignal(s, index, 1129 + step.axis, true, out);
                return kMcOk;
            });
            continue;
        }
        // The axis and a cleared answered flag are set before posting, so that the completion and
        // the refusal callback find this axis waiting.
        WithInstance(inst, [&](InstanceState& s, int32_t, Outbox&) -> int32_t {
            s.homing.axis = step.axis;
            s.homing.answered = false;
            s.homing.homedOrder.push_back(step.axis);
            return kMcOk;
        });
        const int32_t number = inst & 0xFF;
        Messenger::Instance().Post(
            number, MSG_HOME_AXIS, step.axis, 0, step.plugin, Messenger::Entry::Async,
            [number, step](int32_t refusal) {
                if (refusal == kMcOk)
                    return;
                WithInstance(number, [&](InstanceState& s, int32_t, Outbox&) -> int32_t {
                    if (s.homing.axis == step.axis && !s.homing.answered) {
                        s.homing.answered = true;
                        s.homing.success = false;
                    }
                    return kMcOk;
                });
            });
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        bool answered = false;
        bool success = false;
        // Polls every 2 ms and holds the lock only briefly, so that the completion call can update
        // the homing state in between.
        while (!answered && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            WithInstance(inst, [&](InstanceState& s, int32_t, Outbox&) -> int32_t {
                answered = s.homing.answered;
                success = s.homing.success;
                return kMcOk;
            });
        }
        // A timeout gives kMcNotNow and a failed answer gives kMcInvalidState; either ends the
        // cycle. The failing axis stays in homedOrder because it was added before the wait.
        if (!answered || !success) {
            result = answered ? kMcInvalidState : kMcNotNow;
            break;
        }
    }
    // Runs on success and failure alike, so that a later call can start a new cycle.
    WithInstance(inst, [&](InstanceState& s, int32_t, Outbox&) -> int32_t {
        s.homing.running = false;
        s.homing.axis = -1;
        return kMcOk;
    });
    return result;
}

// Writes at most count - 1 axes, then a -1 terminator. Count 3 with homed order {2, 0, 1} writes
// {2, 0, -1}; count 1 writes only -1.
extern "C" int32_t simCore_HomedOrder(int32_t inst, int32_t* axes, int32_t count) {
    return WithInstance(inst, [&](InstanceState& s, int32_t, Outbox&) -> int32_t {
        if (axes == nullptr || count <= 0)
            return kMcInvalidArg;
        int32_t i = 0;
        for (; i < count - 1 && i < static_cast<int32_t>(s.homing.homedOrder.size()); ++i)
            axes[i] = s.homing.homedOrder[static_cast<size_t>(i)];
        axes[i] = -1;
        return kMcOk;
    });
}
