// The commands of the resynchronisation thread and the link states it
// reports, with their names.
#pragma once

#include <memory>
#include <string>

#include "MessageQueue.h"

enum SyncCmd { SyncFindDevice = 0, SyncReconnect = 1, SyncResync = 2, SyncTerminate = 3 };

// A command for the resynchronisation thread. The acknowledgement is shared,
// so a sender that gave up waiting leaves nothing dangling.
struct SyncThreadMsg {
    std::shared_ptr<AckSemaphore> ack;
    int cmd = SyncResync;
};

enum PGDCommsStatus_t {
    CommsOK = 0,
    CommsFoundDevice = 1,
    CommsSyncd = 2,
    CommsError = 3,
    CommsNoDevice = 4,
    CommsLostSync = 5,
};

std::string SyncCmdName(int cmd);
std::string CommsStatusName(int status);
