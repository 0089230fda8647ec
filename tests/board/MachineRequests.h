// The machine's requests built by hand at the wire's literal offsets (not
// the board's own constants): HOME, PROB, PLAT, SPND, EPOS, a CFG with the
// spindle and encoder bytes, and a signal map that gives the switches pins.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "MotionRequests.h"

namespace boardtest {

// A HOME queue request as the plug-in words it.
struct Homing {
    int32_t motor = 0;
    int32_t direction = 0; // 0 towards minus, 1 towards plus
    int32_t stepsPerInch = 1000;
    int32_t velocity = 20000;       // steps/s
    int32_t acceleration = 200000;  // steps/s^2
    int32_t backOffVelocity = 5000; // steps/s
    int32_t backOffAcceleration = 200000;
    int32_t clearDistance = 50; // steps
};

inline Bytes HomeRequest(const Homing& h) {
    Bytes b = Request(proto::Code("HOME"), uint32_t(h.motor), 52);
    uint8_t* p = b.data();
    proto::PutI32(p + 8, h.direction);
    proto::PutI32(p + 12, h.stepsPerInch);
    proto::PutI32(p + 16, h.velocity);
    proto::PutI32(p + 20, h.acceleration);
    proto::PutI32(p + 24, h.backOffVelocity);
    proto::PutI32(p + 28, h.backOffAcceleration);
    proto::PutI32(p + 32, 500);
    proto::PutI32(p + 36, 500);
    proto::PutI32(p + 40, h.stepsPerInch);
    proto::PutI32(p + 44, h.clearDistance);
    proto::PutI32(p + 48, h.clearDistance);
    return b;
}

inline Bytes HomeStart() {
    Bytes b = Request(proto::Code("HOME"), 0, 52);
    proto::PutI32(b.data() + 4, -1);
    return b;
}

// "Motor done": the queued packet with direction, velocity and acceleration 0.
inline Bytes HomeDone(const Homing& h) {
    Bytes b = HomeRequest(h);
    proto::PutI32(b.data() + 8, 0);
    proto::PutI32(b.data() + 16, 0);
    proto::PutI32(b.data() + 20, 0);
    return b;
}

inline Bytes ProbRequest(uint32_t arm) {
    return Request(proto::Code("PROB"), arm, 12);
}

inline Bytes PlatRequest() {
    return Request(proto::Code("PLAT"), 0, 4);
}

inline Bytes SpndRequest(uint32_t value, float rpm) {
    Bytes b = Request(proto::Code("SPND"), value, 12);
    uint32_t bits;
    std::memcpy(&bits, &rpm, sizeof bits);
    proto::PutU32(b.data() + 8, bits);
    return b;
}

inline Bytes EposRequest(int32_t count) {
    return Request(proto::Code("EPOS"), uint32_t(count), 8);
}

// The CFG's spindle and encoder bytes.
struct SpindleCfg {
    uint8_t pin = 1;          // byte 41 bits 0-2
    uint8_t rpmSource = 1;    // bits 3-4: 0 none, 1 index, 2 encoder
    bool pulseOutput = false; // bit 7
    uint8_t encoderType = 1;  // byte 43 bits 0-1: 0 none, 1 quadrature, 2 single track
    uint8_t indexMode = 1;    // bits 2-3
    bool reversed = false;    // bit 4
    uint32_t accelMs = 0;     // at 48
    uint32_t decelMs = 0;     // at 52
    uint16_t lines = 100;     // at 72
};

inline Bytes SpindleCfgRequest(const SpindleCfg& c, std::array<int32_t, 4> accelerations = {}) {
    Bytes b = CfgRequest(accelerations);
    b[41] = uint8_t(c.pin | c.rpmSource << 3 | (c.pulseOutput ? 0x80 : 0));
    b[43] = uint8_t(c.encoderType | c.indexMode << 2 | (c.reversed ? 0x10 : 0));
    proto::PutU32(b.data() + 48, c.accelMs);
    proto::PutU32(b.data() + 52, c.decelMs);
    proto::PutU16(b.data() + 72, c.lines);
    return b;
}

// Input pins of the machine map: motor m's ++ limit on bit 4m, its --
// limit on 4m + 1, its home on 4m + 2 (motor 3 has none); the probe on 16,
// the index on 17, all active high except motor 1's home (active low).
constexpr uint32_t LimitPlusBit(int motor) {
    return 1u << (4 * motor);
}
constexpr uint32_t LimitMinusBit(int motor) {
    return 1u << (4 * motor + 1);
}
constexpr uint32_t HomeBit(int motor) {
    return 1u << (4 * motor + 2);
}
constexpr uint32_t kProbeBit = 1u << 16;
constexpr uint32_t kIndexBit = 1u << 17;

inline boardsim::SignalMapView MachineMap() {
    boardsim::SignalMapView map;
    for (int m = 0; m < 4; ++m) {
        map.roleMasks[size_t(3 * m)] = LimitPlusBit(m);
        map.activeHigh[size_t(3 * m)] = LimitPlusBit(m);
        map.roleMasks[size_t(3 * m + 1)] = LimitMinusBit(m);
        map.activeHigh[size_t(3 * m + 1)] = LimitMinusBit(m);
        if (m < 3)
            map.roleMasks[size_t(3 * m + 2)] = HomeBit(m);
        if (m != 1)
            map.activeHigh[size_t(3 * m + 2)] = map.roleMasks[size_t(3 * m + 2)];
    }
    map.roleMasks[12] = map.activeHigh[12] = kProbeBit;
    map.roleMasks[13] = map.activeHigh[13] = kIndexBit;
    return map;
}

// The latched positions of a PLAT reply, at 12, 16, 20 and 24.
inline std::array<int32_t, 4> LatchOf(const Bytes& reply) {
    std::array<int32_t, 4> latch{};
    if (reply.size() < 28)
        return latch;
    for (size_t m = 0; m < 4; ++m)
        latch[m] = proto::GetI32(reply.data() + 12 + 4 * m);
    return latch;
}

} // namespace boardtest
