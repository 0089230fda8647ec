#include "SimCoreClient.h"

// Looks the symbol up and casts it to the pointer's type; a missing symbol leaves the pointer null
// and names the symbol in error_ only when no earlier failure is recorded there.
template <typename Fn> bool SimCoreClient::Resolve(const char* name, Fn* fn) {
    *fn = reinterpret_cast<Fn>(library_.Symbol(name));
    if (*fn == nullptr && error_.empty())
        error_ = path_ + " lacks " + name;
    return *fn != nullptr;
}

bool SimCoreClient::Load(const std::string& directory) {
    directory_ = directory;
    path_ = directory + "/" + MC_CORE_LIBRARY_NAME;
    // Cleared first so that a second Load reports its own first failure, not an earlier one.
    error_.clear();
    if (!library_.Open(path_)) {
        error_ = library_.LastError();
        return false;
    }
    // The results are joined with &= rather than &&, so each lookup still runs after a failure and
    // every symbol that exists gets its pointer set.
    bool ok = Resolve("core_start", &sim.core_start);
    ok &= Resolve("simCore_SetBuild", &sim.SetBuild);
    ok &= Resolve("simCore_SetProfileName", &sim.SetProfileName);
    ok &= Resolve("simCore_SetEcho", &sim.SetEcho);
    ok &= Resolve("simCore_LogCount", &sim.LogCount);
    ok &= Resolve("simCore_GetLog", &sim.GetLog);
    ok &= Resolve("simCore_LastErrorCount", &sim.LastErrorCount);
    ok &= Resolve("simCore_GetLastError", &sim.GetLastError);
    ok &= Resolve("simCore_RegistrationCount", &sim.RegistrationCount);
    ok &= Resolve("simCore_GetRegistration", &sim.GetRegistration);
    ok &= Resolve("simCore_ClearRecords", &sim.ClearRecords);
    ok &= Resolve("simCore_PlainInstanceCalls", &sim.PlainInstanceCalls);
    ok &= Resolve("simCore_AddPlugin", &sim.AddPlugin);
    ok &= Resolve("simCore_RemovePlugins", &sim.RemovePlugins);
    ok &= Resolve("simCore_ResetMachine", &sim.ResetMachine);
    ok &= Resolve("simCore_StartMotionDevice", &sim.StartMotionDevice);
    ok &= Resolve("simCore_StopMotionDevice", &sim.StopMotionDevice);
    ok &= Resolve("simCore_Gcode", &sim.Gcode);
    ok &= Resolve("simCore_Jog", &sim.Jog);
    ok &= Resolve("simCore_JogStop", &sim.JogStop);
    ok &= Resolve("simCore_Home", &sim.Home);
    ok &= Resolve("simCore_HomedOrder", &sim.HomedOrder);
    ok &= Resolve("simCore_WaitIdle", &sim.WaitIdle);
    ok &= Resolve("simCore_SetIo", &sim.SetIo);
    ok &= Resolve("simCore_PlannerStats", &sim.PlannerStats);
    ok &= Resolve("simCore_PlannerCounts", &sim.PlannerCounts);
    ok &= Resolve("simCore_ProbeTouch", &sim.ProbeTouch);
    ok &= Resolve("simCore_RecordSamples", &sim.RecordSamples);
    ok &= Resolve("simCore_StopExecution", &sim.StopExecution);
    ok &= Resolve("simCore_FeedHold", &sim.FeedHold);
    ok &= Resolve("simCore_Package", &sim.Package);
// Each entry of the list expands to one Resolve into the api member of the same name, matching the
// struct the same list declares.
#define MC_API_FN(name, params, args) ok &= Resolve(#name, &api.name);
#include "HostApiFunctions.inc"
#undef MC_API_FN
    return ok;
}

namespace {

// The stack buffer's size for both text helpers; the Get functions bound and terminate what they
// copy, so a longer entry comes back cut.
constexpr int32_t kTextLimit = 8192;

} // namespace

std::string SimCoreLogText(const SimCoreFunctions& sim, int32_t index, int32_t* inst) {
    char buf[kTextLimit];
    // A nonzero result means there is no such entry and gives an empty string; on 0 the buffer is
    // read up to its terminator.
    return sim.GetLog(index, inst, buf, kTextLimit) == 0 ? std::string(buf) : std::string();
}

std::string SimCoreLastErrorText(const SimCoreFunctions& sim, int32_t index, int32_t* inst) {
    char buf[kTextLimit];
    return sim.GetLastError(index, inst, buf, kTextLimit) == 0 ? std::string(buf) : std::string();
}
