/*
 * Encode builds DLE-stuffed frames. Decoder::Feed undoes them one byte at a time, tracking whether
 * a DLE was just seen and whether a packet is open, and collects packet bytes through Append up to
 * m_capacity.
 */
#include "FrameCodec.h"

namespace framing {

// Packet {0x10, 0x41} yields 10 02 10 10 41 10 03 and returns 7; the count leaves out whatever out
// already held.
size_t Encode(const uint8_t* packet, size_t len, std::vector<uint8_t>& out) {
    size_t start = out.size();
    out.push_back(DLE);
    out.push_back(STX);
    for (size_t i = 0; i < len; ++i) {
        out.push_back(packet[i]);
        if (packet[i] == DLE)
            out.push_back(DLE);
    }
    out.push_back(DLE);
    out.push_back(ETX);
    return out.size() - start;
}

// A byte past the capacity is lost but the state moves on, so the frame can still end with
// Complete, holding only its first m_capacity bytes.
void Decoder::Append(uint8_t byte, Event& event) {
    if (m_packet.size() < m_capacity)
        m_packet.push_back(byte);
    else
        event = Event::Dropped;
}

Decoder::Event Decoder::Feed(uint8_t byte) {
    Event event = Event::None;
    switch (m_state) {
    case State::Idle:
        if (byte == DLE)
            m_state = State::GotDle;
        break;
    case State::GotDle:
        if (byte == STX) {
            // The packet is cleared when a frame starts, not when it ends, so Packet() stays
            // readable after Complete.
            m_packet.clear();
            m_state = State::InPacket;
        } else {
            m_state = State::Idle;
        }
        break;
    case State::InPacket:
        if (byte == DLE)
            m_state = State::DleInPacket;
        else
            Append(byte, event);
        break;
    case State::DleInPacket:
        if (byte == DLE) {
            Append(DLE, event);
            m_state = State::InPacket;
        } else if (byte == ETX) {
            event = Event::Complete;
            m_state = State::Idle;
        } else if (byte == STX) {
            m_packet.clear();
            event = Event::Restarted;
            m_state = State::InPacket;
        } else {
            event = Event::InvalidStuffing;
            m_state = State::Idle;
        }
        break;
    default:
        event = Event::InvalidState;
        m_state = State::Idle;
        break;
    }
    return event;
}

}  // namespace framing
