// Names of the board models (and of their boot loaders) by the device type
// the board reports, and of the PCB revisions.
#pragma once

#include <string>

// 255 (no identity known) is looked up as -1; a type outside the table gives
// "Unknown VEXL Device Type <n>".
std::string GetDeviceTypeName(int type);

// "Rev A" ... for 0..7, "UNKNOWN" for -1, "INVALID" for anything else.
std::string GetPcbRevName(int revision);
