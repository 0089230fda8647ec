// Inferring the direction of logged packets.
#include "Direction.h"

#include "CommandCatalogue.h"
#include "Protocol.h"

namespace packetlog {

namespace {

// The host waits this long for a reply before it gives up on an exchange.
constexpr double kReceiveWaitSeconds = 2.0;

} // namespace

const char* DirectionMark(Direction direction) {
    switch (direction) {
    case Direction::Sent:
        return ">";
    case Direction::Received:
        return "<";
    case Direction::Unknown:
        break;
    }
    return "?";
}

Direction DirectionInference::Next(const uint8_t* packet, size_t length,
                                   double secondsSincePrevious) {
    if (secondsSincePrevious > kReceiveWaitSeconds)
        m_openExchange.reset();
    if (packet == nullptr || length < 4)
        return Direction::Unknown;
    const uint32_t code = proto::GetU32(packet);
    const CommandShape* command = FindCommand(code);
    if (command == nullptr)
        return Direction::Unknown;

    const bool request = FitsRequest(*command, length);
    const bool reply = FitsReply(*command, length);
    if (request && !reply) {
        m_openExchange = code;
        return Direction::Sent;
    }
    if (reply && !request) {
        if (m_openExchange == code)
            m_openExchange.reset();
        return Direction::Received;
    }
    if (!request)
        return Direction::Unknown;
    // Both fit: the order of the exchange decides.
    if (m_openExchange == code) {
        m_openExchange.reset();
        return Direction::Received;
    }
    if (!m_openExchange) {
        m_openExchange = code;
        return Direction::Sent;
    }
    return Direction::Unknown;
}

} // namespace packetlog
