// The log-line ring.
#include "LogRecorder.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>

#include "Clock.h"

namespace vexlLogRecorder {
namespace {

struct Ring {
    std::mutex lock; // guards everything below
    std::array<Line, kSlots> slots;
    size_t next = 0;
    size_t count = 0;
};

Ring& TheRing() {
    static Ring* ring = new Ring; // lives as long as the module: threads log until the end
    return *ring;
}

std::atomic<bool> gEnabled{true};

} // namespace

int64_t WallMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void SetEnabled(bool on) {
    gEnabled = on;
}
bool Enabled() {
    return gEnabled;
}

// Both clocks are read and the length capped at kMaxText before locking, to keep the lock short;
// assign reuses the slot's storage once it is big enough. next wraps to 0 after slot 8191 and
// count stops at kSlots, so the oldest line is overwritten.
void Record(int level, const char* text) {
    if (!gEnabled)
        return;
    const int64_t mono = platform::MonotonicNs();
    const int64_t wall = WallMs();
    const size_t len = strnlen(text, kMaxText);
    Ring& r = TheRing();
    std::lock_guard<std::mutex> lock(r.lock);
    Line& slot = r.slots[r.next];
    slot.monoNs = mono;
    slot.wallMs = wall;
    slot.level = level;
    slot.text.assign(text, len);
    r.next = (r.next + 1) % kSlots;
    if (r.count < kSlots)
        ++r.count;
}

std::vector<Line> Between(int64_t fromNs, int64_t toNs) {
    Ring& r = TheRing();
    std::vector<Line> out;
    std::lock_guard<std::mutex> lock(r.lock);
    // The oldest slot: with count 3 and next 3 it is 0; once full, with next 5, it is slot 5
    // itself.
    size_t i = (r.next + kSlots - r.count) % kSlots;
    for (size_t n = 0; n < r.count; ++n, i = (i + 1) % kSlots) {
        const Line& line = r.slots[i];
        if (line.monoNs >= fromNs && line.monoNs <= toNs)
            out.push_back(line);
    }
    return out;
}

size_t BytesHeld() {
    Ring& r = TheRing();
    std::lock_guard<std::mutex> lock(r.lock);
    size_t bytes = sizeof(Ring);
    for (const Line& line : r.slots)
        bytes += line.text.capacity() > 15 ? line.text.capacity() + 1 : 0;
    return bytes;
}

// The slots keep their texts and storage; only the counters forget them.
void Clear() {
    Ring& r = TheRing();
    std::lock_guard<std::mutex> lock(r.lock);
    r.next = 0;
    r.count = 0;
}

} // namespace vexlLogRecorder
