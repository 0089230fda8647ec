// The host's core API as this plug-in uses it: value types, status codes,
// message numbers, the core functions (HostApiFunctions.inc) and the entry
// points that the host calls in a plug-in. The plug-in and the host stand-in
// both compile against this one header.
#pragma once

#include <cstdint>

typedef int32_t MINSTANCE;  // instance number 0..5, or an instance handle
typedef int32_t HMCPLUG;    // plug-in id handed out by the host
typedef int32_t HMCDEV;     // device handle
typedef int32_t HMCIO;      // I/O handle
typedef int32_t HMCSIG;     // signal handle
typedef int32_t HMCREG;     // register handle

#include "HostApiRecords.h"

// Host status codes: 0 success, negative failures (names in the log's tables).
enum HostStatus : int32_t {
    kMcOk = 0,
    kMcInvalidInstance = -1,
    kMcInvalidArg = -2,
    kMcInvalidProfile = -4,
    kMcNoData = -11,
    kMcNotImplemented = -13,
    kMcMotorNotFound = -14,
    kMcInvalidParameter = -15,
    kMcAxisNotFound = -16,
    kMcApiInit = -17,
    kMcNotNow = -18,
    kMcNotCreated = -19,
    kMcSignalNotFound = -20,
    kMcIoNotFound = -21,
    kMcPluginNotFound = -23,
    kMcDeviceNotFound = -24,
    kMcInvalidState = -25,
    kMcRegisterNotFound = -27,
    kMcFileNotFound = -33,
    kMcLowestStatus = -53,
};

// Host messages passed to mcPluginMsg / mcPluginAsyncMsg.
enum HostMessage : int32_t {
    MSG_CHANGE_TOOL = 1000,
    MSG_CHANGE_TOOL_DONE = 1001,
    MSG_CYCLE_STOP = 1002,
    MSG_CONFIG_END = 1003,
    MSG_CONFIG_START = 1004,
    MSG_CYCLE_START = 1005,
    MSG_DREF_AXIS = 1006,
    MSG_DRYRUN_DONE = 1007,
    MSG_ENABLE = 1008,
    MSG_GCODE_LINE = 1009,
    MSG_HOME_AXIS = 1010,
    MSG_HOME_AXIS_DONE = 1011,
    MSG_IO_CHANGED = 1012,
    MSG_JOG = 1013,
    MSG_PROBE_DONE = 1014,
    MSG_PROBE_START = 1015,
    MSG_RESET_CNTL = 1016,
    MSG_REWIND_FILE = 1017,
    MSG_SIG_CHANGED = 1018,
    MSG_START_MOTION_DEV = 1019,
    MSG_STOP_EXECUTION = 1020,
    MSG_STOP_MOTION_DEV = 1021,
    MSG_REG_CHANGED = 1022,
    MSG_SPINDLE_CHANGED = 1023,
    MSG_RESERVED1 = 1024,
    MSG_GCODE_LOADED = 1025,
    MSG_GCODE_MESSAGE = 1026,
    MSG_SET_MOTOR_ZERO = 1027,
    MSG_GCODE_VAR_CHANGED = 1028,
    MSG_GCODE_FILE_CHANGED = 1029,
    MSG_GUI_FOCUS = 1030,
    MSG_THREAD_START = 1031,
    MSG_PLUGIN_ENABLE = 1032,
    MSG_PACKAGE = 1033,
    MSG_REG_COMMAND = 1034,
    MSG_VERIFY_AXIS = 1035,
    MSG_GUI_ENABLE_TIMERS = 1036,
    MSG_TOOL_OFFSET_CHANGED = 1037,
    MSG_WORK_OFFSET_CHANGED = 1038,
    MSG_TIMEOUT = 1039,
};

// The plug-in type word for a motion device with I/O (as registered).
constexpr int32_t kMcPluginTypeMotionDevice = 0x3B;

// The core library's file name and its start-up function. The host calls a
// plug-in's entry points with the Windows API calling convention (stdcall
// on 32-bit Windows); other systems have only one.
#if defined(_WIN32)
#define MC_CORE_LIBRARY_NAME "Mach4Core.dll"
#define MC_PLUGIN_CALL __stdcall
#else
#define MC_CORE_LIBRARY_NAME "Mach4Core.so"
#define MC_PLUGIN_CALL
#endif
typedef int32_t (*McCoreStartFn)(void);

extern "C" {

// Core functions. In the plug-in these are forwarders (hidden); in the host
// stand-in they are the exported implementations.
#define MC_API_FN(name, params, args) int32_t name params;
#include "HostApiFunctions.inc"
#undef MC_API_FN

}  // extern "C"

// The nine entry points a plug-in exports, as the host resolves them.
typedef int32_t(MC_PLUGIN_CALL* McPluginLoadFn)(HMCPLUG id);
typedef int32_t(MC_PLUGIN_CALL* McPluginInitFn)(MINSTANCE inst, HMCPLUG id);
typedef int32_t(MC_PLUGIN_CALL* McPluginCleanupFn)(MINSTANCE inst);
typedef int32_t(MC_PLUGIN_CALL* McPluginMsgFn)(MINSTANCE inst, int32_t msg, int32_t p1, int32_t p2);
typedef int32_t(MC_PLUGIN_CALL* McPluginConfigFn)(MINSTANCE inst);
typedef int32_t(MC_PLUGIN_CALL* McPluginUnloadFn)(void);
