// The board's motion queue: a fixed ring of entries, filled by MOVE and
// consumed by the executor. Only storage; what an entry does is the
// executor's business.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "MotionWire.h"
#include "Protocol.h"

namespace boardsim {

struct MotionEntry {
    int32_t moveId = 0;
    int32_t line = 0;
    // A segment's step deltas; a sync marker's active and inactive masks
    // sit in words 0 of these two (see SyncActive/SyncInactive).
    std::array<int32_t, motion::kMotors> deltas{};
    std::array<int32_t, motion::kMotors> velocities{};

    bool IsMarker() const;
    uint32_t SyncActive() const { return uint32_t(deltas[0]); }
    uint32_t SyncInactive() const { return uint32_t(velocities[0]); }
};

// Reads the entry at `at` of a MOVE packet (40 bytes must be there).
MotionEntry ReadMotionEntry(const uint8_t* at);

class MotionQueue {
public:
    static constexpr size_t kCapacity = size_t(proto::kMotionQueueEntries);

    size_t Size() const { return size_; }
    size_t Free() const { return kCapacity - size_; }
    bool Empty() const { return size_ == 0; }
    // False (and nothing stored) when the queue is full.
    bool Push(const MotionEntry& entry);
    // The head; the queue must not be empty.
    const MotionEntry& Front() const { return ring_[head_]; }
    void Pop();
    void Clear();
    // Whether a timed segment (not a marker) is queued anywhere.
    bool HoldsSegment() const;

private:
    std::array<MotionEntry, kCapacity> ring_{};
    size_t head_ = 0;
    size_t size_ = 0;
};

} // namespace boardsim
