// The operator's controls on the host model (SimCoreControl.h): stop
// execution, feed hold and package creation, each told to the plug-ins the
// way the host tells them.
#pragma GCC visibility push(default)
#include "SimCoreControl.h"
#pragma GCC visibility pop

#include "ExportHelpers.h"

extern "C" {

int32_t simCore_StopExecution(int32_t inst) {
    return WithInstance(inst, [&](InstanceState& s, int32_t index, Outbox& out) -> int32_t {
        // Nothing planned survives a stop: moves, events, outputs waiting
        // for a move, and the probing cycle. The running move brakes within
        // the limits, then the device is asked to confirm the stop.
        s.planner.Stop();
        s.syncQueues.clear();
        s.pendingSync.clear();
        s.events.clear();
        s.probeTouched = false;
        out.Now(index, MSG_STOP_EXECUTION, 0, 0);
        return kMcOk;
    });
}

int32_t simCore_FeedHold(int32_t inst, int32_t on) {
    HMCREG reg = 0;
    const int32_t rc = mcRegGetHandle(inst, "core/inst/CmdFeedHold", &reg);
    return rc != kMcOk ? rc : mcRegSetValueLong(reg, on != 0 ? 1 : 0);
}

int32_t simCore_Package(int32_t inst) {
    int32_t rc = WithInstance(inst, [&](InstanceState&, int32_t index, Outbox& out) -> int32_t {
        out.Now(index, MSG_PACKAGE, 1, 0);
        return kMcOk;
    });
    if (rc != kMcOk)
        return rc;
    // The package holds the profile as it is now.
    ProfileStore* store = CoreModel::Instance().Profiles();
    if (store != nullptr && !store->FlushAll())
        rc = kMcInvalidState;
    WithInstance(inst, [&](InstanceState&, int32_t index, Outbox& out) -> int32_t {
        out.Now(index, MSG_PACKAGE, 0, 0);
        return kMcOk;
    });
    return rc;
}

} // extern "C"
