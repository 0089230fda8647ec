// The packets of the last seconds, both ways, kept in memory for incident
// reports in the packet log's own record format, so that the packet-log
// decoder reads what it gives back. A byte ring of fixed size: the newest
// records push out the oldest, nothing is allocated on the way. It also
// times each exchange (a request to the reply of the same command) for the
// link's health.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "RoundTrips.h"

class PacketRecorder {
public:
    static constexpr size_t kBytes = 2 * 1024 * 1024;

    PacketRecorder();
    // A packet sent (request) or received; any thread, under the caller's
    // packet lock or not.
    void Record(const uint8_t* packet, size_t length, bool sent);
    // A whole packet log (header and records) of the packets recorded from
    // fromNs to toNs on the monotonic clock.
    std::vector<uint8_t> LogImage(int64_t fromNs, int64_t toNs) const;
    size_t BytesHeld() const { return kBytes; }
    // The round trips since the last call, and those since the start.
    RoundTripSummary TakeRoundTrips();
    RoundTripSummary RoundTripsSinceStart() const;

private:
    void Put(const void* data, size_t n);
    void Get(size_t at, void* data, size_t n) const;
    void DropOldest();

    mutable std::mutex m_lock; // guards everything below
    std::vector<uint8_t> m_ring;
    size_t m_head = 0; // where the next record goes
    size_t m_tail = 0; // the oldest record
    size_t m_used = 0;
    // The exchange open now: its command and when its request left.
    uint32_t m_openCode = 0;
    int64_t m_openNs = 0;
    RoundTrips m_window;
    RoundTrips m_total;
};
