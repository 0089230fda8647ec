/*
 * Looks up one host signal, then the I/O it is mapped to, then that I/O's device, and logs each
 * host status along the way. Any failure stops the chain early, so the info structs that were not
 * reached stay zero-initialised. Only a failed handle lookup resets the handle to 0.
 */
#include "vexlMachIOSig.h"

#include <cstring>
#include <string>

#include "DebugLog.h"
#include "FieldText.h"
#include "NameTables.h"


vexlMachIOSig::vexlMachIOSig(MINSTANCE inst, int32_t number) : signal(number) {
    int sts = mcSignalGetHandle(inst, signal, &handle);
    vexlLog::ReportHostStatus("vexlMachIOSig: mcSignalGetHandle", sts, LOG_ERROR);
    // The handle is reset so that a failed lookup always leaves it at 0, whatever the call stored.
    if (sts != kMcOk) {
        handle = 0;
        return;
    }
    sts = mcSignalGetInfoStruct(handle, &signalInfo);
    vexlLog::ReportHostStatus("vexlMachIOSig: mcSignalGetInfoStruct #1", sts, LOG_ERROR);
    if (sts != kMcOk)
        return;
    const std::string name = SignalName(signal);
    // A mappedIo of 0 means the signal has no I/O, so ioInfo and deviceInfo stay empty.
    if (signalInfo.mappedIo == 0) {
        vexlLog::Write(LOG_DEBUG, "vexlMachIOSig: Sig %d (%s) is NOT mapped", signal, name.c_str());
        return;
    }
    sts = mcIoGetInfoStruct(signalInfo.mappedIo, &ioInfo);
    vexlLog::ReportHostStatus("vexlMachIOSig: mcIoGetInfoStruct #2", sts, LOG_ERROR);
    // The device call's status is not checked. If the I/O lookup failed, the log line below still
    // prints the zeroed device and output names.
    if (sts == kMcOk)
        mcDeviceGetInfoStruct(ioInfo.device, &deviceInfo);
    vexlLog::Write(LOG_DEBUG, "vexlMachIOSig: Sig %d (%s) assigned to dev '%s', Output name '%s', enabled %d",
                   signal, name.c_str(), FieldText(deviceInfo.name).c_str(), FieldText(ioInfo.name).c_str(),
                   int(signalInfo.enabled));
}
