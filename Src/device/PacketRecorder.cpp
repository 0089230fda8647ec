// The packet ring. A record in the ring: the monotonic time (i64), the wall
// clock in milliseconds (i64), the length (u32), the packet bytes.
#include "PacketRecorder.h"

#include <chrono>
#include <cstring>

#include "Clock.h"
#include "LocalTime.h"
#include "LogRecorder.h"
#include "PacketLog.h"

namespace {

// The fixed part of each ring record: monotonic time, wall milliseconds, then the length, which
// sits at offset 16.
constexpr size_t kHead = 8 + 8 + 4;
// Longer packets (there are none on this link) are not kept.
constexpr size_t kMaxKept = 1024;

// The first four bytes, in host order, stand for the command when a reply is matched to its
// request. A packet under four bytes gets 0, and code 0 never closes an exchange.
uint32_t CodeOf(const uint8_t* packet, size_t length) {
    if (length < 4)
        return 0;
    uint32_t code;
    std::memcpy(&code, packet, 4);
    return code;
}

// Splits wall milliseconds; e.g. 5123 gives seconds 5 and millis 123. The zone fields are filled
// only when the local-time lookup succeeds.
PacketLogTime TimeOf(int64_t wallMs) {
    PacketLogTime t;
    t.seconds = wallMs / 1000;
    t.millis = uint16_t(wallMs % 1000);
    tm local{};
    int minutesWest = 0;
    if (platform::LocalTime(time_t(t.seconds), &local, &minutesWest)) {
        t.dstFlag = local.tm_isdst > 0 ? 1 : 0;
        t.minutesWest = int16_t(minutesWest);
    }
    return t;
}

} // namespace

PacketRecorder::PacketRecorder() : m_ring(kBytes) {}

// Copies n bytes at m_head and wraps to the ring's start. The caller must already have made room,
// because m_used is not checked here. E.g. with m_head at kBytes - 6 and n = 20, 6 bytes go at the
// end and 14 at index 0.
void PacketRecorder::Put(const void* data, size_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    const size_t first = n < kBytes - m_head ? n : kBytes - m_head;
    std::memcpy(&m_ring[m_head], p, first);
    std::memcpy(&m_ring[0], p + first, n - first);
    m_head = (m_head + n) % kBytes;
    m_used += n;
}

// Reads with the same wrap; at is reduced modulo kBytes, so callers may pass offsets past the end.
void PacketRecorder::Get(size_t at, void* data, size_t n) const {
    uint8_t* p = static_cast<uint8_t*>(data);
    at %= kBytes;
    const size_t first = n < kBytes - at ? n : kBytes - at;
    std::memcpy(p, &m_ring[at], first);
    std::memcpy(p + first, &m_ring[0], n - first);
}

// Frees the oldest record by reading its length at tail + 16, then moving the tail past the fixed
// part and the payload.
void PacketRecorder::DropOldest() {
    uint32_t length = 0;
    Get(m_tail + 16, &length, 4);
    const size_t size = kHead + length;
    m_tail = (m_tail + size) % kBytes;
    m_used -= size;
}

void PacketRecorder::Record(const uint8_t* packet, size_t length, bool sent) {
    // Null packets, packets over 1024 bytes and a disabled recorder leave the ring and the timings
    // untouched. Both clocks are read before the lock is taken.
    if (packet == nullptr || length > kMaxKept || !vexlLogRecorder::Enabled())
        return;
    const int64_t mono = platform::MonotonicNs();
    const int64_t wall = vexlLogRecorder::WallMs();
    const uint32_t code = CodeOf(packet, length);
    const uint32_t len32 = uint32_t(length);
    std::lock_guard<std::mutex> lock(m_lock);
    // Drops whole records until the new one fits, so the ring holds only complete records starting
    // at m_tail.
    while (kBytes - m_used < kHead + length)
        DropOldest();
    Put(&mono, 8);
    Put(&wall, 8);
    Put(&len32, 4);
    Put(packet, length);
    // A sent packet opens an exchange and replaces any exchange still open. A received packet with
    // the same nonzero code closes it and adds the elapsed time to both histograms; a reply with
    // another code leaves it open.
    if (sent) {
        m_openCode = code;
        m_openNs = mono;
    } else if (m_openCode != 0 && code == m_openCode) {
        m_window.Add(mono - m_openNs);
        m_total.Add(mono - m_openNs);
        m_openCode = 0;
    }
}

// Copies the matching records out under the lock and builds the image after releasing it. Records
// outside fromNs..toNs are stepped over by their length. The header takes the first kept record's
// times, or the current clocks when none matched.
std::vector<uint8_t> PacketRecorder::LogImage(int64_t fromNs, int64_t toNs) const {
    struct Kept {
        int64_t mono;
        int64_t wall;
        std::vector<uint8_t> bytes;
    };
    std::vector<Kept> kept;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        size_t at = m_tail;
        size_t left = m_used;
        // Fewer bytes left than the fixed part means no whole record remains.
        while (left >= kHead) {
            Kept k;
            uint32_t length = 0;
            Get(at, &k.mono, 8);
            Get(at + 8, &k.wall, 8);
            Get(at + 16, &length, 4);
            if (k.mono >= fromNs && k.mono <= toNs) {
                k.bytes.resize(length);
                Get(at + kHead, k.bytes.data(), length);
                kept.push_back(std::move(k));
            }
            at = (at + kHead + length) % kBytes;
            left -= kHead + length;
        }
    }
    const int64_t firstMono = kept.empty() ? platform::MonotonicNs() : kept.front().mono;
    const int64_t firstWall = kept.empty() ? vexlLogRecorder::WallMs() : kept.front().wall;
    const PacketLogTime start = TimeOf(firstWall);
    std::vector<uint8_t> image = BuildPacketLogHeader(PacketLogDateText(start), start, firstMono);
    size_t total = image.size();
    for (const Kept& k : kept)
        total += 4 + kPacketLogRecordOverhead + k.bytes.size();
    image.reserve(total);
    // The zone of the first record serves the few seconds the image spans.
    PacketLogTime t = start;
    for (const Kept& k : kept) {
        t.seconds = k.wall / 1000;
        t.millis = uint16_t(k.wall % 1000);
        // Each kept packet is at most kMaxKept bytes, under the log's packet limit, so every
        // record is appended.
        BuildPacketLogRecord(k.bytes.data(), k.bytes.size(), t, k.mono, image);
    }
    return image;
}

// Reads and clears the window in one locked step, so no round trip can land between the summary
// and the reset.
RoundTripSummary PacketRecorder::TakeRoundTrips() {
    std::lock_guard<std::mutex> lock(m_lock);
    const RoundTripSummary s = m_window.Summary();
    m_window.Reset();
    return s;
}

// Whole-run figures; m_total is never reset.
RoundTripSummary PacketRecorder::RoundTripsSinceStart() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_total.Summary();
}
