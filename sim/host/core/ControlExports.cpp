// The host API for control: instance handles, enable, configuration mode,
// cycle stop, directories, units, profile flushing and the plug-in list.
#include <algorithm>
#include <cstdlib>

#include "BoundedText.h"
#include "CoreExport.h"
#include "MachineConfig.h"
#include "SignalLogic.h"

// Gives each function below C linkage and default visibility, so plug-ins can find it by its plain
// name.
#define EXPORT extern "C" VEXL_CORE_EXPORT

namespace {

// mcCntlGetInstanceHandle works only when the build text, read as a number, is at least this. The
// default build "4809" passes; text that does not start with digits reads as 0 and fails.
constexpr int32_t kFirstBuildWithHandles = 3264;

// Resolves a plug-in handle to its name: the simulated plug-in by its fixed id, the others from
// the messenger's plug-in list. An empty result stands for an unknown id, and both callers report
// kMcPluginNotFound for it.
std::string PluginName(HMCPLUG id) {
    if (id == kSimPluginId)
        return "Sim";
    for (const PluginEntry& p : Messenger::Instance().Plugins()) {
        if (p.id == id)
            return p.name;
    }
    return {};
}

// Whether a plug-in is enabled is read from instance 0's profile, whichever instance asks. Before
// Start there is no store, and the answer is false.
bool PluginEnabled(const std::string& name) {
    ProfileStore* store = CoreModel::Instance().Profiles();
    return store != nullptr &&
           machineconfig::PluginEnabled(*store, CoreModel::Instance().ProfileName(0), name);
}

} // namespace

EXPORT int32_t mcCntlGetInstanceHandle(MINSTANCE inst, const char*, MINSTANCE* handle) {
    return WithInstance(inst, [&](InstanceState&, int32_t index, Outbox&) -> int32_t {
        // The build check comes first, so an old build reports kMcNotImplemented even when the
        // handle pointer is null.
        if (std::atoi(CoreModel::Instance().Build().c_str()) < kFirstBuildWithHandles)
            return kMcNotImplemented;
        if (handle == nullptr)
            return kMcInvalidArg;
        *handle = kInstanceHandleTag | index;
        // The handle is the tag ORed with the instance number. InstanceOf turns it back by taking
        // the low 8 bits as the number and requiring the remaining bits to equal the tag. Noting
        // the hand-out feeds the record of later calls that still pass the plain number.
        CoreModel::Instance().GetRecords().HandOutInstanceHandle(index);
        return kMcOk;
    });
}

EXPORT int32_t mcCntlEnable(MINSTANCE inst, int32_t enable) {
    return WithInstance(inst, [&](InstanceState& s, int32_t index, Outbox& out) {
        return signallogic::SetEnabled(s, index, enable != 0, false, out);
    });
}

EXPORT int32_t mcCntlIsEnabled(MINSTANCE inst, int32_t* enabled) {
    return WithInstance(inst, [&](InstanceState& s, int32_t, Outbox&) -> int32_t {
        if (enabled == nullptr)
            return kMcInvalidArg;
        *enabled = s.enabled ? 1 : 0;
        return kMcOk;
    });
}

EXPORT int32_t mcCntlConfigStart(MINSTANCE inst) {
    return WithInstance(inst, [&](InstanceState& s, int32_t index, Outbox& out) -> int32_t {
        // The flag changes under the model lock; MSG_CONFIG_START is sent on this thread only
        // after WithInstance releases that lock.
        s.configuring = true;
        out.Now(index, MSG_CONFIG_START, 0, 0);
        return kMcOk;
    });
}

EXPORT int32_t mcCntlConfigStop(MINSTANCE inst) {
    // The flush below runs after WithInstance returns, so it runs outside the lock and after
    // MSG_CONFIG_END has gone out. It is skipped when the instance checks failed, and its own
    // result does not change the status.
    const int32_t rc =
        WithInstance(inst, [&](InstanceState& s, int32_t index, Outbox& out) -> int32_t {
            s.configuring = false;
            out.Now(index, MSG_CONFIG_END, 0, 0);
            return kMcOk;
        });
    // The end of a configuration is the end of a run of record writes.
    if (ProfileStore* store = CoreModel::Instance().Profiles(); rc == kMcOk && store != nullptr)
        store->FlushAll();
    return rc;
}

EXPORT int32_t mcCntlCycleStop(MINSTANCE inst) {
    // The planner is stopped and the queued sync items and pending events are dropped in one
    // locked step. Plug-ins hear MSG_CYCLE_STOP only after that.
    return WithInstance(inst, [&](InstanceState& s, int32_t index, Outbox& out) -> int32_t {
        s.planner.Stop();
        s.syncQueues.clear();
        s.events.clear();
        out.Now(index, MSG_CYCLE_STOP, 0, 0);
        return kMcOk;
    });
}

EXPORT int32_t mcCntlGetMachDir(MINSTANCE inst, char* buf, int32_t bufSize) {
    return WithInstance(inst, [&](InstanceState&, int32_t, Outbox&) -> int32_t {
        // A directory longer than the buffer is cut and still reported as kMcOk. Only a null
        // buffer or a size of zero or less gives kMcInvalidArg.
        return boundedtext::CopyOut(buf, bufSize, CoreModel::Instance().Directory())
                   ? kMcOk
                   : kMcInvalidArg;
    });
}

EXPORT int32_t mcCntlGetUnitsCurrent(MINSTANCE inst, int32_t* units) {
    return WithInstance(inst, [&](InstanceState& s, int32_t, Outbox&) -> int32_t {
        if (units == nullptr)
            return kMcInvalidArg;
        *units = s.unitsCurrent;
        return kMcOk;
    });
}

EXPORT int32_t mcCntlGetUnitsDefault(MINSTANCE inst, int32_t* units) {
    return WithInstance(inst, [&](InstanceState& s, int32_t, Outbox&) -> int32_t {
        if (units == nullptr)
            return kMcInvalidArg;
        *units = s.unitsDefault;
        return kMcOk;
    });
}

namespace {

// Calls WithInstance with a lambda that does nothing, only for its started and instance checks.
// The caller name it records is this function's, for both exports. A failed flush becomes
// kMcInvalidState.
int32_t FlushProfiles(MINSTANCE inst) {
    const int32_t rc =
        WithInstance(inst, [](InstanceState&, int32_t, Outbox&) { return int32_t{kMcOk}; });
    if (rc != kMcOk)
        return rc;
    ProfileStore* store = CoreModel::Instance().Profiles();
    return store == nullptr || store->FlushAll() ? kMcOk : kMcInvalidState;
}

} // namespace

// The machine's records are staged; these put them on disk.
EXPORT int32_t mcProfileFlush(MINSTANCE inst) {
    return FlushProfiles(inst);
}

EXPORT int32_t mcProfileSave(MINSTANCE inst) {
    return FlushProfiles(inst);
}

EXPORT int32_t mcPluginGetEnabled(HMCPLUG id, int32_t* enabled) {
    // This function takes no instance, so only the started check applies. An unknown id is
    // reported before a null result pointer.
    return Guarded([&]() -> int32_t {
        if (!CoreModel::Instance().Started())
            return kMcApiInit;
        const std::string name = PluginName(id);
        if (name.empty())
            return kMcPluginNotFound;
        if (enabled == nullptr)
            return kMcInvalidArg;
        *enabled = PluginEnabled(name) ? 1 : 0;
        return kMcOk;
    });
}

EXPORT int32_t mcPluginGetNextHandle(int32_t type, HMCPLUG current, HMCPLUG* next) {
    return Guarded([&]() -> int32_t {
        if (!CoreModel::Instance().Started())
            return kMcApiInit;
        if (next == nullptr)
            return kMcInvalidArg;
        // The simulated plug-in is always listed, whatever type is asked for. A type of -1 takes
        // every plug-in; any other type takes only registered plug-ins whose type shares a bit
        // with it.
        std::vector<HMCPLUG> ids{kSimPluginId};
        for (const PluginEntry& p : Messenger::Instance().Plugins()) {
            Registration reg;
            const bool registered = CoreModel::Instance().GetRecords().FindRegistration(p.id, &reg);
            if (type == -1 || (registered && (reg.type & type) != 0))
                ids.push_back(p.id);
        }
        // Sorting lets a caller step through the list by passing back each returned handle as
        // current. With ids 3, 5 and 9, current 5 gives 9, and current 9 gives kMcNoData.
        std::sort(ids.begin(), ids.end());
        for (HMCPLUG id : ids) {
            if (id > current) {
                *next = id;
                return kMcOk;
            }
        }
        return kMcNoData;
    });
}

EXPORT int32_t mcPluginGetInfoStruct(HMCPLUG id, McPluginInfo* info) {
    return Guarded([&]() -> int32_t {
        if (!CoreModel::Instance().Started())
            return kMcApiInit;
        const std::string name = PluginName(id);
        if (name.empty())
            return kMcPluginNotFound;
        if (info == nullptr)
            return kMcInvalidArg;
        *info = McPluginInfo{};
        info->id = id;
        info->enabled = PluginEnabled(name) ? 1 : 0;
        boundedtext::CopyOut(info->name, sizeof info->name, name);
        Registration reg;
        // The simulated plug-in has no registration, so its texts are set here. Any other plug-in
        // whose registration is not found keeps reg's default values, type included.
        if (id == kSimPluginId) {
            reg.developer = "Host";
            reg.description = "Simulated motion";
            reg.version = "1.0";
        } else {
            CoreModel::Instance().GetRecords().FindRegistration(id, &reg);
        }
        info->type = reg.type;
        boundedtext::CopyOut(info->developer, sizeof info->developer, reg.developer);
        boundedtext::CopyOut(info->description, sizeof info->description, reg.description);
        boundedtext::CopyOut(info->version, sizeof info->version, reg.version);
        return kMcOk;
    });
}
