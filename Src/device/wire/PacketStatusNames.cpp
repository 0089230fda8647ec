// The packet status table, as the board and the host side use it: shared by
// the plug-in and the bench's tools.
#include "PacketStatusNames.h"

#include <iterator>

namespace {

// Indexed by status + 3 (the host-side codes start at -3).
constexpr const char* kPacketStatusNames[] = {
    "Device not connected",
    "ACK packet corrupt",
    "Packet send failed",
    "No error",
    "Unknown command",
    "Bad packet size",
    "Invalid param",
    "No HOME switch defined",
    "Motor is on HOME switch",
    "Motion queue full",
    "Motion queue underrun",
    "Motor already homing",
    "Requested operation not allowed",
    "Bootloader running",
    "Bootloader error",
    "Internal error",
    "No spindle speed device",
    "Feature not supported",
    "No PROBE input defined",
    "Probing active, operation not allowed",
    "Probe input active, not allowed",
    "Packet timeout",
    "Internal machine state error",
    "EStop active, action not allowed",
    "Device not configured",
    "Invalid actual or commanded RPM",
    "Servo Fault is actve",
};
constexpr int kFirstPacketStatus = -3;

}  // namespace

std::string PacketStatusName(int status) {
    const long index = long(status) - kFirstPacketStatus;
    if (index >= 0 && index < long(std::size(kPacketStatusNames)))
        return kPacketStatusNames[index];
    return "Unknown Packet Status " + std::to_string(status);
}
