// Fields of the motion packets: segments, stop, positions, homing, probing,
// spindle and encoder. The MOVE, STOP and SPOS offsets are written out here;
// the machine packets' come from the wire layouts both ends share.
#include <algorithm>
#include <string>

#include "MachineLayout.h"
#include "PacketDecoders.h"

namespace packetlog {

namespace {

constexpr size_t kMoveEntries = 8;
constexpr size_t kMoveEntrySize = 40;
constexpr size_t kMoveMaxEntries = 12;
// Move ids that mark an entry as something other than a segment.
constexpr int32_t kSyncOutputMarker = -999;
constexpr int32_t kThreadingStartMarker = -998;
constexpr int32_t kThreadingStopMarker = -997;

void MoveEntry(const PacketView& packet, size_t at, FieldList& fields) {
    const int32_t id = packet.I32(at);
    fields.Raw("|");
    switch (id) {
    case kSyncOutputMarker:
        fields.Raw("sync-out");
        fields.Hex("on", packet.U32(at + 8), 1);
        fields.Hex("off", packet.U32(at + 24), 1);
        return;
    case kThreadingStartMarker:
        fields.Raw("thread-start");
        return;
    case kThreadingStopMarker:
        fields.Raw("thread-stop");
        return;
    }
    fields.Int("id", id);
    fields.Int("line", packet.I32(at + 4));
    fields.I32Array("d", packet, at + 8);
    fields.I32Array("v", packet, at + 24);
}

} // namespace

void DecodeMoveRequest(const PacketView& packet, FieldList& fields) {
    const uint32_t count = packet.U32(4);
    fields.Int("entries", count);
    const size_t held =
        packet.Length() < kMoveEntries ? 0 : (packet.Length() - kMoveEntries) / kMoveEntrySize;
    if (count != held || count == 0 || count > kMoveMaxEntries)
        fields.Raw("(packet holds " + std::to_string(held) + ")");
    const size_t shown = std::min<size_t>({count, held, kMoveMaxEntries});
    for (size_t k = 0; k < shown; ++k)
        MoveEntry(packet, kMoveEntries + kMoveEntrySize * k, fields);
}

void DecodeStopRequest(const PacketView& packet, FieldList& fields) {
    if (packet.U32(4) != 0)
        fields.Hex("word", packet.U32(4));
}

void DecodeSposRequest(const PacketView& packet, FieldList& fields) {
    fields.U8Array("set", packet, 20);
    fields.I32Array("pos", packet, 4);
}

// The queue request's fields; a motor-done request repeats the queued
// packet with direction, velocity and acceleration 0, so it shows the rest.
void DecodeHomeRequest(const PacketView& packet, FieldList& fields) {
    namespace hm = proto::home;
    const int32_t motor = packet.I32(hm::kMotor);
    if (motor == hm::kStartQueue) {
        fields.Word("request", "start");
        for (size_t at = hm::kDirection; at < hm::kSize; at += 4) {
            if (packet.I32(at) != 0) {
                fields.Raw("(fields after the motor not 0)");
                break;
            }
        }
        return;
    }
    const bool done = packet.I32(hm::kVelocity) == 0 && packet.I32(hm::kAcceleration) == 0;
    fields.Word("request", done ? "done" : "queue");
    fields.Int("motor", motor);
    const int32_t direction = packet.I32(hm::kDirection);
    if (!done && (direction == 0 || direction == 1))
        fields.Word("dir", direction == 1 ? "plus" : "minus");
    else if (!done || direction != 0)
        fields.Int("dir", direction);
    fields.Int("stepsPerInch", packet.I32(hm::kStepsPerInch));
    if (!done) {
        fields.Int("vel", packet.I32(hm::kVelocity));
        fields.Int("accel", packet.I32(hm::kAcceleration));
    }
    fields.Int("backOffVel", packet.I32(hm::kBackOffVelocity));
    fields.Int("backOffAccel", packet.I32(hm::kBackOffAcceleration));
    fields.Int("p32", packet.I32(hm::kParam500a));
    fields.Int("p36", packet.I32(hm::kParam500b));
    // The second copy of steps per inch, shown only when it differs.
    if (packet.I32(hm::kStepsPerInch2) != packet.I32(hm::kStepsPerInch))
        fields.Int("stepsPerInch40", packet.I32(hm::kStepsPerInch2));
    fields.Int("backOff", packet.I32(hm::kBackOffDistance));
    fields.Int("clear", packet.I32(hm::kClearDistance));
}

void DecodeProbRequest(const PacketView& packet, FieldList& fields) {
    const uint32_t arm = packet.U32(proto::prob::kArm);
    if (arm <= 1)
        fields.Word("probe", arm == 1 ? "arm" : "disarm");
    else
        fields.Int("probe", arm);
    if (packet.U32(8) != 0)
        fields.Hex("w8", packet.U32(8));
}

void DecodePlatReply(const PacketView& packet, FieldList& fields) {
    DecodeAck(packet, fields);
    fields.I32Array("latch", packet, proto::plat::kLatched);
}

// The value is a PWM duty or a frequency as the CFG says; the log cannot tell.
void DecodeSpndRequest(const PacketView& packet, FieldList& fields) {
    fields.Int("value", packet.U32(proto::spnd::kValue));
    fields.Float("rpm", packet.F32(proto::spnd::kRpm));
}

void DecodeEposRequest(const PacketView& packet, FieldList& fields) {
    fields.Int("count", packet.I32(proto::epos::kCount));
}

} // namespace packetlog
