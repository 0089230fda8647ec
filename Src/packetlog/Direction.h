// Whether a logged packet was sent or received. The log does not say, so it
// is inferred, and left open where the log cannot tell:
//
// 1. The size decides when it fits only one side: a size only a request of
//    that command has was sent; an 8-byte ACK, or the command's response
//    size, was received. A device message ("MSG ") is always received.
// 2. An 8-byte packet of a command whose request is also 8 bytes (ENAB,
//    STAT, BOOT, STOP, EPOS) goes by order: the host logs its request before
//    the reply, and one exchange runs at a time. So it is the reply when the
//    open exchange is of the same command, a request when no exchange is
//    open, and unknown ("?") while an exchange of another command is open.
// 3. An exchange is open from its request until its reply, or until more
//    than 2 seconds pass between records (the host's receive wait ran out).
// 4. Packets shorter than a command code, codes not in the catalogue and
//    sizes that fit neither side are unknown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace packetlog {

enum class Direction { Sent, Received, Unknown };

// ">", "<" or "?".
const char* DirectionMark(Direction direction);

class DirectionInference {
public:
    // The next record of the log, with the seconds since the record before it
    // (negative or unknown: treated as no time).
    Direction Next(const uint8_t* packet, size_t length, double secondsSincePrevious);

private:
    std::optional<uint32_t> m_openExchange;
};

} // namespace packetlog
