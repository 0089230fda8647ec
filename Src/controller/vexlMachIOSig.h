// A snapshot of one host signal with its I/O and device, for diagnostics
// and for the board features that move signals between pins.
#pragma once

#include "HostApi.h"

class vexlMachIOSig {
public:
    vexlMachIOSig(MINSTANCE inst, int32_t signal);

    int32_t signal;
    HMCSIG handle = 0;  // 0 when the host has no handle for it
    McSignalInfo signalInfo{};
    McIoInfo ioInfo{};
    McDeviceInfo deviceInfo{};
};
