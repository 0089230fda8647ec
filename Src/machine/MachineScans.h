// The host's machine description checked against what the board can do:
// the four motors (into the configuration packet's motor fields) and the
// twelve axes (into the axis records homing works from). Each returns the
// error flag that keeps the machine from being enabled.
#pragma once

#include <array>
#include <cstdint>

#include "HostApi.h"
#include "SlaveSquaring.h"
#include "vexAxisInfo.h"

class ConfigPacket;
class DidazIraDevice;

// The plug-in's own per-motor settings.
struct MotorOutputSettings {
    std::array<int32_t, 4> stepDirMode{1, 1, 1, 1};  // 0 general outputs, 1 even, 2 odd pins
    std::array<int32_t, 4> stepPolarity{};
    std::array<int32_t, 4> pulseWidthUs{5, 5, 5, 5};
};

// inst: the host calls' instance; boxInst: the instance whose GUI shows boxes.
bool ScanMotorCfg(MINSTANCE inst, MINSTANCE boxInst, const MotorOutputSettings& settings,
                  ConfigPacket& config);
bool ScanAxisConfig(MINSTANCE inst, DidazIraDevice& device,
                    std::array<vexAxisInfo, kMcMaxAxes>& axes);
// The master of every slave motor of a valid record: entry 0 of its axis.
MotorMasters AxisMotorMasters(const std::array<vexAxisInfo, kMcMaxAxes>& axes);
