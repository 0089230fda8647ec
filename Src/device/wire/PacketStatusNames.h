// The names of the packet status codes a reply carries (or the host side
// makes up when no reply came).
#pragma once

#include <string>

// "No error", "Invalid param", ...; "Unknown Packet Status <n>" for any other.
std::string PacketStatusName(int status);
