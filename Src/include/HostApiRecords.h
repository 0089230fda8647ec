// The records, signal numbers and execution types that cross the host API:
// what the host fills for a plug-in (axes, motors, signals, I/O, devices,
// registers, plug-ins, planner samples) in our own layout. Included by
// HostApi.h; the plug-in and the host stand-in share it.
#pragma once

#include <cstdint>

typedef int32_t HMCPLUG;
typedef int32_t HMCDEV;
typedef int32_t HMCIO;
typedef int32_t HMCSIG;
typedef int32_t HMCREG;

// Sizes of the host's tables.
constexpr int32_t kMcMaxAxes = 12;
constexpr int32_t kMcAxisMotorSlots = 6;
constexpr int32_t kMcMaxMotors = 8;
constexpr int32_t kMcMaxMpgs = 12;
constexpr int32_t kMcMaxSpindleRanges = 20;
constexpr int32_t kMcNameSize = 64;
constexpr int32_t kMcTextSize = 128;

// Status codes beyond those of HostApi.h's enum.
constexpr int32_t kMcNoMoreData = -11;    // same number as kMcNoData
constexpr int32_t kMcPlannerNoSync = -40; // no synchronised position from the planner

// I/O kinds for mcIoRegister.
constexpr int32_t kMcIoInput = 1;
constexpr int32_t kMcIoOutput = 2;

// Units: bit 1 set means millimetres.
constexpr int32_t kMcUnitsInch = 200;
constexpr int32_t kMcUnitsMm = 210;

// Signal numbers: inputs 0..207, outputs 1000..1169.
constexpr int32_t kMcFirstInputSignal = 0;
constexpr int32_t kMcLastInputSignal = 207;
constexpr int32_t kMcFirstOutputSignal = 1000;
constexpr int32_t kMcLastOutputSignal = 1169;
constexpr int32_t kSigInput0 = 1;        // "Input #0" .. "Input #63"
constexpr int32_t kSigMotorHome0 = 65;   // "Motor m Home" = 65 + m
constexpr int32_t kSigMotorPlus0 = 97;   // "Motor m ++" = 97 + m
constexpr int32_t kSigMotorMinus0 = 129; // "Motor m --" = 129 + m
constexpr int32_t kSigProbe = 161;
constexpr int32_t kSigIndex = 162;
constexpr int32_t kSigLimitOverrideIn = 163;
constexpr int32_t kSigEStop = 164;
constexpr int32_t kSigProbe1 = 183;      // "Probe1".."Probe3" = 183..185
constexpr int32_t kSigAxisPlus0 = 1000;  // "X++" = 1000 + 3 * axis (axes 0..5)
constexpr int32_t kSigAxisMinus0 = 1001; // "X--" = 1001 + 3 * axis
constexpr int32_t kSigAxisHome0 = 1002;  // "X Home" = 1002 + 3 * axis
constexpr int32_t kSigOutput0 = 1050;    // "Output #0" .. "Output #63"
constexpr int32_t kSigMachineEnabled = 1120;
constexpr int32_t kSigLimitOverride = 1137;
constexpr int32_t kSigSpindleOn = 1141;
constexpr int32_t kSigSpindleFwd = 1142;
constexpr int32_t kSigSpindleRev = 1143;

// Execution types of planner samples.
enum McExType : int32_t {
    kExNone = -1,
    kExDwell = 0,
    kExLine = 1,
    kExRapid = 2,
    kExArc = 3,
    kExThread = 4,
    kExTap = 5,
    kExRigidTap = 6,
    kExProbe = 7,
    kExJogContinuous = 8,
    kExJogIncremental = 9,
    kExSpinOn = 10,
    kExSpinOff = 11,
    kExSpinForward = 12,
    kExSpinReverse = 13,
    kExFileChange = 14,
    kExStopRequest = 15,
};

// One planner sample: one cycle (1 ms) of every motor's target position in
// motor counts. The plug-in may write the delta slots.
struct McPlannerSample {
    double position[kMcMaxMotors];
    int32_t stopRequest[kMcMaxMotors]; // the host wants mcMotionSetStill for this motor
    int32_t delta[kMcMaxMotors];       // scratch for the plug-in
    int32_t moveId;
    int32_t exId;
    int32_t exType;   // McExType
    double cycleTime; // seconds
    int32_t gcodeLine;
    int32_t syncOutputQueue; // -1 = none; drain with mcMotionGetSyncOutput
};

struct McAxisInfo {
    int32_t id;
    int32_t enabled;
    int32_t homeOrder; // 0 = not homed
    int32_t homeInPlace;
    int32_t homeDirection; // 0 towards minus, 1 towards plus
    double homeOffset;     // units
    double homeSpeedPercent;
    double softMin;
    double softMax;
    int32_t softEnabled;
    int32_t motors[kMcAxisMotorSlots]; // host motor ids, -1 = empty; slot 0 is the master
    char name[16];
};

struct McMotorInfo {
    int32_t id;
    double countsPerUnit;
    double maxVelocity; // counts per second
    double maxAccel;    // counts per second squared
    int32_t reverse;    // direction polarity
    int32_t enabled;
    int32_t axis; // the axis that drives it, -1 none (read only)
};

struct McSignalInfo {
    int32_t number;
    int32_t isOutput;
    int32_t enabled;
    int32_t activeLow;
    HMCIO mappedIo; // 0 = not mapped
    int32_t state;
    char name[kMcNameSize];
};

struct McIoInfo {
    HMCIO handle;
    HMCDEV device;
    int32_t kind; // kMcIoInput or kMcIoOutput
    int32_t state;
    char name[kMcNameSize];
    char description[kMcTextSize];
};

struct McDeviceInfo {
    HMCDEV handle;
    HMCPLUG plugin;
    int32_t inst;
    int32_t type;
    char name[kMcNameSize];
    char description[kMcTextSize];
};

struct McRegInfo {
    HMCREG handle;
    HMCDEV device; // 0 for the core's own registers
    int32_t userData;
    int32_t value;
    char name[kMcTextSize]; // path, e.g. "core/inst/CmdFeedHold" or "Device/Name"
    char description[kMcTextSize];
};

struct McPluginInfo {
    HMCPLUG id;
    int32_t type;
    int32_t enabled;
    char name[kMcNameSize];
    char developer[kMcNameSize];
    char description[kMcTextSize];
    char version[32];
};
