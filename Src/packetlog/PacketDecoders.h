// The field decoders of each command, one per packet kind. Each reads
// through a bounded view, so a packet shorter than its layout cannot make
// them read past its end.
#pragma once

#include "FieldList.h"

namespace packetlog {

// An ACK, or a refusal in place of a response: the status word and its name.
void DecodeAck(const PacketView& packet, FieldList& fields);

// The session: enable, status, identity, sync, messages, outputs, firmware.
void DecodeEnabRequest(const PacketView& packet, FieldList& fields);
void DecodeStatRequest(const PacketView& packet, FieldList& fields);
void DecodeStatReply(const PacketView& packet, FieldList& fields);
void DecodeInfoRequest(const PacketView& packet, FieldList& fields);
void DecodeInfoReply(const PacketView& packet, FieldList& fields);
void DecodeEchoRequest(const PacketView& packet, FieldList& fields);
void DecodeEchoReply(const PacketView& packet, FieldList& fields);
void DecodeCodeOnlyRequest(const PacketView& packet, FieldList& fields);
void DecodeEmsgReply(const PacketView& packet, FieldList& fields);
void DecodeOutpRequest(const PacketView& packet, FieldList& fields);
void DecodeBootRequest(const PacketView& packet, FieldList& fields);
void DecodeProgRequest(const PacketView& packet, FieldList& fields);
void DecodeDeviceMessage(const PacketView& packet, FieldList& fields);

// Motion: segments, stop, positions, homing, probing, spindle, encoder.
void DecodeMoveRequest(const PacketView& packet, FieldList& fields);
void DecodeStopRequest(const PacketView& packet, FieldList& fields);
void DecodeSposRequest(const PacketView& packet, FieldList& fields);
void DecodeHomeRequest(const PacketView& packet, FieldList& fields);
void DecodeProbRequest(const PacketView& packet, FieldList& fields);
void DecodePlatReply(const PacketView& packet, FieldList& fields);
void DecodeSpndRequest(const PacketView& packet, FieldList& fields);
void DecodeEposRequest(const PacketView& packet, FieldList& fields);

// Configuration: the device configuration and the signal map.
void DecodeCfgRequest(const PacketView& packet, FieldList& fields);
void DecodeMapRequest(const PacketView& packet, FieldList& fields);

} // namespace packetlog
