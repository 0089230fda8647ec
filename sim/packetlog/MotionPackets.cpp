// Fields of the motion packets: segments, stop, positions, homing, probing,
// spindle and encoder. The layouts are fixed by the firmware; the offsets are
// written out here because nothing else in the bench reads these packets.
#include <algorithm>
#include <string>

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
// The HOME word that starts the queued motors instead of queueing one.
constexpr int32_t kHomeStartQueue = -1;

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

void DecodeHomeRequest(const PacketView& packet, FieldList& fields) {
    const int32_t motor = packet.I32(4);
    if (motor == kHomeStartQueue) {
        fields.Word("request", "start");
        return;
    }
    // A motor-done request is the queued packet with these three cleared.
    const bool done = packet.I32(8) == 0 && packet.I32(16) == 0 && packet.I32(20) == 0;
    fields.Word("request", done ? "done" : "queue");
    fields.Int("motor", motor);
    fields.Int("dir", packet.I32(8));
    fields.Int("stepsPerInch", packet.I32(12));
    fields.Int("vel", packet.I32(16));
    fields.Int("accel", packet.I32(20));
    fields.Int("vel/4", packet.I32(24));
    fields.Int("accel28", packet.I32(28));
    fields.Int("f32", packet.I32(32));
    fields.Int("f36", packet.I32(36));
    fields.Int("stepsPerInch40", packet.I32(40));
    fields.Int("f44", packet.I32(44));
    fields.Int("f48", packet.I32(48));
}

void DecodeProbRequest(const PacketView& packet, FieldList& fields) {
    fields.Int("arm", packet.U32(4));
    if (packet.U32(8) != 0)
        fields.Hex("w8", packet.U32(8));
}

void DecodePlatReply(const PacketView& packet, FieldList& fields) {
    DecodeAck(packet, fields);
    fields.I32Array("latch", packet, 12);
}

void DecodeSpndRequest(const PacketView& packet, FieldList& fields) {
    fields.Int("value", packet.U32(4));
    fields.Float("rpm", packet.F32(8));
}

void DecodeEposRequest(const PacketView& packet, FieldList& fields) {
    fields.Int("count", packet.I32(4));
}

} // namespace packetlog
