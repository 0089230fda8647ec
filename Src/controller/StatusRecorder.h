// The board's status of each tick over the last seconds: a fixed ring, for
// incident reports. The tick writes, the report's thread reads.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

#include "StatusSnapshot.h"

struct StatusRow {
    int64_t monoNs = 0;
    int64_t wallMs = 0;
    uint32_t deviceTimeMs = 0;
    std::array<int32_t, 4> positions{};
    int32_t freeEntries = 0;
    int32_t moveId = 0;
    uint32_t inputs = 0;
    uint16_t flags = 0;
    int32_t systemError = 0;
};

class StatusRecorder {
public:
    // 10 s of 15 ms ticks, with room to spare.
    static constexpr size_t kRows = 1024;

    void Record(const StatusSnapshot& status);
    std::vector<StatusRow> Between(int64_t fromNs, int64_t toNs) const;
    static constexpr size_t BytesHeld() { return sizeof(std::array<StatusRow, kRows>); }

private:
    mutable std::mutex m_lock; // guards everything below
    std::array<StatusRow, kRows> m_rows{};
    size_t m_next = 0;
    size_t m_count = 0;
};
