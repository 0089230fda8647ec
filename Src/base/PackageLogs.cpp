/*
 * Closes the plug-in's log files before the host packages the profile and opens them again
 * afterwards. The two calls form a pair and should get the same level, device, instance and logs.
 */
#include "PackageLogs.h"

#include "DebugLog.h"
#include "ExtraLog.h"

void CloseLogsForPackage(int level, int device, MINSTANCE inst,
                         std::initializer_list<vexlExtraLog*> extraLogs) {
    // Every extra log is closed, whatever the debug log's destination is.
    for (vexlExtraLog* log : extraLogs)
        log->TemporaryClose();
    if (device != LOGDEV_FILE)
        return;
    vexlLog::Write(LOG_SYSTEM, "Temporarily closing debug log for Mach4 Package creation");
    vexlLog::Close();
    // The debug log keeps running at the same level on the debugger channel while its file is
    // closed.
    vexlLog::Open(level, LOGDEV_DEBUGAPI, inst);
    vexlLog::Write(LOG_SYSTEM, "Temporarily redirect debug log during Mach4 package creation");
}

void ReopenLogsAfterPackage(int level, int device, MINSTANCE inst,
                            std::initializer_list<vexlExtraLog*> extraLogs) {
    // The file is reopened only when the device says it was a file, which matches the close.
    if (device == LOGDEV_FILE) {
        vexlLog::Close();
        vexlLog::Open(level, LOGDEV_FILE, inst);
        vexlLog::Write(LOG_SYSTEM, "Re-opened debug log after Mach4 Package operation");
    }
    for (vexlExtraLog* log : extraLogs) {
        // Only temporarily closed logs are reopened, so a log that was closed some other way stays
        // closed.
        if (log->IsTemporarilyClosed())
            log->Reopen();
    }
}
