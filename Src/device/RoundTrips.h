// Exchange round trips in a fixed histogram: 50 us bins up to 100 ms, so
// the median and the 99th percentile cost no sorting and no memory growth.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

struct RoundTripSummary {
    uint64_t count = 0;
    double p50Ms = 0.0;
    double p99Ms = 0.0;
    double maxMs = 0.0;
};

class RoundTrips {
public:
    static constexpr int64_t kBinNs = 50000;
    static constexpr size_t kBins = 2000;

    void Add(int64_t ns);
    RoundTripSummary Summary() const;
    void Reset() { *this = RoundTrips{}; }

private:
    std::array<uint32_t, kBins + 1> m_bins{}; // the last bin: everything longer
    uint64_t m_count = 0;
    int64_t m_maxNs = 0;
};
