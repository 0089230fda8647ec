// The round-trip histogram.
#include "RoundTrips.h"

void RoundTrips::Add(int64_t ns) {
    if (ns < 0)
        ns = 0;
    const int64_t bin = ns / kBinNs;
    ++m_bins[bin >= int64_t(kBins) ? kBins : size_t(bin)];
    ++m_count;
    if (ns > m_maxNs)
        m_maxNs = ns;
}

RoundTripSummary RoundTrips::Summary() const {
    RoundTripSummary s;
    s.count = m_count;
    s.maxMs = double(m_maxNs) / 1e6;
    if (m_count == 0)
        return s;
    // A percentile is the upper edge of the bin that holds it, the maximum
    // at most.
    auto percentile = [&](double share) {
        const uint64_t rank = uint64_t(share * double(m_count - 1)) + 1;
        uint64_t seen = 0;
        for (size_t i = 0; i <= kBins; ++i) {
            seen += m_bins[i];
            if (seen >= rank) {
                const double edge = double(int64_t(i + 1) * kBinNs) / 1e6;
                return edge < s.maxMs ? edge : s.maxMs;
            }
        }
        return s.maxMs;
    };
    s.p50Ms = percentile(0.50);
    s.p99Ms = percentile(0.99);
    return s;
}
