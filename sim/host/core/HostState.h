// The host's state of one instance: signals and I/O, devices, registers, axes
// and motors, spindle and MPGs, the control flags and the planner. Everything
// here is guarded by HostModel's mutex; nothing in it calls out.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "GcodeInterpreter.h"
#include "HostApi.h"
#include "Planner.h"
#include "SampleRecorder.h"

struct SignalState {
    bool enabled = false;
    bool activeLow = false;
    HMCIO io = 0;
    bool state = false;
    std::string mapDevice; // mapping kept by names, resolved when the I/O registers
    std::string mapIo;
};

struct IoEntry {
    bool live = false;
    HMCDEV device = 0;
    int32_t kind = kMcIoInput;
    int32_t state = 0;
    std::string name;
    std::string description;
};

struct DeviceEntry {
    HMCPLUG plugin = 0;
    int32_t type = 0;
    std::string name;
    std::string description;
};

struct RegisterEntry {
    HMCDEV device = 0;
    int32_t userData = 0;
    int32_t value = 0;
    std::string path;
    std::string description;
};

struct MotorState {
    McMotorInfo info{};
    bool registered = false;  // a motion device took it
    double reportedPos = 0.0; // last mcMotionSetPos
    double reportedVel = 0.0;
    bool reported = false;
    double probePos = 0.0;
    int32_t homePos = 0;
};

struct SpindleState {
    int32_t range = 0;
    std::array<double, kMcMaxSpindleRanges> maxRpm{};
    std::array<double, kMcMaxSpindleRanges> accelTime{};
    std::array<double, kMcMaxSpindleRanges> decelTime{};
    double commandRpm = 0.0;
    int32_t direction = 0; // 1 forward, -1 reverse, 0 off
    double sensorRpm = 0.0;
};

struct MpgState {
    int32_t enabled = -1;
    double accel = 0.0;
    double rate = 0.0;
    std::string encoderReg; // register path
};

struct SyncOutput {
    HMCIO io = 0;
    int32_t state = 0;
};

// What the host does when the planner reaches one of its queued events.
struct HostEvent {
    int32_t msg = 0; // 0: none
    int32_t p1 = 0, p2 = 0;
    bool viaSyncEntry = false;
    bool barrier = false; // the planner waits until the message is delivered
    bool setSpindle = false;
    double rpm = 0.0;
    int32_t direction = 0;
};

struct HomingState {
    bool running = false;
    int32_t axis = -1;     // the axis the host waits for
    bool answered = false; // mcAxisHomeCompleteWithStatus came
    bool success = false;
    std::vector<int32_t> homedOrder;
};

struct InstanceState {
    bool loaded = false;
    std::array<SignalState, kMcLastInputSignal + 1> inputs{};
    std::array<SignalState, kMcLastOutputSignal - kMcFirstOutputSignal + 1> outputs{};
    std::vector<IoEntry> ios;         // index + 1 is the handle's index
    std::vector<DeviceEntry> devices; // likewise
    std::vector<RegisterEntry> registers;
    std::array<McAxisInfo, kMcMaxAxes> axes{};
    std::array<MotorState, kMcMaxMotors> motors{};
    SpindleState spindle;
    std::array<MpgState, kMcMaxMpgs> mpgs{};

    bool enabled = false;
    bool configuring = false;
    int32_t unitsDefault = kMcUnitsMm;
    int32_t unitsCurrent = kMcUnitsMm;
    double cycleTime = 0.001;
    int32_t reportedMoveId = 0;

    // The motion device: the plug-in that takes the planner's samples.
    bool motionDevice = false;
    HMCPLUG motionPlugin = 0;

    Planner planner;
    GcodeInterpreter gcode;
    std::vector<SyncOutput> pendingSync; // go with the next move
    std::map<int32_t, std::vector<SyncOutput>> syncQueues;
    int32_t nextSyncQueue = 1;
    HomingState homing;
    std::map<int32_t, HostEvent> events;
    int32_t nextEventId = 1;
    uint64_t barrierSeq = 0;
    bool probeTouched = false;
    uint32_t probeCompletes = 0; // mcMotionSetProbeComplete calls
    std::array<double, kMcMaxMotors> pushedPos{};
    uint32_t pushedMask = 0;
    uint64_t samples = 0;
    std::shared_ptr<SampleRecorder> recorder; // the planner's samples to a file, when asked

    SignalState* Signal(int32_t number) {
        if (number >= 0 && number <= kMcLastInputSignal)
            return &inputs[static_cast<size_t>(number)];
        if (number >= kMcFirstOutputSignal && number <= kMcLastOutputSignal)
            return &outputs[static_cast<size_t>(number - kMcFirstOutputSignal)];
        return nullptr;
    }
    IoEntry* Io(int32_t index) {
        if (index < 1 || index > static_cast<int32_t>(ios.size()))
            return nullptr;
        IoEntry* io = &ios[static_cast<size_t>(index - 1)];
        return io->live ? io : nullptr;
    }
    DeviceEntry* Device(int32_t index) {
        if (index < 1 || index > static_cast<int32_t>(devices.size()))
            return nullptr;
        return &devices[static_cast<size_t>(index - 1)];
    }
    RegisterEntry* Register(int32_t index) {
        if (index < 1 || index > static_cast<int32_t>(registers.size()))
            return nullptr;
        return &registers[static_cast<size_t>(index - 1)];
    }
    MotorState* Motor(int32_t id) {
        if (id < 0 || id >= kMcMaxMotors)
            return nullptr;
        return &motors[static_cast<size_t>(id)];
    }
};
