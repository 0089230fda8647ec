/*
 * Turns sync command and link status numbers into display names. A number outside the table gives
 * an "Unknown" text that carries the number.
 */
#include "LinkTypes.h"

std::string SyncCmdName(int cmd) {
    static const char* const names[] = {"FindDevice", "Reconnect", "Resync", "Terminate"};
    // The range test stops the array from being indexed past its end; the enum values run
    // 0..SyncTerminate in array order.
    if (cmd >= 0 && cmd <= SyncTerminate)
        return names[cmd];
    return "Unknown Cmd " + std::to_string(cmd);
}

std::string CommsStatusName(int status) {
    static const char* const names[] = {"Device Communication OK", "Found Device",
                                        "Sync'd to Device",        "Communication Error",
                                        "No Device Found",         "Lost Sync"};
    if (status >= 0 && status <= CommsLostSync)
        return names[status];
    return "Unknown Communication Status (" + std::to_string(status) + ")";
}
