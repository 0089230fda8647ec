// The names of the packet status codes a reply carries.
#pragma once

#include <cstdint>
#include <string>

namespace packetlog {

// "No error", "Invalid param", ...; "Unknown Packet Status N" for any other.
std::string PacketStatusName(int32_t status);

} // namespace packetlog
