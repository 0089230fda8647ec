// Words for the two status code families of the board link: the packet status
// a board returns in its replies (or the host side makes up when no reply
// came), and the device status the device layer returns to its callers.
#pragma once

#include <string>

#include "PacketStatusNames.h"

// The plain text of a device status ("Device timeout"), or nullptr when the
// code is not one of ours.
const char* DeviceStatusText(int status);

// The name of a device status as log lines and messages show it: the text for
// 0..21, "Internal Device Error <n> (<text>)" for 100..110, otherwise
// "Unknown Device Error <n>".
std::string DeviceStatusName(int status);
