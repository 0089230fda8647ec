// What the plug-in and the board agree on: the packet header, the command
// codes, the reply sizes, the status codes and the layout of the replies the
// device layer reads. Everything on the wire is little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace proto {

// Every packet starts with a 4-character command code and a 32-bit word
// (the first argument of a request; the status of an ACK or a response).
constexpr size_t kHeaderSize = 8;
constexpr size_t kAckSize = 8;
// The largest packet the host accepts; longer frames are cut.
constexpr size_t kMaxPacket = 264;

constexpr uint32_t Code(const char (&text)[5]) {
    return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 |
           uint32_t(uint8_t(text[2])) << 16 | uint32_t(uint8_t(text[3])) << 24;
}

// Command codes as 32-bit little-endian words (bytes 0-3 of the packet).
constexpr uint32_t kENAB = Code("ENAB");
constexpr uint32_t kSTAT = Code("STAT");
constexpr uint32_t kINFO = Code("INFO");
constexpr uint32_t kECHO = Code("ECHO");
constexpr uint32_t kEMSG = Code("EMSG");
constexpr uint32_t kOUTP = Code("OUTP");
constexpr uint32_t kBOOT = Code("BOOT");
constexpr uint32_t kPROG = Code("PROG");
constexpr uint32_t kMOVE = Code("MOVE");
constexpr uint32_t kSTOP = Code("STOP");
constexpr uint32_t kSPOS = Code("SPOS");
constexpr uint32_t kHOME = Code("HOME");
constexpr uint32_t kPROB = Code("PROB");
constexpr uint32_t kPLAT = Code("PLAT");
constexpr uint32_t kSPND = Code("SPND");
constexpr uint32_t kEPOS = Code("EPOS");
constexpr uint32_t kCFG = Code("CFG ");
constexpr uint32_t kMAP = Code("MAP ");
constexpr uint32_t kMSG = Code("MSG ");  // unsolicited device message

// Request and reply sizes (whole packets, header included).
constexpr size_t kEnabSize = 8;
constexpr size_t kStatRequestSize = 8;
constexpr size_t kStatReplySize = 88;
constexpr size_t kStatReplyOldSize = 68;  // older firmware
constexpr size_t kInfoRequestSize = 76;
constexpr size_t kInfoReplySize = 160;
constexpr size_t kEchoRequestSize = 12;
constexpr size_t kEchoReplySize = 16;
constexpr size_t kEmsgRequestSize = 4;
constexpr size_t kEmsgReplySize = 128;
constexpr size_t kOutpSize = 12;
constexpr size_t kPlatRequestSize = 4;
constexpr size_t kPlatReplySize = 28;
constexpr size_t kMapSize = 180;

// MAP layout: 20 input roles (per motor 0..3: ++ limit, -- limit, home; then
// probe, index, limit override, e-stop, THC on, THC up, THC down, timing),
// their active-high masks, then the two charge pumps' output masks and
// active-high masks.
namespace map {
constexpr int kRoleCount = 20;
constexpr int kRoleProbe = 12;
constexpr int kRoleIndex = 13;
constexpr int kRoleLimitOverride = 14;
constexpr int kRoleEStop = 15;
constexpr size_t kRoleMasks = 4;
constexpr size_t kActiveHigh = 84;
constexpr size_t kChargePumpMasks = 164;
constexpr size_t kChargePumpActiveHigh = 172;
}  // namespace map

// ENAB sub-commands, ORed into the word with the enable bit (bit 0).
constexpr uint32_t kEnabNoCmd = 0;
constexpr uint32_t kEnabPktTimeoutOk = 0x4F4B0000;
constexpr uint32_t kEnabPktTimeoutNotOk = 0x6E6F0000;
constexpr uint32_t kEnabCommsClose = 0x434C0000;
constexpr uint32_t kEnabSubCommandMask = 0xFFFF0000;

// STAT reply layout.
namespace stat {
constexpr size_t kInputs = 4;
constexpr size_t kPositions = 8;  // 4 x i32
constexpr size_t kMoveId = 24;
constexpr size_t kFreeEntries = 28;
constexpr size_t kHomingStates = 32;  // 4 x u8
constexpr size_t kSysErrorCode = 36;
constexpr size_t kDeviceTimeMs = 40;
constexpr size_t kFlags = 48;        // u16
constexpr size_t kOutputFlags = 50;  // u16
constexpr size_t kSpindleValue = 52;
constexpr size_t kOutputsDriven = 56;
constexpr size_t kSpindleRpm = 60;  // f32
constexpr size_t kEncoder = 64;
constexpr size_t kGcodeLine = 68;
// Status flag bits.
constexpr uint16_t kFlagProbeTriggered = 1u << 0;
constexpr uint16_t kFlagProbeDone = 1u << 1;
constexpr uint16_t kFlagThreadRpmLow = 1u << 2;
constexpr uint16_t kFlagThreading = 1u << 12;
constexpr uint16_t kFlagStopped = 1u << 13;
constexpr int32_t kOldFirmwareGcodeLine = -8888;
}  // namespace stat

// INFO reply layout.
namespace info {
constexpr size_t kBootVersion = 8;  // 3 x i32
constexpr size_t kFirmwareVersion = 20;  // 3 x i32
constexpr size_t kDeviceType = 32;
constexpr size_t kPcbByte = 49;  // bits 4-5
constexpr size_t kSerial = 76;
constexpr size_t kSerialSize = 20;
constexpr size_t kKept = 96;  // bytes from here on are discarded
// Request: word 1, 64 filler bytes (8..71), CRC over bytes 4..71 at 72.
constexpr size_t kFiller = 8;
constexpr size_t kFillerSize = 64;
constexpr size_t kCrc = 72;
}  // namespace info

// A board in its boot loader reports its model's type plus this.
constexpr int kBootLoaderOffset = 128;
constexpr int kMotionQueueEntries = 1024;
constexpr int kTcpService = 22225;

// Packet status codes: from the board, or from the host side (-3..-1, 18).
enum PacketStatus : int32_t {
    PKT_NOT_CONNECTED = -3,
    PKT_ACK_CORRUPT = -2,
    PKT_SEND_FAILED = -1,
    PKT_OK = 0,
    PKT_UNKNOWN_COMMAND = 1,
    PKT_BAD_SIZE = 2,
    PKT_INVALID_PARAM = 3,
    PKT_NO_HOME_SWITCH = 4,
    PKT_MOTOR_ON_HOME_SWITCH = 5,
    PKT_MOTOR_ALREADY_HOMING = 8,
    PKT_NOT_ALLOWED = 9,
    PKT_BOOTLOADER_RUNNING = 10,
    PKT_INTERNAL_ERROR = 12,
    PKT_NO_SPINDLE_DEVICE = 13,
    PKT_FEATURE_NOT_SUPPORTED = 14,
    PKT_NO_PROBE_INPUT = 15,
    PKT_PROBING_ACTIVE = 16,
    PKT_PROBE_INPUT_ACTIVE = 17,
    PKT_TIMEOUT = 18,
    PKT_ESTOP_ACTIVE = 20,
    PKT_NOT_CONFIGURED = 21,
    PKT_LAST = 23,
};

// Device status codes: results of the device object's operations.
enum DeviceStatus : int32_t {
    DEV_OK = 0,
    DEV_INVALID_PARAMETER = 1,
    DEV_INVALID_MOTOR = 2,
    DEV_BUSY = 3,
    DEV_HOMING_INTERNAL = 4,
    DEV_ON_HOME_SWITCH = 5,
    DEV_INVALID_COMM_TYPE = 6,
    DEV_COMM_ERROR = 7,
    DEV_NO_DEVICE = 11,
    DEV_NOT_ALLOWED = 12,
    DEV_NO_SPINDLE_DEVICE = 13,
    DEV_NO_PROBE_INPUT = 14,
    DEV_PROBE_ACTIVE = 15,
    DEV_PROBE_INPUT_ACTIVE = 16,
    DEV_SYNC_FAILED = 17,
    DEV_ESTOP_ACTIVE = 18,
    DEV_CANNOT_COMMUNICATE = 19,
    DEV_ABORTED = 20,
    DEV_NOT_SUPPORTED = 21,
    DEV_ALREADY_OPEN = 100,
    DEV_INIT_FAILED = 101,
    DEV_NOT_FOUND = 102,
    DEV_READ_FAILED = 103,
    DEV_WRITE_FAILED = 104,
    DEV_TIMEOUT = 105,
    DEV_NO_INFO = 106,
    DEV_UNKNOWN_ERROR = 107,
    DEV_NO_STATUS = 108,
    DEV_THREAD_ERROR = 109,
    DEV_NOT_CONFIGURED = 110,
};

inline uint32_t GetU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline int32_t GetI32(const uint8_t* p) { return int32_t(GetU32(p)); }
inline uint16_t GetU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline float GetF32(const uint8_t* p) {
    uint32_t bits = GetU32(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
inline void PutU32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
inline void PutI32(uint8_t* p, int32_t v) { PutU32(p, uint32_t(v)); }
inline void PutU16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void PutF32(uint8_t* p, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    PutU32(p, bits);
}

}  // namespace proto
