// PROB and PLAT. Arming is refused when it could never work (no probe pin)
// or would trip at once (the probe touches already).
#include "ProbeCommands.h"

#include "MachineInputs.h"
#include "MachineLayout.h"

namespace boardsim {

namespace {

constexpr int32_t kNoProbeInput = 15;
constexpr int32_t kProbingActive = 16;
constexpr int32_t kProbeInputActive = 17;

int32_t Arm(MachineState& m) {
    if (!RoleMapped(m, proto::map::kRoleProbe))
        return kNoProbeInput;
    if (m.probe.armed)
        return kProbingActive;
    if (RoleActive(m, proto::map::kRoleProbe))
        return kProbeInputActive;
    m.probe = ProbeState{true, false, false};
    return proto::PKT_OK;
}

} // namespace

// Disarming is never refused: it also ends the discarding of MOVEs.
void HandleProb(BoardContext& ctx, const Request& request, Answer& answer) {
    MachineState& m = ctx.machine;
    int32_t status = proto::PKT_OK;
    switch (proto::GetU32(request.data + proto::prob::kArm)) {
    case 1:
        status = Arm(m);
        break;
    case 0:
        m.probe = ProbeState{};
        break;
    default:
        status = proto::PKT_INVALID_PARAM;
        break;
    }
    MakeAck(answer, proto::kPROB, status);
}

void HandlePlat(BoardContext& ctx, const Request& request, Answer& answer) {
    uint8_t* reply = MakeResponse(answer, proto::kPLAT, proto::kPlatReplySize);
    for (size_t i = 0; i < ctx.machine.latch.size(); ++i)
        proto::PutI32(reply + proto::plat::kLatched + 4 * i, ctx.machine.latch[i]);
}

} // namespace boardsim
