// Layouts of the machine packets both ends read: the configuration packet
// (CFG), the motion segments (MOVE), the stop (STOP) and the position set
// (SPOS). Offsets are from the start of the packet; all little-endian.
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

}  // namespace proto
