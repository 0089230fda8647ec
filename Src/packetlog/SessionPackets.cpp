// Fields of the session's packets: enable, status, identity, sync, device
// messages, outputs and the firmware commands.
#include <cstdio>
#include <string>

#include "FirmwareConstants.h"
#include "FirmwareLayout.h"
#include "PacketDecoders.h"
#include "PacketStatusNames.h"
#include "Protocol.h"

namespace packetlog {

namespace {

// The error message text of an EMSG reply: the whole reply after the header.
constexpr size_t kEmsgTextBytes = proto::kEmsgReplySize - proto::kHeaderSize;
// A device message is bounded by the largest packet the host accepts.
constexpr size_t kDeviceMessageTextBytes = proto::kMaxPacket - proto::kHeaderSize;

// Null for any other value, and the caller then shows the sub-command in hex.
const char* EnabSubCommandName(uint32_t subCommand) {
    switch (subCommand) {
    case proto::kEnabNoCmd:
        return "No Cmd";
    case proto::kEnabPktTimeoutOk:
        return "PktTimeout OK";
    case proto::kEnabPktTimeoutNotOk:
        return "PktTimeout Not OK";
    case proto::kEnabCommsClose:
        return "Comms Close";
    }
    return nullptr;
}

// Names of the set status flag bits, e.g. "(probe-done,stopped)".
std::string StatusFlagNames(uint16_t flags) {
    // The table's order, not the bit order, fixes the order of the names; bits missing from the
    // table are not named.
    static const struct {
        uint16_t bit;
        const char* name;
    } kFlags[] = {
        {proto::stat::kFlagProbeTriggered, "probe-triggered"},
        {proto::stat::kFlagProbeDone, "probe-done"},
        {proto::stat::kFlagThreadRpmLow, "thread-rpm-low"},
        {proto::stat::kFlagThreading, "threading"},
        {proto::stat::kFlagStopped, "stopped"},
    };
    std::string names;
    for (const auto& flag : kFlags) {
        if ((flags & flag.bit) == 0)
            continue;
        names += names.empty() ? "(" : ",";
        names += flag.name;
    }
    // Empty when no listed bit is set; otherwise the names are closed with a parenthesis.
    return names.empty() ? names : names + ")";
}

// Three consecutive 32-bit values joined by dots: 1, 4 and 2 give "1.4.2".
std::string Version(const PacketView& packet, size_t offset) {
    return std::to_string(packet.I32(offset)) + "." + std::to_string(packet.I32(offset + 4)) + "." +
           std::to_string(packet.I32(offset + 8));
}

} // namespace

void DecodeAck(const PacketView& packet, FieldList& fields) {
    // The status word sits right after the 4-byte code; its name is added only when it is not
    // PKT_OK.
    const int32_t status = packet.I32(4);
    fields.Int("status", status);
    if (status != proto::PKT_OK)
        fields.Raw("(" + PacketStatusName(status) + ")");
}

void DecodeEnabRequest(const PacketView& packet, FieldList& fields) {
    const uint32_t word = packet.U32(4);
    // Bit 0 is the enable flag; the sub-command is taken separately through its mask.
    fields.Int("enable", word & 1u);
    if (const char* name = EnabSubCommandName(word & proto::kEnabSubCommandMask))
        fields.Raw(std::string("cmd=\"") + name + "\"");
    else
        fields.Hex("cmd", word & proto::kEnabSubCommandMask);
    // Bits between the enable bit and the sub-command carry nothing.
    if ((word & ~(proto::kEnabSubCommandMask | 1u)) != 0)
        fields.Hex("word", word);
}

void DecodeStatRequest(const PacketView& packet, FieldList& fields) {
    fields.Int("spindleRunning", packet.U32(4));
}

void DecodeStatReply(const PacketView& packet, FieldList& fields) {
    namespace s = proto::stat;
    fields.Hex("inputs", packet.U32(s::kInputs));
    fields.I32Array("pos", packet, s::kPositions);
    fields.Int("moveId", packet.I32(s::kMoveId));
    fields.Int("free", packet.I32(s::kFreeEntries));
    fields.U8Array("homing", packet, s::kHomingStates);
    const int32_t sysError = packet.I32(s::kSysErrorCode);
    fields.Int("sysErr", sysError);
    // A zero error code is shown as a number only, without a name.
    if (sysError != 0)
        fields.Raw("(" + PacketStatusName(sysError) + ")");
    fields.Raw("time=" + std::to_string(packet.U32(s::kDeviceTimeMs)) + "ms");
    const uint16_t flags = packet.U16(s::kFlags);
    fields.Hex("flags", flags, 4);
    // The flag names go right after the hex value they explain.
    fields.Append(StatusFlagNames(flags));
    fields.Hex("outFlags", packet.U16(s::kOutputFlags), 4);
    fields.Int("spindle", packet.U32(s::kSpindleValue));
    fields.Hex("driven", packet.U32(s::kOutputsDriven));
    fields.Float("rpm", packet.F32(s::kSpindleRpm));
    fields.Int("encoder", packet.I32(s::kEncoder));
    // The older, shorter reply ends before the G-code line.
    if (packet.Length() >= s::kGcodeLine + 4)
        fields.Int("line", packet.I32(s::kGcodeLine));
}

void DecodeInfoRequest(const PacketView& packet, FieldList& fields) {
    fields.Int("word", packet.U32(4));
    fields.Hex("crc", packet.U32(proto::info::kCrc));
}

void DecodeInfoReply(const PacketView& packet, FieldList& fields) {
    DecodeAck(packet, fields);
    fields.Word("boot", Version(packet, proto::info::kBootVersion).c_str());
    fields.Word("fw", Version(packet, proto::info::kFirmwareVersion).c_str());
    fields.Int("type", packet.U8(proto::info::kDeviceType));
    // Only bits 4 and 5 of the byte are kept: 0x2A gives 2.
    fields.Int("pcb", (packet.U8(proto::info::kPcbByte) >> 4) & 0x3);
    fields.Text("serial", packet, proto::info::kSerial, proto::info::kSerialSize);
}

void DecodeEchoRequest(const PacketView& packet, FieldList& fields) {
    fields.Int("seq", packet.U32(4));
    fields.Raw("time=" + std::to_string(packet.U32(8)) + "ms");
}

void DecodeEchoReply(const PacketView& packet, FieldList& fields) {
    DecodeAck(packet, fields);
    // Sequence and time sit 4 bytes later than in the request, after the status word that
    // DecodeAck reads.
    fields.Int("seq", packet.U32(8));
    fields.Raw("time=" + std::to_string(packet.U32(12)) + "ms");
}

// These commands carry nothing past their code, so no fields are shown.
void DecodeCodeOnlyRequest(const PacketView&, FieldList&) {}

void DecodeEmsgReply(const PacketView& packet, FieldList& fields) {
    DecodeAck(packet, fields);
    // The text is bounded by the fixed reply size, not by the packet length.
    fields.Text("text", packet, proto::kHeaderSize, kEmsgTextBytes);
}

void DecodeOutpRequest(const PacketView& packet, FieldList& fields) {
    fields.Hex("outputs", packet.U32(4));
    fields.Hex("syncMask", packet.U32(8));
}

void DecodeBootRequest(const PacketView& packet, FieldList& fields) {
    const uint32_t word = packet.U32(4);
    fields.Hex("word", word);
    // The two words are checked against constants from different scopes; any other value is still
    // shown, with a note.
    if (word == proto::boot::kStartApplication)
        fields.Raw("(start application)");
    else if (word == proto::kBootEnterLoader)
        fields.Raw("(enter boot loader)");
    else
        fields.Raw("(unknown word)");
}

void DecodeProgRequest(const PacketView& packet, FieldList& fields) {
    fields.Int("block", packet.I32(4));
}

void DecodeDeviceMessage(const PacketView& packet, FieldList& fields) {
    // Bounded by the largest packet the host accepts, minus the header.
    fields.Text("text", packet, proto::kHeaderSize, kDeviceMessageTextBytes);
}

} // namespace packetlog
