// The session commands that set or read a little state: ENAB, ECHO, EMSG
// and OUTP. STAT and INFO have files of their own.
#include "SessionCommands.h"

#include "MotionWire.h"

#include <algorithm>

#include "MachineLoop.h"
#include "SignalMap.h"

namespace boardsim {

// An enable may be refused (e-stop, not configured); a disable never is, so
// the plug-in can always bring the board to rest. The sub-command of an
// accepted request brackets a reconfiguration ("PktTimeout OK" ... "Not OK")
// or ends the session ("Comms Close", which also disables). Disabled, the
// board empties its motion queue and stops where it is, fails its homing
// and turns the spindle's output off.
void HandleEnab(BoardContext& ctx, const Request& request, Answer& answer) {
    MachineState& m = ctx.machine;
    const uint32_t word = request.Word();
    const uint32_t subCommand = word & proto::kEnabSubCommandMask;
    const bool enable = (word & 1u) != 0 && subCommand != proto::kEnabCommsClose;
    m.lastEnableSubCommand = subCommand;
    if (enable && EStopActive(m)) {
        MakeAck(answer, proto::kENAB, proto::PKT_ESTOP_ACTIVE);
        return;
    }
    if (enable && m.enableRefusal != 0) {
        MakeAck(answer, proto::kENAB, m.enableRefusal);
        return;
    }
    if (enable)
        m.enabled = true;
    else
        DropEnable(m, kHomingDisabled);
    // Enabling again acknowledges a stop the board made on its own.
    if (enable && m.systemErrorCode == motion::kUnderrunError) {
        m.systemErrorCode = 0;
        m.systemErrorText.clear();
    }
    switch (subCommand) {
    case proto::kEnabPktTimeoutOk:
        m.packetTimeoutSuspended = true;
        break;
    case proto::kEnabPktTimeoutNotOk:
        if (m.packetTimeoutSuspended)
            ++m.configWindows;
        m.packetTimeoutSuspended = false;
        break;
    case proto::kEnabCommsClose:
        // The host is gone: nothing is being configured any more.
        m.packetTimeoutSuspended = false;
        break;
    default:
        break;
    }
    MakeAck(answer, proto::kENAB, proto::PKT_OK);
}

void HandleEcho(BoardContext& ctx, const Request& request, Answer& answer) {
    const uint32_t sequence = request.Word();
    const uint32_t time = proto::GetU32(request.data + 8);

    // What a reply left over from the exchange before would carry.
    EchoMemory before = ctx.echo;
    if (!before.valid) {
        before.sequence = sequence - 1;
        before.time = time - 1;
    }
    answer.staleEcho.assign(proto::kEchoReplySize, 0);
    proto::PutU32(answer.staleEcho.data(), proto::kECHO);
    proto::PutU32(answer.staleEcho.data() + 8, before.sequence);
    proto::PutU32(answer.staleEcho.data() + 12, before.time);

    uint8_t* reply = MakeResponse(answer, proto::kECHO, proto::kEchoReplySize);
    proto::PutU32(reply + 8, sequence);
    proto::PutU32(reply + 12, time);
    answer.isEcho = true;
    ctx.echo = EchoMemory{true, sequence, time};
}

void HandleEmsg(BoardContext& ctx, const Request& request, Answer& answer) {
    uint8_t* reply = MakeResponse(answer, proto::kEMSG, proto::kEmsgReplySize);
    if (ctx.machine.systemErrorCode == 0)
        return;
    const std::string& text = ctx.machine.systemErrorText;
    const size_t n = std::min(text.size(), kMaxErrorText);
    std::copy_n(text.data(), n, reply + kEmsgTextOffset);
}

// The outputs in the sync mask belong to the motion queue's sync markers:
// OUTP leaves the board driving them as the markers last set them.
void HandleOutp(BoardContext& ctx, const Request& request, Answer& answer) {
    MachineState& m = ctx.machine;
    m.outputs = request.Word();
    m.syncMask = proto::GetU32(request.data + 8);
    m.drivenOutputs = (m.drivenOutputs & m.syncMask) | (m.outputs & ~m.syncMask);
    MakeAck(answer, proto::kOUTP, proto::PKT_OK);
}

} // namespace boardsim
