// What the plug-in knows of the board models by the device type a board
// reports: the type codes, their names and PCB revisions, and the facts that
// differ between models (which status window fits, which lamps the model
// has). The optional features are in ModelFeatures.h. No other file writes a
// type code out as a number.
#pragma once

#include <string>

#include "Protocol.h"

// Device type codes of the nine models (boot loaders add kBootLoaderTypeOffset).
enum DeviceModel : int {
    kModelUnknown = -1,
    kModelVexl150 = 0,
    kModelVexl165 = 1,
    kModelVexl151 = 2,
    kModelVexl168 = 3,
    kModelVexl153 = 4,
    kModelVexl158 = 5,
    kModelVexl157 = 6,
    kModelVexl169 = 7,
    kModelVexl170 = 8,
};
constexpr int kModelCount = 9;
// A board in its boot loader reports its model's type plus this.
constexpr int kBootLoaderTypeOffset = proto::kBootLoaderOffset;
// The type a device object holds while no board has identified itself.
constexpr int kUnknownDeviceType = 255;

// A board running its application firmware: types 0..8.
bool IsApplicationType(int deviceType);
// A board in its boot loader: types 128..136.
bool IsBootLoaderType(int deviceType);
// Either of the two.
bool IsKnownDeviceType(int deviceType);
// The model of a device type: the boot-loader offset removed; -1 for an
// unknown device (-1, 255) and for any code that names no model.
int ModelOfDeviceType(int deviceType);

// 255 (no identity known) is looked up as -1; a type outside the table gives
// "Unknown VEXL Device Type <n>".
std::string GetDeviceTypeName(int type);

// "Rev A" ... for 0..7, "UNKNOWN" for -1, "INVALID" for anything else.
std::string GetPcbRevName(int revision);

// The VEXL-168 and VEXL-169 (and their boot loaders) have a status window of
// their own; every other model uses the parallel-port style one.
bool UsesVexl168StatusWindow(int deviceType);
// Only the VEXL-158 has a relay whose lamp the status window shows.
bool HasRelayLamp(int deviceType);
// The VEXL-168 wires its two spindle pins the other way round.
bool SwapsSpindlePinLamps(int deviceType);
