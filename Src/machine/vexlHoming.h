// Homing: the board homes each motor on its own; the plug-in checks that an
// axis can be homed safely, queues one HOME request per motor of the axis
// (master and slave of a gantry together, each on its own switch), starts
// the queue, follows the motors' homing states on every tick, and once all
// are done sets their home positions on the board and in the host and tells
// the host the axis is complete: exactly once per request.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "HostApi.h"
#include "nfThread.h"
#include "vexAxisInfo.h"

class DidazIraDevice;
class MotionHost;
class vexlMotion;
struct StatusSnapshot;

struct HomingInfo {
    static constexpr int kEntries = vexAxisInfo::kMaxMotors;
    uint8_t active = 0;
    uint8_t error = 0;
    std::array<int32_t, kEntries> homePos{};
    std::array<int32_t, kEntries> motorId{-1, -1, -1, -1, -1, -1};
    int32_t masterMotorId = -1;
    double masterCountsPerUnit = 0.0;
    // Per entry, to the axis's end: the motor and the state it ended in
    // (-1 while it homes); ticks its motor-done has failed or its state
    // was not a homing one.
    std::array<int32_t, kEntries> axisMotor{-1, -1, -1, -1, -1, -1};
    std::array<int32_t, kEntries> endState{-1, -1, -1, -1, -1, -1};
    std::array<int32_t, kEntries> retries{};
    // A motor failed while others still homed: they were stopped.
    bool othersStopped = false;
    // Why the axis failed, for the host; empty when a motor's own homing did.
    std::string reason;
};

class vexlHoming {
public:
    using Axes = std::array<vexAxisInfo, kMcMaxAxes>;

    // inst: the host calls' instance; boxInst: the one whose GUI shows boxes.
    vexlHoming(MINSTANCE inst, MINSTANCE boxInst, DidazIraDevice& device, MotionHost& host,
               vexlMotion& motion);
    vexlHoming(const vexlHoming&) = delete;
    vexlHoming& operator=(const vexlHoming&) = delete;

    // MSG_HOME_AXIS on the host's asynchronous thread. `axes` is the
    // caller's copy of the records of the last configuration scan, taken
    // under its lock: a scan may rebuild them meanwhile. 0 started, -13
    // more than two motors, -14 none, -18 any other refusal.
    int32_t HomeAxis(int32_t axis, const Axes& axes);
    // Every tick: the motors' homing states from the tick's status.
    void HomingUpdate(const StatusSnapshot& status);
    // The machine was disabled: the board has stopped homing, so every
    // axis still homing fails now and its motors' slots are released.
    void FailActiveAxes();
    // Some axis is homing.
    bool Active() const { return m_activeAxes > 0; }
    HomingInfo Info(int axis);

private:
    void ResetInfo(int axis);
    void SetActive(int axis, bool on);
    // With the mutex held.
    void HomeDone(int axis, const std::string& text, bool disable);
    bool CheckMultipleHomeSwt(const vexAxisInfo& axis, const Axes& axes);
    bool CheckHomeSwitchActive(const vexAxisInfo& axis);
    int32_t QueueMotors(int axis, const vexAxisInfo& record);
    void ReleaseQueued(int axis);
    void UpdateAxis(int axis, const StatusSnapshot& status, int& idle);
    // One motor of an active axis; false while it still homes.
    bool UpdateMotor(int axis, int entry, int state);
    // A motor that keeps failing its release or reports no homing state:
    // true once the retries are used up (the axis then fails with `text`).
    bool GiveUp(int axis, int entry, const std::string& text);
    void Fail(int axis, const std::string& text);
    void EndAxis(int axis);
    bool SetHomePositions(int axis);
    void SquareAxis(int axis);
    std::string AxisName(int axis) const;

    const MINSTANCE m_inst;
    const MINSTANCE m_boxInst;
    DidazIraDevice& m_device;
    MotionHost& m_host;
    vexlMotion& m_motion;

    // The homing-info mutex: HomeAxis against HomingUpdate and a disable.
    nfMutex m_mutex;
    std::array<HomingInfo, kMcMaxAxes> m_info;
    std::array<std::string, kMcMaxAxes> m_names;
    bool m_homingStarted = false;
    std::atomic<int> m_activeAxes{0};
};
