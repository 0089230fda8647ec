// The STAT and INFO decoders on arbitrary replies, and what the upper layers
// derive from the decoded fields (names, model features).
#include <cstddef>
#include <cstdint>

#include "DeviceTypes.h"
#include "FuzzTarget.h"
#include "InfoReply.h"
#include "ModelFeatures.h"
#include "Protocol.h"
#include "StatusNames.h"
#include "StatusSnapshot.h"

namespace {

// Any bytes are decoded as a STAT reply: the snapshot must be valid exactly when the buffer holds
// a whole reply. A valid snapshot must hold the raw input and G-code line words read at their
// protocol offsets, so a decoder reading a field at another offset fails here.
void Status(const uint8_t* data, size_t size) {
    const StatusSnapshot s = DecodeStatusReply(data, size);
    FUZZ_CHECK(s.valid == (size >= proto::kStatReplySize));
    if (!s.valid)
        return;
    // Reached only when size is at least kStatReplySize, the size the decoder itself requires
    // before it marks the snapshot valid.
    FUZZ_CHECK(s.inputs == proto::GetU32(data + proto::stat::kInputs));
    FUZZ_CHECK(s.gcodeLine == proto::GetI32(data + proto::stat::kGcodeLine));
    (void)s.ProbeTriggered();
    (void)s.DeviceStopped();
    (void)PacketStatusName(s.systemError);
    (void)DeviceStatusName(s.systemError);
}

// The same contract holds for INFO. The serial length, device type and PCB revision are checked
// before the name and feature lookups below, so on a passing run those lookups only ever see
// values in these ranges.
void Info(const uint8_t* data, size_t size) {
    const InfoReply info = DecodeInfoReply(data, size);
    FUZZ_CHECK(info.valid == (size >= proto::kInfoReplySize));
    if (!info.valid)
        return;
    FUZZ_CHECK(info.serial.size() <= proto::info::kSerialSize);
    FUZZ_CHECK(info.deviceType >= 0 && info.deviceType <= 255);
    FUZZ_CHECK(info.pcbRev >= 0 && info.pcbRev <= 3);
    (void)GetDeviceTypeName(info.deviceType);
    (void)GetPcbRevName(info.pcbRev);
    (void)ModelOfDeviceType(info.deviceType);
    (void)ModelFeatureWord(info.deviceType);
    // Bits 0 to 5 give the single-bit DeviceFeature values 1, 2, 4, 8, 16 and 32, each asked on
    // its own.
    for (int bit = 0; bit < 6; ++bit)
        (void)HasDeviceFeature(info.deviceType, info.pcbRev, DeviceFeature(1u << bit));
    (void)HasEncoderFeature(info.deviceType, info.pcbRev);
    (void)ZoduderirModeAllowed(info.deviceType, info.pcbRev);
}

} // namespace

// Both decoders get the same bytes, so one input's length decides whether it is short for both,
// long enough for only one, or long enough for both.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Status(data, size);
    Info(data, size);
    // The packet status word as a reply of any command carries it.
    if (size >= proto::kHeaderSize)
        (void)PacketStatusName(proto::GetI32(data + 4));
    return 0;
}
