/*
 * Keeps a fixed histogram of tick durations and the longest one under one mutex, so Add on the
 * tick and the readers never interleave; PercentileMicros walks the cumulative bucket counts.
 */
#include "TickTiming.h"

#include <algorithm>
#include <cmath>

void TickTiming::Add(uint64_t micros) {
    std::lock_guard<std::mutex> lock(m_lock);
    // A 25 µs sample lands in bucket 2; 200000 µs is clamped into bucket 9999.
    size_t bucket = std::min<uint64_t>(micros / kBucketMicros, kBuckets - 1);
    ++m_buckets[bucket];
    ++m_count;
    m_max = std::max(m_max, micros);
}

uint64_t TickTiming::Count() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_count;
}

uint64_t TickTiming::MaxMicros() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_max;
}

uint64_t TickTiming::PercentileMicros(double fraction) const {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_count == 0)
        return 0;
    // With 200 samples and fraction 0.95, wanted is 190; fraction 0 gives 0, and `seen > 0` then
    // skips empty leading buckets.
    uint64_t wanted = uint64_t(std::ceil(std::clamp(fraction, 0.0, 1.0) * double(m_count)));
    uint64_t seen = 0;
    for (size_t i = 0; i < kBuckets; ++i) {
        seen += m_buckets[i];
        if (seen >= wanted && seen > 0)
            return i == kBuckets - 1 ? m_max : std::min<uint64_t>((i + 1) * kBucketMicros, m_max);
    }
    return m_max;
}
