// The host stand-in's own control surface, beside the host API: hostsim and
// the tests use it to set up the host (build text, profile names) and to read
// what the plug-ins handed to the host (log window lines, last-error texts,
// registrations). Exported by Mach4Core.so with C linkage; reached through
// the dynamic loader (see SimCoreClient.h) like the host API itself.
#pragma once

#include <cstdint>

#include "HostApi.h"

extern "C" {

// Set-up. The build text is what mcCntlGetBuild returns (default "4809").
// Profile names default to "Default" for every instance 0..5. The profile
// folder root defaults to "./Profiles" relative to the working directory at
// core_start.
void simCore_SetBuild(const char* buildText);
void simCore_SetProfileName(int32_t inst, const char* name);
// Lines given to mcCntlLog and mcCntlSetLastError are echoed to stdout when on.
void simCore_SetEcho(int32_t on);

// Records, in arrival order. Get* copy entry `index` into buf (bounded and
// always terminated) and return 0, or -1 when there is no such entry.
int32_t simCore_LogCount(void);
int32_t simCore_GetLog(int32_t index, int32_t* inst, char* buf, int32_t bufSize);
int32_t simCore_LastErrorCount(void);
int32_t simCore_GetLastError(int32_t index, int32_t* inst, char* buf, int32_t bufSize);
int32_t simCore_RegistrationCount(void);
int32_t simCore_GetRegistration(int32_t index, int32_t* pluginId, int32_t* type, char* text,
                                int32_t textSize); // text: "developer|description|version"
void simCore_ClearRecords(void);
// The host functions that were called with an instance's plain number after
// its handle was handed out, comma-separated, each once. simCore_ClearRecords
// forgets them and the handles handed out.
int32_t simCore_PlainInstanceCalls(char* buf, int32_t bufSize);

} // extern "C"

// The host program's side of the model. Results are host status codes.
extern "C" {

// The plug-ins' message entry points, by plug-in id (hostsim registers each
// plug-in it loads). name is the plug-in's name in the host's list.
// The plug-in's own entry points, so called as the host calls them.
typedef int32_t(MC_PLUGIN_CALL* SimPluginMsgFn)(int32_t inst, int32_t msg, int32_t p1, int32_t p2);
void simCore_AddPlugin(int32_t pluginId, const char* name, SimPluginMsgFn msg,
                       SimPluginMsgFn asyncMsg);
void simCore_RemovePlugins(void);
// Forgets the machine state of every instance (as a host restart does).
void simCore_ResetMachine(void);

// Start-up and shut-down of the motion device: the device named by the
// profile's "Preferences"/"MotionDevice", else the first device registered
// for the instance. MSG_START_MOTION_DEV / MSG_STOP_MOTION_DEV go to its
// plug-in on the calling thread; the result is the plug-in's.
int32_t simCore_StartMotionDevice(int32_t inst);
int32_t simCore_StopMotionDevice(int32_t inst);

// One G-code line for the planner; on an error its text goes to error.
int32_t simCore_Gcode(int32_t inst, const char* line, int32_t lineNumber, char* error,
                      int32_t errorSize);
// A jog of one axis: distance 0 is continuous (until simCore_JogStop),
// otherwise incremental; percent of the axis's top speed.
int32_t simCore_Jog(int32_t inst, int32_t axis, int32_t direction, double distance, double percent);
int32_t simCore_JogStop(int32_t inst, int32_t axis);
// Homes one axis (or, with -1, every axis with a home order, in that order):
// MSG_HOME_AXIS to the motion device's plug-in, then waits for its
// mcAxisHomeCompleteWithStatus. 0 when every axis homed.
int32_t simCore_Home(int32_t inst, int32_t axis, int32_t timeoutMs);
// The axes in the order the last homing asked for them (-1 ends the list).
int32_t simCore_HomedOrder(int32_t inst, int32_t* axes, int32_t count);
// Waits until the planner is idle and every message has been delivered.
int32_t simCore_WaitIdle(int32_t inst, int32_t timeoutMs);
// Sets an I/O that a device registered, named "DEVICE" and "IO".
int32_t simCore_SetIo(int32_t inst, const char* device, const char* io, int32_t state);
// Counts since the host started: moves completed, samples made; items queued.
int32_t simCore_PlannerStats(int32_t inst, int32_t* moves, int32_t* samples, int32_t* queued);
// Where the planner has put motors 0..count-1 so far, in counts (the last
// sample it made): what a motion device must have reached once it stops.
int32_t simCore_PlannerCounts(int32_t inst, double* counts, int32_t count);
// The probe touch a motion device reported (mcMotionSetProbePos) for the
// probing cycle under way or the last one: motors 0..count-1 in counts.
// 1 when a touch was reported in that cycle, 0 when none (counts then hold
// the previous touch); *completes counts mcMotionSetProbeComplete since the
// host started.
int32_t simCore_ProbeTouch(int32_t inst, double* counts, int32_t count, int32_t* completes);
// Records the planner's samples to a text file from now on (tab-separated:
// time in s, exType, move id, G-code line, motors 0..7 in counts, the mask of
// motors with a stop request; idle samples only the first after motion).
// A null or empty path ends the recording. kMcInvalidArg when the file
// cannot be written.
int32_t simCore_RecordSamples(int32_t inst, const char* path);

// The operator's controls. Stop execution drops every planned move and event
// and tells the plug-ins with MSG_STOP_EXECUTION; feed hold sets the core's
// "core/inst/CmdFeedHold" register (MSG_REG_CHANGED follows); a package is
// bracketed by MSG_PACKAGE with p1 1 before and 0 after, and holds the
// instance's profile written to disk. Messages go on the calling thread.
int32_t simCore_StopExecution(int32_t inst);
int32_t simCore_FeedHold(int32_t inst, int32_t on);
int32_t simCore_Package(int32_t inst);

} // extern "C"
