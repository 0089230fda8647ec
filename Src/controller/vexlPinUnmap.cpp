// Taking a pin back from the host's signals, for board features that need
// the terminal for themselves.
#include "DebugLog.h"
#include "NameTables.h"
#include "SafeMessage.h"
#include "vexlPinIO.h"

// For each signal on the pin, checks that the host still maps it to this pin's handle, then
// disables it, clears active-low and unmaps it. Entries of -1 and any step that fails are skipped.
// Afterwards a message box lists the signals that were removed.
bool vexlPinIO::UnMapPin(vexlIOSig& pin) {
    const char* prefix = "UnMapPin() ";
    bool removed = false;
    std::string list;
    std::string pinName;
    {
        nfMutexLocker lock(m_ioMapLock);
        pinName = pin.shortName;
        for (int32_t signal : pin.signals) {
            if (signal == -1)
                continue;
            const std::string name = SignalName(signal);
            HMCSIG handle = 0;
            int sts = mcSignalGetHandle(m_inst, signal, &handle);
            if (sts != kMcOk) {
                vexlLog::Write(LOG_ERROR, "%serror %d (%s) getting handle for sig %d (%s)", prefix,
                               sts, HostStatusName(sts).c_str(), signal, name.c_str());
                continue;
            }
            McSignalInfo info{};
            sts = mcSignalGetInfoStruct(handle, &info);
            if (sts != kMcOk) {
                vexlLog::Write(LOG_ERROR, "%serror %d (%s) getting info for sig %d (%s)", prefix,
                               sts, HostStatusName(sts).c_str(), signal, name.c_str());
                continue;
            }
            // A signal the host now maps to another I/O is left alone, since the pin's list dates
            // from the last scan.
            if (info.mappedIo != pin.handle) {
                vexlLog::Write(LOG_ERROR, "%sgot mismatched HMCIO, MachSig %s, pin %s, cannot unmap",
                               prefix, name.c_str(), pinName.c_str());
                continue;
            }
            vexlLog::Write(LOG_INFO, "%sfound '%s' mapped to '%s', unmapping", prefix, name.c_str(),
                           pinName.c_str());
            vexlLog::ReportHostStatus("UnMapPin msSignalEnable", mcSignalEnable(handle, 0), LOG_ERROR);
            vexlLog::ReportHostStatus("UnMapPin mcSignalSetActiveLow", mcSignalSetActiveLow(handle, 0),
                                      LOG_ERROR);
            sts = mcSignalUnmap(handle);
            if (sts != kMcOk) {
                vexlLog::Write(LOG_ERROR, "%scould not un-map signal, sts %d (%s)", prefix, sts,
                               HostStatusName(sts).c_str());
                continue;
            }
            list += "   - " + name + "\n";
            removed = true;
        }
        // The list is cleared even for signals that failed to unmap, so the pin no longer tracks
        // those either.
        pin.signals.clear();
    }
    // The text is built and the box shown after the lock is released, so the maps are not held
    // while it is displayed.
    std::string text = "Removed " + pinName + " from the following Mach signals:\n" +
                       (list.empty() ? std::string("Oops, no Mach4 signals mapped to this pin\n") : list);
    safeWxMessageBox box(m_boxInst, wxString::FromUTF8(text.c_str()), "VEXL-Zentrel-USB PlugIn");
    box.Display();
    return removed;
}
