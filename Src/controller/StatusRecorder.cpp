// The status ring.
#include "StatusRecorder.h"

#include "Clock.h"
#include "LogRecorder.h"

void StatusRecorder::Record(const StatusSnapshot& status) {
    // With logging off it returns before reading clocks or taking the lock, so the ring is left
    // untouched.
    if (!vexlLogRecorder::Enabled())
        return;
    StatusRow row;
    row.monoNs = platform::MonotonicNs();
    row.wallMs = vexlLogRecorder::WallMs();
    row.deviceTimeMs = status.deviceTimeMs;
    row.positions = status.positions;
    row.freeEntries = status.freeEntries;
    row.moveId = status.moveId;
    row.inputs = status.inputs;
    row.flags = status.flags;
    row.systemError = status.systemError;
    // The row is filled before locking, so the lock covers only the store and the index updates.
    std::lock_guard<std::mutex> lock(m_lock);
    m_rows[m_next] = row;
    // Once m_count reaches kRows, each new row overwrites the oldest.
    m_next = (m_next + 1) % kRows;
    if (m_count < kRows)
        ++m_count;
}

std::vector<StatusRow> StatusRecorder::Between(int64_t fromNs, int64_t toNs) const {
    std::vector<StatusRow> out;
    std::lock_guard<std::mutex> lock(m_lock);
    // This is the oldest row's index: with m_count 3 and m_next 3 it is 0; with a full ring it is
    // m_next itself.
    size_t i = (m_next + kRows - m_count) % kRows;
    // Rows come out oldest first, and both time bounds are inclusive.
    for (size_t n = 0; n < m_count; ++n, i = (i + 1) % kRows)
        if (m_rows[i].monoNs >= fromNs && m_rows[i].monoNs <= toNs)
            out.push_back(m_rows[i]);
    return out;
}
