// The serial link's framing: DLE STX, the packet with every DLE doubled,
// DLE ETX. No length and no checksum. The decoder is a byte-at-a-time state
// machine without I/O, shared by the plug-in's transport and the board
// stand-in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace framing {

constexpr uint8_t DLE = 0x10;
constexpr uint8_t STX = 0x02;
constexpr uint8_t ETX = 0x03;

// Appends the frame of a packet to `out`; returns the frame's length.
size_t Encode(const uint8_t* packet, size_t len, std::vector<uint8_t>& out);

class Decoder {
public:
    enum class State { Idle = 0, GotDle = 1, InPacket = 2, DleInPacket = 3 };

    // What a byte did, beyond moving the state.
    enum class Event {
        None,
        Complete,        // a packet ended with DLE ETX: see Packet()
        Dropped,         // a byte did not fit under the capacity and was dropped
        Restarted,       // DLE STX inside a packet: the collected bytes were dropped
        InvalidStuffing, // DLE and a byte other than DLE, ETX or STX: packet dropped
        InvalidState,    // the state held a value outside the machine
    };

    explicit Decoder(size_t capacity) : m_capacity(capacity) { m_packet.reserve(capacity); }

    Event Feed(uint8_t byte);

    State GetState() const { return m_state; }
    // The packet collected so far (complete after Event::Complete).
    const std::vector<uint8_t>& Packet() const { return m_packet; }
    size_t Capacity() const { return m_capacity; }
    void SetCapacity(size_t capacity) { m_capacity = capacity; }
    // Drops the collected bytes without touching the state.
    void ClearPacket() { m_packet.clear(); }
    // Forces a state; used to resume or to test the invalid-state row.
    void ForceState(State state) { m_state = state; }

private:
    void Append(uint8_t byte, Event& event);

    size_t m_capacity;
    State m_state = State::Idle;
    std::vector<uint8_t> m_packet;
};

}  // namespace framing
