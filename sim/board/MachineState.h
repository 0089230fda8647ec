// The board's machine as the firmware sees it: what STAT, EMSG and PLAT
// report, what ENAB, OUTP and MAP set, the motion the MOVE family drives,
// and the switches, homing, probe and spindle around it. One record,
// guarded by the board's state lock; tests move it through BoardSim.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <type_traits>

#include "BoardSim.h"
#include "HomingMotors.h"
#include "MotionState.h"
#include "ProbeState.h"
#include "Protocol.h"
#include "SpindleState.h"
#include "SwitchState.h"

namespace boardsim {

struct MachineState {
    // Reported by STAT (the inputs with the switches' pins driven on top,
    // see MachineInputs.h).
    uint32_t inputs = 0;
    std::array<int32_t, 4> positions{};
    // The entry executing now (the last timed entry consumed).
    int32_t moveId = 0;
    std::array<uint8_t, 4> homingStates{}; // homing writes each motor's on a change
    uint32_t systemErrorCode = 0;
    // Bits 12 (threading) and 13 (device stopped) are the motion's and
    // are not taken from here.
    uint16_t statusFlags = 0;
    uint16_t outputFlags = 0;
    uint32_t spindleValue = 0;
    float spindleRpm = 0.0f;
    int32_t encoder = 0;
    int32_t gcodeLine = 0; // of the executing entry

    // Returned by EMSG while systemErrorCode is non-zero.
    std::string systemErrorText;
    // Returned by PLAT; the probe's touch sets it.
    std::array<int32_t, 4> latch{};

    // Set by the plug-in: the bits of the last OUTP and its mask of the
    // outputs that belong to the motion queue's sync markers.
    uint32_t outputs = 0;
    uint32_t syncMask = 0;
    // What the board drives: OUTP's bits outside the sync mask, and the
    // sync markers' bits as they are executed.
    uint32_t drivenOutputs = 0;
    bool enabled = false;
    uint32_t lastEnableSubCommand = 0;
    uint32_t lastStatWord = 0;
    SignalMapView signalMap;
    // ENAB's packet-timeout sub-commands: suspended while the plug-in
    // reconfigures, and how many such windows were closed.
    bool packetTimeoutSuspended = false;
    uint32_t configWindows = 0;

    // How an ENAB that enables is answered: 0 accepts.
    int32_t enableRefusal = 0;
    int32_t mapRefusal = 0; // MAP answered with this status, the map not taken

    MotionState motion;
    SwitchSet switches;
    HomingMotors homing;
    ProbeState probe;
    SpindleState spindle;
};
// Scripted tests hand the firmware a machine of their own by copy.
static_assert(std::is_copy_assignable_v<MachineState>);

} // namespace boardsim
