/*
 * Turns a STAT reply into a StatusSnapshot field by field, reading each value at its offset from
 * proto::stat through the proto byte readers. The flag questions test single bits of the flags
 * word. The decoder fills every field the reply carries, while systemErrorText and positionsSet
 * keep their defaults for the caller to set.
 */
#include "StatusSnapshot.h"

#include "Protocol.h"

namespace {

bool Flag(uint16_t flags, uint16_t bit) { return (flags & bit) != 0; }

}  // namespace

bool StatusSnapshot::ProbeTriggered() const {
    return Flag(flags, proto::stat::kFlagProbeTriggered);
}
bool StatusSnapshot::ProbeDone() const { return Flag(flags, proto::stat::kFlagProbeDone); }
bool StatusSnapshot::ThreadingRpmLow() const { return Flag(flags, proto::stat::kFlagThreadRpmLow); }
bool StatusSnapshot::Threading() const { return Flag(flags, proto::stat::kFlagThreading); }
bool StatusSnapshot::DeviceStopped() const { return Flag(flags, proto::stat::kFlagStopped); }

StatusSnapshot DecodeStatusReply(const uint8_t* reply, size_t length) {
    StatusSnapshot s;
    // A null or short reply gives the default snapshot with valid false, so callers check valid
    // before using any field; a longer reply is read from its first kStatReplySize bytes.
    if (reply == nullptr || length < proto::kStatReplySize)
        return s;
    namespace st = proto::stat;
    s.valid = true;
    s.inputs = proto::GetU32(reply + st::kInputs);
    // Positions are consecutive 4-byte values, so motor i is at kPositions + 4*i; the homing
    // states below are single bytes.
    for (size_t i = 0; i < s.positions.size(); ++i)
        s.positions[i] = proto::GetI32(reply + st::kPositions + 4 * i);
    s.moveId = proto::GetI32(reply + st::kMoveId);
    s.freeEntries = proto::GetI32(reply + st::kFreeEntries);
    for (size_t i = 0; i < s.homingStates.size(); ++i)
        s.homingStates[i] = reply[st::kHomingStates + i];
    s.systemError = proto::GetI32(reply + st::kSysErrorCode);
    s.deviceTimeMs = proto::GetU32(reply + st::kDeviceTimeMs);
    s.flags = proto::GetU16(reply + st::kFlags);
    s.outputFlags = proto::GetU16(reply + st::kOutputFlags);
    s.spindleValue = proto::GetI32(reply + st::kSpindleValue);
    s.outputsDriven = proto::GetU32(reply + st::kOutputsDriven);
    s.spindleRpm = proto::GetF32(reply + st::kSpindleRpm);
    s.encoder = proto::GetI32(reply + st::kEncoder);
    s.gcodeLine = proto::GetI32(reply + st::kGcodeLine);
    return s;
}
