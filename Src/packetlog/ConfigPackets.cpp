// Fields of the configuration packets: CFG and the signal map.
#include <iterator>
#include <string>

#include "PacketDecoders.h"
#include "Protocol.h"

namespace packetlog {

namespace {

// Bits with no name (3 to 6) are skipped. For example, 0x83 gives
// "(probe-pin15,expanded-inputs,no-motor3-copies)", and 0 gives an empty string.
std::string FeatureNames(uint8_t features) {
    static const struct {
        uint8_t bit;
        const char* name;
    } kFeatures[] = {
        {1u << 0, "probe-pin15"},
        {1u << 1, "expanded-inputs"},
        {1u << 2, "stepdir-common-5v"},
        {1u << 7, "no-motor3-copies"},
    };
    std::string names;
    for (const auto& feature : kFeatures) {
        if ((features & feature.bit) == 0)
            continue;
        // The first name opens the parenthesis and each later name is preceded by a comma.
        names += names.empty() ? "(" : ",";
        names += feature.name;
    }
    return names.empty() ? names : names + ")";
}

// The index is the role's slot in the MAP packet, so the order must follow the packet. The size
// kRoleCount keeps DecodeMapRequest's loop within the array.
const char* const kRoleNames[proto::map::kRoleCount] = {
    "m0++",          "m0--",   "m0home", "m1++",  "m1--",    "m1home", "m2++",
    "m2--",          "m2home", "m3++",   "m3--",  "m3home",  "probe",  "index",
    "limitOverride", "estop",  "thcOn",  "thcUp", "thcDown", "timing",
};

// A mapped role: its input mask, "(low)" when it is active-low, and the
// active-high entry itself when it is neither the mask nor 0.
void Role(const char* name, uint32_t mask, uint32_t activeHigh, FieldList& fields) {
    // An unused role adds no field, so the line lists only mapped roles.
    if (mask == 0 && activeHigh == 0)
        return;
    fields.Hex(name, mask, 1);
    // For example, mask 0x6 with active-high 0x2 gives "m0++=0x6(hi=0x2)", and mask 0x6 with
    // active-high 0x6 gives just "m0++=0x6".
    if (activeHigh == 0)
        fields.Append("(low)");
    else if (activeHigh != mask)
        fields.Append("(hi=" + HexText(activeHigh, 1) + ")");
}

} // namespace

// All offsets are fixed. On a short packet, PacketView yields 0 for the missing fields and marks
// the packet short.
void DecodeCfgRequest(const PacketView& packet, FieldList& fields) {
    if (packet.U32(4) != 0)
        fields.Hex("word", packet.U32(4));
    fields.U8Array("mode", packet, 8);
    fields.U8Array("stepPol", packet, 12);
    fields.U8Array("dirPol", packet, 16);
    fields.U8Array("pulseUs", packet, 20);
    fields.I32Array("accel", packet, 24);
    const uint8_t features = packet.U8(40);
    fields.Hex("features", features, 2);
    fields.Append(FeatureNames(features));
    // The spindle byte packs the pin in bits 0-2, the RPM source in bits 3-4 and the output kind
    // in bit 7. For example, 0x8A gives spPin=2, spRpmSrc=1 and spOut=pulse.
    const uint8_t spindle = packet.U8(41);
    fields.Int("spPin", spindle & 0x7);
    fields.Int("spRpmSrc", (spindle >> 3) & 0x3);
    fields.Word("spOut", (spindle & 0x80) != 0 ? "pulse" : "pwm");
    fields.Int("spPol", packet.U8(42));
    // The encoder byte packs the type in bits 0-1, the index in bits 2-3 and the reversal in bit
    // 4.
    const uint8_t encoder = packet.U8(43);
    fields.Int("encType", encoder & 0x3);
    fields.Int("encIndex", (encoder >> 2) & 0x3);
    fields.Int("encRev", (encoder >> 4) & 0x1);
    fields.Int("pwmHz", packet.U32(44));
    fields.Int("spAccMs", packet.U32(48));
    fields.Int("spDecMs", packet.U32(52));
    fields.Int("cpHz", packet.U32(56));
    fields.Int("cpOffHz", packet.U32(60));
    fields.Int("pktTimeoutMs", packet.U16(64));
    fields.Int("bumpMs", packet.U16(66));
    fields.Int("restartDelayMs", packet.U16(68));
    fields.Int("restartMs", packet.U16(70));
    fields.Int("encLines", packet.U16(72));
}

// Each role's mask and active-high words sit 4 x role bytes past their block offsets. The two
// charge pumps follow with their own blocks.
void DecodeMapRequest(const PacketView& packet, FieldList& fields) {
    namespace m = proto::map;
    const size_t before = fields.Str().size();
    for (int role = 0; role < m::kRoleCount; ++role)
        Role(kRoleNames[role], packet.U32(m::kRoleMasks + 4 * size_t(role)),
             packet.U32(m::kActiveHigh + 4 * size_t(role)), fields);
    for (size_t pump = 0; pump < 2; ++pump)
        Role(pump == 0 ? "cp1" : "cp2", packet.U32(m::kChargePumpMasks + 4 * pump),
             packet.U32(m::kChargePumpActiveHigh + 4 * pump), fields);
    // If no role or pump added text, "roles=none" is written so the line is not left blank.
    if (fields.Str().size() == before)
        fields.Word("roles", "none");
}

} // namespace packetlog
