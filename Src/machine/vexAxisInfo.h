// One host axis as homing needs it: which motors drive it (master first),
// their host records, and the inputs of their home and limit switches as the
// board's signal map places them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "HostApi.h"

class DidazIraDevice;

class vexAxisInfo {
public:
    static constexpr int kMaxMotors = 6;

    vexAxisInfo() { Reset(); }
    void Reset();
    // Reads the axis and its motors from the host; true also for an axis the
    // host has disabled. The record is reset on every failure.
    bool Init(MINSTANCE inst, int axis, DidazIraDevice& device);

    std::string RoleName(int index) const;
    int32_t MotorId(int index) const;
    McMotorInfo MotorInfo(int index) const;
    const std::string& AxisNameText() const { return axisName; }

    uint8_t valid;
    uint8_t isHomeable;
    int32_t axisId;
    std::string axisName;
    McAxisInfo hostAxis;
    int32_t motorCount;
    std::array<std::string, kMaxMotors> motorRole;
    std::array<int32_t, kMaxMotors> motorId;
    std::array<McMotorInfo, kMaxMotors> motorInfo;
    std::array<uint32_t, kMaxMotors> homeMask;
    std::array<uint32_t, kMaxMotors> homeIdle;
    std::array<uint32_t, kMaxMotors> plusLimitMask;
    std::array<uint32_t, kMaxMotors> minusLimitMask;
    uint8_t allHaveHomeSwitch;
    uint8_t slaveHomeSwitchMatch;
    uint8_t slaveHomePolarityMatch;
    uint8_t homeSharesLimit;
};

// The switches of one board motor channel (0..3) in the signal map the
// board was sent: input masks, and whether the home input is active-low.
struct MotorSwitches {
    uint32_t home = 0;
    bool homeActiveLow = false;
    uint32_t plusLimit = 0;
    uint32_t minusLimit = 0;
};
MotorSwitches SwitchesOfMotor(DidazIraDevice& device, int motor);
