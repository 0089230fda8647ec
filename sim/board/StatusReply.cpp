// STAT: the board's status, filled from its machine state; older firmware
// answers with the first 68 bytes only.
#include "SessionCommands.h"

#include "MachineInputs.h"
#include "MachineLoop.h"
#include "MotionExecutor.h"

namespace boardsim {

// Fills the STAT reply from the board's machine state, after storing the request's word in
// m.lastStatWord; the reply length is the old-firmware size when config.oldFirmware is set and the
// full size otherwise.
void HandleStat(BoardContext& ctx, const Request& request, Answer& answer) {
    namespace st = proto::stat;
    MachineState& m = ctx.machine;
    m.lastStatWord = request.Word();

    const size_t size = ctx.config.oldFirmware ? proto::kStatReplyOldSize : proto::kStatReplySize;
    uint8_t* reply = MakeResponse(answer, proto::kSTAT, size);
    proto::PutU32(reply + st::kInputs, EffectiveInputs(m));
    for (size_t i = 0; i < m.positions.size(); ++i)
        proto::PutI32(reply + st::kPositions + 4 * i, m.positions[i]);
    proto::PutI32(reply + st::kMoveId, m.moveId);
    proto::PutI32(reply + st::kFreeEntries, FreeEntriesReported(m));
    for (size_t i = 0; i < m.homingStates.size(); ++i)
        reply[st::kHomingStates + i] = m.homingStates[i];
    proto::PutU32(reply + st::kSysErrorCode, m.systemErrorCode);
    proto::PutU32(reply + st::kDeviceTimeMs, ctx.deviceTimeMs);
    // The threading and stopped bits of the stored flags are cleared and MachineStatusFlags' bits
    // are ORed in, so those two bits always come from the live motion state while every other
    // stored flag passes through.
    const uint16_t motionBits = st::kFlagThreading | st::kFlagStopped;
    proto::PutU16(reply + st::kFlags,
                  uint16_t((m.statusFlags & ~motionBits) | MachineStatusFlags(m)));
    proto::PutU16(reply + st::kOutputFlags, m.outputFlags);
    proto::PutU32(reply + st::kSpindleValue, m.spindleValue);
    proto::PutU32(reply + st::kOutputsDriven, m.drivenOutputs);
    proto::PutF32(reply + st::kSpindleRpm, m.spindleRpm);
    proto::PutI32(reply + st::kEncoder, m.encoder);
    // The G-code line is written only when the chosen size reaches past its four bytes; the
    // shorter old-firmware reply can end before it.
    if (size >= st::kGcodeLine + 4)
        proto::PutI32(reply + st::kGcodeLine, m.gcodeLine);
}

} // namespace boardsim
