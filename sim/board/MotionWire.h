// The layouts of the motion requests as the board reads them: MOVE and its
// entries, STOP, SPOS and CFG, and the packet statuses only they answer
// with. Offsets are from the start of the packet (code at 0, word at 4).
#pragma once

#include <cstddef>
#include <cstdint>

namespace boardsim::motion {

constexpr int kMotors = 4;

// MOVE: the word is the entry count n; entries follow the header.
constexpr size_t kMoveEntriesAt = 8;
constexpr size_t kMoveEntrySize = 40;
constexpr uint32_t kMoveMaxEntries = 12;
constexpr size_t kMoveMinSize = kMoveEntriesAt + kMoveEntrySize;
constexpr size_t kMoveMaxSize = kMoveEntriesAt + kMoveEntrySize * kMoveMaxEntries;
// Within an entry.
constexpr size_t kEntryMoveId = 0;
constexpr size_t kEntryLine = 4;
constexpr size_t kEntryDeltas = 8;      // 4 x i32, steps in this millisecond
constexpr size_t kEntryVelocities = 24; // 4 x i32, steps/s, not used by the board
// A sync-output marker keeps its masks where a segment keeps these.
constexpr size_t kEntrySyncActive = 8;
constexpr size_t kEntrySyncInactive = 24;

// Move ids that make an entry a marker instead of a timed segment.
constexpr int32_t kSyncOutputMarker = -999;
constexpr int32_t kThreadingStartMarker = -998;
constexpr int32_t kThreadingStopMarker = -997;

constexpr size_t kStopSize = 8;

// SPOS: positions, then one "set this motor" byte per motor.
constexpr size_t kSposSize = 24;
constexpr size_t kSposPositions = 4;
constexpr size_t kSposFlags = 20;

// CFG ("CFG "): stored whole; the board acts on the accelerations only.
constexpr size_t kCfgSize = 76;
constexpr size_t kCfgAccelerations = 24; // 4 x i32, steps/s^2

// Packet statuses of the motion commands.
constexpr int32_t kQueueFull = 6;
constexpr int32_t kNotAllowed = 9;

// The system error an underrun raises (STAT bytes 36-39).
constexpr uint32_t kUnderrunError = 7;

} // namespace boardsim::motion
