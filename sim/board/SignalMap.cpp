// MAP: stored whole once its size is right (the table checks it); the e-stop
// role is evaluated against the inputs after every change.
#include "SignalMap.h"

#include "MachineInputs.h"
#include "MachineLoop.h"

namespace boardsim {

namespace {

static_assert(SignalMapView::kRoles == size_t(proto::map::kRoleCount));

template <size_t N> void ReadWords(const uint8_t* from, std::array<uint32_t, N>& to) {
    for (size_t i = 0; i < N; ++i)
        to[i] = proto::GetU32(from + 4 * i);
}

} // namespace

void HandleMap(BoardContext& ctx, const Request& request, Answer& answer) {
    namespace mp = proto::map;
    if (ctx.machine.mapRefusal != 0) {
        MakeAck(answer, proto::kMAP, ctx.machine.mapRefusal);
        return;
    }
    SignalMapView& map = ctx.machine.signalMap;
    ReadWords(request.data + mp::kRoleMasks, map.roleMasks);
    ReadWords(request.data + mp::kActiveHigh, map.activeHigh);
    ReadWords(request.data + mp::kChargePumpMasks, map.chargePumpMasks);
    ReadWords(request.data + mp::kChargePumpActiveHigh, map.chargePumpActiveHigh);
    map.received = true;
    // A new map may make the present inputs an e-stop.
    ApplyEStop(ctx.machine);
    MakeAck(answer, proto::kMAP, proto::PKT_OK);
}

// Each e-stop bit has its own level: active when set if it is in the
// active-high entry, when clear otherwise. Any one bit at its active level is
// an e-stop, as any one of several e-stop switches stops the machine.
bool EStopActive(const MachineState& machine) {
    return RoleActive(machine, proto::map::kRoleEStop);
}

// An e-stop drops the enable, and with it the motion, at once.
void ApplyEStop(MachineState& machine) {
    if (machine.enabled && EStopActive(machine))
        DropEnable(machine, kHomingEStop);
}

} // namespace boardsim
