// The names of the packet status codes a reply carries (or the host side
// makes up when no reply came).
#pragma once

#include <string>

#include "Protocol.h"

// "No error", "Invalid param", ...; "Unknown Packet Status <n>" for any other.
std::string PacketStatusName(int status);

// A status the board sent back, as opposed to one the host side made up
// because the link failed (the request may then have arrived or not).
inline bool BoardRefused(int status) {
    return status > 0 && status != proto::PKT_TIMEOUT;
}
