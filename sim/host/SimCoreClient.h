// Loads the core library through the platform loader and resolves its start
// function, the host API and the stand-in's control surface by name, the way
// the host program and the plug-in reach it.
#pragma once

#include <string>

#include "DynamicLibrary.h"
#include "HostApi.h"
#include "SimCoreControl.h"

struct SimCoreFunctions {
    McCoreStartFn core_start = nullptr;
    decltype(&::simCore_SetBuild) SetBuild = nullptr;
    decltype(&::simCore_SetProfileName) SetProfileName = nullptr;
    decltype(&::simCore_SetEcho) SetEcho = nullptr;
    decltype(&::simCore_LogCount) LogCount = nullptr;
    decltype(&::simCore_GetLog) GetLog = nullptr;
    decltype(&::simCore_LastErrorCount) LastErrorCount = nullptr;
    decltype(&::simCore_GetLastError) GetLastError = nullptr;
    decltype(&::simCore_RegistrationCount) RegistrationCount = nullptr;
    decltype(&::simCore_GetRegistration) GetRegistration = nullptr;
    decltype(&::simCore_ClearRecords) ClearRecords = nullptr;
    decltype(&::simCore_PlainInstanceCalls) PlainInstanceCalls = nullptr;
    decltype(&::simCore_AddPlugin) AddPlugin = nullptr;
    decltype(&::simCore_RemovePlugins) RemovePlugins = nullptr;
    decltype(&::simCore_ResetMachine) ResetMachine = nullptr;
    decltype(&::simCore_StartMotionDevice) StartMotionDevice = nullptr;
    decltype(&::simCore_StopMotionDevice) StopMotionDevice = nullptr;
    decltype(&::simCore_Gcode) Gcode = nullptr;
    decltype(&::simCore_Jog) Jog = nullptr;
    decltype(&::simCore_JogStop) JogStop = nullptr;
    decltype(&::simCore_Home) Home = nullptr;
    decltype(&::simCore_HomedOrder) HomedOrder = nullptr;
    decltype(&::simCore_WaitIdle) WaitIdle = nullptr;
    decltype(&::simCore_SetIo) SetIo = nullptr;
    decltype(&::simCore_PlannerStats) PlannerStats = nullptr;
    decltype(&::simCore_PlannerCounts) PlannerCounts = nullptr;
    decltype(&::simCore_ProbeTouch) ProbeTouch = nullptr;
    decltype(&::simCore_RecordSamples) RecordSamples = nullptr;
    decltype(&::simCore_StopExecution) StopExecution = nullptr;
    decltype(&::simCore_FeedHold) FeedHold = nullptr;
    decltype(&::simCore_Package) Package = nullptr;
};

// The host API functions, one typed pointer per entry of the list.
struct HostApiFunctions {
#define MC_API_FN(name, params, args) decltype(&::name) name = nullptr;
#include "HostApiFunctions.inc"
#undef MC_API_FN
};

class SimCoreClient {
public:
    // Loads <directory>/Mach4Core.so and resolves everything; false with
    // Error() set when the library or any function is missing.
    bool Load(const std::string& directory);
    // Calls core_start.
    int32_t Start() const { return sim.core_start(); }

    const std::string& Error() const { return error_; }
    const std::string& Path() const { return path_; }
    const std::string& Directory() const { return directory_; }
    void* Symbol(const char* name) const { return library_.Symbol(name); }

    SimCoreFunctions sim;
    HostApiFunctions api;

private:
    template <typename Fn> bool Resolve(const char* name, Fn* fn);

    platform::DynamicLibrary library_;
    std::string directory_;
    std::string path_;
    std::string error_;
};

// The text of a log line or last-error entry (empty when there is none).
std::string SimCoreLogText(const SimCoreFunctions& sim, int32_t index, int32_t* inst);
std::string SimCoreLastErrorText(const SimCoreFunctions& sim, int32_t index, int32_t* inst);
