// The log lines of the last seconds at every level, whatever level the log
// itself writes: kept in memory, bounded, for incident reports. Every thread
// that logs records here; a line costs one copy into a slot that keeps its
// storage, so the polling tick pays no allocation once the ring is warm.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vexlLogRecorder {

struct Line {
    int64_t monoNs = 0; // the monotonic clock, for windows
    int64_t wallMs = 0; // milliseconds since 1970, for the reader
    int level = 0;
    std::string text;
};

constexpr size_t kSlots = 8192;
// A line is kept up to this many characters.
constexpr size_t kMaxText = 400;

// Recording on (the default) or off for every recorder of the process: the
// log lines, the packets and the board's status. Off only to measure what
// recording costs.
void SetEnabled(bool on);
bool Enabled();

// Milliseconds since 1970 on the wall clock: the time every recorder notes
// beside the monotonic one, for the reader.
int64_t WallMs();

void Record(int level, const char* text);
// The lines recorded at or after fromNs and up to toNs, oldest first.
std::vector<Line> Between(int64_t fromNs, int64_t toNs);
// Bytes the ring holds now (slots and their texts).
size_t BytesHeld();
// Tests: forget every line.
void Clear();

} // namespace vexlLogRecorder
