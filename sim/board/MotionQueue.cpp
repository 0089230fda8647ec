// The ring behind the motion queue.
#include "MotionQueue.h"

namespace boardsim {

// A marker is recognised only by its move id being one of the three marker ids; its deltas and
// velocities are not looked at.
bool MotionEntry::IsMarker() const {
    return moveId == motion::kSyncOutputMarker || moveId == motion::kThreadingStartMarker ||
           moveId == motion::kThreadingStopMarker;
}

MotionEntry ReadMotionEntry(const uint8_t* at) {
    MotionEntry e;
    e.moveId = proto::GetI32(at + motion::kEntryMoveId);
    e.line = proto::GetI32(at + motion::kEntryLine);
    for (size_t m = 0; m < e.deltas.size(); ++m) {
        e.deltas[m] = proto::GetI32(at + motion::kEntryDeltas + 4 * m);
        e.velocities[m] = proto::GetI32(at + motion::kEntryVelocities + 4 * m);
    }
    return e;
}

// When full, the entry is dropped and false returned; the ring is never overwritten.
bool MotionQueue::Push(const MotionEntry& entry) {
    if (size_ == kCapacity)
        return false;
    // The new entry goes just past the last stored one, wrapping to slot 0 from the end of the
    // ring.
    ring_[(head_ + size_) % kCapacity] = entry;
    ++size_;
    return true;
}

void MotionQueue::Pop() {
    // Popping an empty queue does nothing.
    if (size_ == 0)
        return;
    head_ = (head_ + 1) % kCapacity;
    --size_;
}

// Old entries stay in ring_ but can no longer be reached.
void MotionQueue::Clear() {
    head_ = 0;
    size_ = 0;
}

bool MotionQueue::HoldsSegment() const {
    // Walks from the head in queue order and stops at the first timed entry, so an empty queue or
    // one holding only markers gives false.
    for (size_t i = 0; i < size_; ++i) {
        if (!ring_[(head_ + i) % kCapacity].IsMarker())
            return true;
    }
    return false;
}

} // namespace boardsim
