// How long the polling tick's work takes: a histogram of 10 µs buckets up
// to 100 ms (longer ones share the last bucket) and the longest seen. The
// tick adds one sample; readers take percentiles. Fixed size, so it can run
// for the controller's whole life.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>

class TickTiming {
public:
    void Add(uint64_t micros);
    uint64_t Count() const;
    uint64_t MaxMicros() const;
    // The smallest bucket bound below which `fraction` (0..1) of the samples lie.
    uint64_t PercentileMicros(double fraction) const;

private:
    static constexpr uint64_t kBucketMicros = 10;
    static constexpr size_t kBuckets = 10000;
    mutable std::mutex m_lock;
    std::array<uint32_t, kBuckets> m_buckets{};
    uint64_t m_count = 0;
    uint64_t m_max = 0;
};
