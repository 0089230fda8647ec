// Motion requests built by hand with the wire's literal offsets (not the
// board's own constants), for the motion tests.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "BoardClient.h"

namespace boardtest {

struct Entry {
    int32_t id = 0;
    int32_t line = 0;
    std::array<int32_t, 4> d{};
    std::array<int32_t, 4> v{};
};

inline Entry Segment(int32_t id, int32_t line, std::array<int32_t, 4> d) {
    Entry e{id, line, d, {}};
    for (size_t m = 0; m < 4; ++m)
        e.v[m] = d[m] * 1000; // informational: steps/s
    return e;
}
inline Entry SyncMarker(uint32_t active, uint32_t inactive) {
    return Entry{-999, 0, {int32_t(active), 0, 0, 0}, {int32_t(inactive), 0, 0, 0}};
}
inline Entry ThreadStart() {
    return Entry{-998, 0, {}, {}};
}
inline Entry ThreadStop() {
    return Entry{-997, 0, {}, {}};
}

// MOVE: 8 + 40 n bytes, n in the word; `count` overrides the word.
inline Bytes MoveRequest(const std::vector<Entry>& entries, int64_t count = -1) {
    Bytes b = Request(proto::Code("MOVE"), uint32_t(count < 0 ? int64_t(entries.size()) : count),
                      8 + 40 * entries.size());
    for (size_t k = 0; k < entries.size(); ++k) {
        uint8_t* at = b.data() + 8 + 40 * k;
        proto::PutI32(at + 0, entries[k].id);
        proto::PutI32(at + 4, entries[k].line);
        for (size_t m = 0; m < 4; ++m) {
            proto::PutI32(at + 8 + 4 * m, entries[k].d[m]);
            proto::PutI32(at + 24 + 4 * m, entries[k].v[m]);
        }
    }
    return b;
}

inline Bytes StopRequest() {
    return Request(proto::Code("STOP"), 0, 8);
}

inline Bytes SposRequest(std::array<int32_t, 4> positions, std::array<uint8_t, 4> set) {
    Bytes b = Request(proto::Code("SPOS"), 0, 24);
    for (size_t m = 0; m < 4; ++m) {
        proto::PutI32(b.data() + 4 + 4 * m, positions[m]);
        b[20 + m] = set[m];
    }
    return b;
}

// CFG with the accelerations at 24 + 4m and every other byte from a
// pattern, so that a byte stored in the wrong place shows.
inline Bytes CfgRequest(std::array<int32_t, 4> accelerations) {
    Bytes b = Request(proto::Code("CFG "), 0, 76);
    for (size_t i = 8; i < 76; ++i)
        b[i] = uint8_t(i * 7 + 3);
    b[10] = 0x10; // a framing escape byte on the serial link
    for (size_t m = 0; m < 4; ++m)
        proto::PutI32(b.data() + 24 + 4 * m, accelerations[m]);
    return b;
}

inline Bytes EnableRequest(bool on) {
    return Request(proto::Code("ENAB"), on ? 1 : 0, 8);
}

// STAT reply fields, at their literal offsets.
struct Stat {
    uint32_t inputs = 0;
    std::array<int32_t, 4> pos{};
    int32_t moveId = 0;
    int32_t freeEntries = 0;
    uint32_t sysError = 0;
    uint32_t timeMs = 0;
    uint16_t flags = 0;
    uint32_t driven = 0;
    std::array<uint8_t, 4> homing{};
    uint32_t spindleValue = 0;
    float rpm = 0.0f;
    int32_t encoder = 0;
    int32_t line = 0;
    bool stopped() const { return (flags & (1u << 13)) != 0; }
    bool threading() const { return (flags & (1u << 12)) != 0; }
    bool probeTriggered() const { return (flags & (1u << 0)) != 0; }
    bool probeDone() const { return (flags & (1u << 1)) != 0; }
    bool threadRpmLow() const { return (flags & (1u << 2)) != 0; }
};

inline Stat ParseStat(const Bytes& r) {
    Stat s;
    if (r.size() < 88)
        return s;
    s.inputs = proto::GetU32(r.data() + 4);
    for (size_t m = 0; m < 4; ++m)
        s.pos[m] = proto::GetI32(r.data() + 8 + 4 * m);
    for (size_t m = 0; m < 4; ++m)
        s.homing[m] = r[32 + m];
    s.moveId = proto::GetI32(r.data() + 24);
    s.freeEntries = proto::GetI32(r.data() + 28);
    s.sysError = proto::GetU32(r.data() + 36);
    s.timeMs = proto::GetU32(r.data() + 40);
    s.flags = proto::GetU16(r.data() + 48);
    s.spindleValue = proto::GetU32(r.data() + 52);
    s.driven = proto::GetU32(r.data() + 56);
    s.rpm = proto::GetF32(r.data() + 60);
    s.encoder = proto::GetI32(r.data() + 64);
    s.line = proto::GetI32(r.data() + 68);
    return s;
}

} // namespace boardtest
