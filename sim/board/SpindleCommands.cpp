// SPND and EPOS, checked against the last CFG's spindle and encoder bytes.
#include "SpindleCommands.h"

#include <cmath>

#include "MachineLayout.h"
#include "MotionWire.h"
#include "SpindleConfig.h"
#include "SpindleSimulation.h"

namespace boardsim {

// A speed needs an output pin; 0 is always taken (the plug-in sends 0 to a
// machine without one).
void HandleSpnd(BoardContext& ctx, const Request& request, Answer& answer) {
    MachineState& m = ctx.machine;
    const SpindleConfig c = ReadSpindleConfig(m);
    const uint32_t value = proto::GetU32(request.data + proto::spnd::kValue);
    const float rpm = proto::GetF32(request.data + proto::spnd::kRpm);
    int32_t status = proto::PKT_OK;
    if (!std::isfinite(rpm) || (!c.pulseOutput && value > kMaxPwmDuty))
        status = proto::PKT_INVALID_PARAM;
    else if (c.pin == 0 && value != 0)
        status = proto::PKT_NO_SPINDLE_DEVICE;
    else
        CommandSpindle(m, value, rpm);
    MakeAck(answer, proto::kSPND, status);
}

void HandleEpos(BoardContext& ctx, const Request& request, Answer& answer) {
    MachineState& m = ctx.machine;
    int32_t status = proto::PKT_OK;
    if (ReadSpindleConfig(m).encoderType == 0)
        status = motion::kNotAllowed; // no encoder to set
    else
        m.encoder = proto::GetI32(request.data + proto::epos::kCount);
    MakeAck(answer, proto::kEPOS, status);
}

} // namespace boardsim
