// The host's machine model: the state of instances 0..5 behind one mutex,
// loaded from each instance's profile on first use and written back when a
// record changes, and the planner's own clock for instances that have no
// motion device.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "HostState.h"

class HostModel {
public:
    static HostModel& Instance();
    ~HostModel();

    std::mutex& Mutex() { return mutex_; }
    // The caller holds Mutex(). Loads the instance from its profile first.
    InstanceState& State(int32_t inst);
    // Forgets every instance (a host restart in the same process).
    void Reset();

    // Profile write-back of one record; the caller holds Mutex().
    void SaveAxis(int32_t inst, int32_t axis);
    void SaveMotor(int32_t inst, int32_t motor);
    void SaveSignal(int32_t inst, int32_t number);

    // Rebuilds the planner's view of axes and motors; the caller holds Mutex().
    static void RefreshKinematics(InstanceState& state);

    // Starts the 1 kHz clock (once).
    void StartClock();

private:
    HostModel() = default;
    void ClockLoop();

    std::mutex mutex_;
    std::array<InstanceState, 6> instances_{};
    std::atomic<bool> stopClock_{false};
    std::thread clock_;
};

// One planner cycle of an instance, with the host's part of it: the sync
// outputs of a new move, answered stop requests when nobody else answers
// them, and the events that came due. The caller holds the model's mutex;
// messages it needs to send are queued for the delivery thread.
void HostPlannerStep(int32_t inst, InstanceState& state, McPlannerSample* sample, bool ownClock);
