// Layouts of the machine packets both ends read: the configuration packet
// (CFG), the motion segments (MOVE), the stop (STOP) and the position set
// (SPOS), homing (HOME), the probe (PROB, PLAT), the spindle (SPND) and the
// encoder (EPOS). Offsets are from the start of the packet; all little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

namespace proto {

// CFG: 76 bytes, acknowledged.
namespace cfg {
constexpr size_t kSize = 76;
constexpr size_t kWord = 4;            // always 0
constexpr size_t kStepDirMode = 8;     // u8 per motor
constexpr size_t kStepPolarity = 12;   // u8 per motor
constexpr size_t kDirPolarity = 16;    // u8 per motor
constexpr size_t kPulseWidth = 20;     // u8 per motor, microseconds
constexpr size_t kAcceleration = 24;   // i32 per motor, steps/s^2
constexpr size_t kFeatures = 40;       // u8, bits below
constexpr size_t kSpindle = 41;        // u8: pin, RPM source, output kind
constexpr size_t kSpindlePolarity = 42;
constexpr size_t kEncoder = 43;        // u8: type, index mode, reversal
constexpr size_t kPwmFrequency = 44;   // u32, Hz
constexpr size_t kSpindleAccelMs = 48; // u32
constexpr size_t kSpindleDecelMs = 52; // u32
constexpr size_t kChargePumpHz = 56;   // u32
constexpr size_t kChargePumpDisabledHz = 60;  // u32; 0: none while disabled
constexpr size_t kPacketTimeout = 64;  // u16, ms
constexpr size_t kBumpTimeout = 66;    // u16, ms
constexpr size_t kRestartOutDelay = 68;     // u16, ms
constexpr size_t kRestartOutDuration = 70;  // u16, ms
constexpr size_t kEncoderLines = 72;   // u16

constexpr uint8_t kFeatureProbePin15 = 1u << 0;
constexpr uint8_t kFeatureExpandedInputs = 1u << 1;
constexpr uint8_t kFeatureStepDirCommon5V = 1u << 2;
constexpr uint8_t kFeatureNoClonedSteps = 1u << 7;
}  // namespace cfg

// MOVE: 8 + 40 n bytes, n = 1..12, acknowledged.
namespace move {
constexpr size_t kCount = 4;       // u32 entries
constexpr size_t kEntries = 8;
constexpr size_t kEntrySize = 40;
constexpr int kMaxEntries = 12;
constexpr size_t kMaxSize = kEntries + kEntrySize * kMaxEntries;
// Within an entry.
constexpr size_t kMoveId = 0;
constexpr size_t kGcodeLine = 4;
constexpr size_t kDelta = 8;       // i32 per motor; a sync marker's active mask
constexpr size_t kVelocity = 24;   // i32 per motor; a sync marker's inactive mask
// Move ids that make an entry a marker instead of a segment.
constexpr int32_t kSyncOutputMarker = -999;
constexpr int32_t kThreadingStartMarker = -998;
constexpr int32_t kThreadingStopMarker = -997;
}  // namespace move

constexpr size_t kStopSize = 8;

// SPOS: 24 bytes, acknowledged.
namespace spos {
constexpr size_t kSize = 24;
constexpr size_t kPositions = 4;   // i32 per motor
constexpr size_t kSetFlags = 20;   // u8 per motor
}  // namespace spos

// HOME: 52 bytes, acknowledged. One command, three requests told apart by
// the motor word: a motor id queues that motor's homing (every field set),
// -1 starts the queued motors, a motor id with direction, velocity and
// acceleration 0 releases a motor whose homing ended.
namespace home {
constexpr size_t kSize = 52;
constexpr size_t kMotor = 4;          // i32; -1 starts the queue
constexpr size_t kDirection = 8;      // i32, the host axis's home direction
constexpr size_t kStepsPerInch = 12;  // i32
constexpr size_t kVelocity = 16;      // i32, steps/s
constexpr size_t kAcceleration = 20;  // i32, steps/s^2
constexpr size_t kBackOffVelocity = 24;      // i32, steps/s, at least 1
constexpr size_t kBackOffAcceleration = 28;  // i32, steps/s^2
constexpr size_t kParam500a = 32;     // i32, 500
constexpr size_t kParam500b = 36;     // i32, 500
constexpr size_t kStepsPerInch2 = 40; // i32
constexpr size_t kBackOffDistance = 44;  // i32, steps (0.05 inch)
constexpr size_t kClearDistance = 48;    // i32, steps (0.05 inch)
constexpr int32_t kStartQueue = -1;
// Per-motor homing states in the status (STAT bytes 32..35).
constexpr uint8_t kStateFirstRunning = 3;
constexpr uint8_t kStateLastRunning = 13;
constexpr uint8_t kStateDone = 14;
constexpr uint8_t kStateFirstFailed = 15;
}  // namespace home

// PROB: 12 bytes, acknowledged: word 1 arms the probe, 0 disarms it.
namespace prob {
constexpr size_t kSize = 12;
constexpr size_t kArm = 4;  // u32
}  // namespace prob

// PLAT reply: 28 bytes, the latched positions of motors 0..3.
namespace plat {
constexpr size_t kLatched = 12;  // 4 x i32
}  // namespace plat

// SPND: 12 bytes, acknowledged.
namespace spnd {
constexpr size_t kSize = 12;
constexpr size_t kValue = 4;  // u32: PWM duty in 1/1024, or pulse frequency in mHz
constexpr size_t kRpm = 8;    // f32, the commanded RPM
}  // namespace spnd

// EPOS: 8 bytes, acknowledged: the encoder's new count.
namespace epos {
constexpr size_t kSize = 8;
constexpr size_t kCount = 4;  // i32
}  // namespace epos

// The CFG packet's spindle and encoder bytes.
namespace cfg {
constexpr uint8_t kSpindlePinMask = 0x07;       // byte 41 bits 0-2
constexpr uint8_t kSpindleRpmSourceShift = 3;   // byte 41 bits 3-4
constexpr uint8_t kSpindleRpmSourceMask = 0x18;
constexpr uint8_t kSpindlePulseFrequency = 0x80;  // byte 41 bit 7
constexpr uint8_t kEncoderTypeMask = 0x03;      // byte 43 bits 0-1
constexpr uint8_t kEncoderIndexShift = 2;       // byte 43 bits 2-3
constexpr uint8_t kEncoderIndexMask = 0x0C;
constexpr uint8_t kEncoderReversed = 0x10;      // byte 43 bit 4
}  // namespace cfg

}  // namespace proto
