// Outputs the host wants switched with the motion: taken from the planner's
// queue and sent as a marker among the segments, so the board switches them
// at that millisecond.
#include <cstring>

#include "DebugLog.h"
#include "FieldText.h"
#include "DidazIraDevice.h"
#include "vexlControl.h"


// Drains the queue's sync outputs into active and inactive masks and appends them to the move
// data; returns true at once when no mapped output needs sending.
bool vexlControl::ProcessSyncOutputs(int32_t queue) {
    uint32_t active = 0, inactive = 0;
    int entries = 0;
    HMCIO io = 0;
    int32_t state = 0;
    // The host's queue ends with a non-zero answer; bounded all the same.
    for (int guard = 0; guard < 4096 && mcMotionGetSyncOutput(m_instanceValue, queue, &io, &state) == kMcOk;
         ++guard) {
        ++entries;
        const char* what = state != 0 ? "SET" : "CLEARED";
        // A zero handle still counts as an entry, but nothing is taken from it.
        if (io == 0) {
            vexlLog::Write(LOG_WARNING, "Got sync output hIO == 0");
            continue;
        }
        uint32_t mask = 0;
        std::string pin;
        // For outputs mapped to this device, TakeSyncOutput fills in the mask and the pin name.
        switch (m_pins.TakeSyncOutput(io, state != 0, mask, pin)) {
        case vexlPinIO::SyncOutput::NotMapped: {
            McIoInfo ioInfo{};
            McDeviceInfo devInfo{};
            std::string ioName = "UKNOWN OUTPUT", devName = "UKNOWN DEVICE";
            // The names are looked up only for the log line; the defaults stay when either lookup
            // fails.
            if (mcIoGetInfoStruct(io, &ioInfo) == kMcOk) {
                ioName = FieldText(ioInfo.name);
                if (mcDeviceGetInfoStruct(ioInfo.device, &devInfo) == kMcOk)
                    devName = FieldText(devInfo.name);
            }
            vexlLog::Write(LOG_INFO, "Sync output %lu (%s '%s') %s, ignored - not mapped to us",
                           (unsigned long)io, devName.c_str(), ioName.c_str(), what);
            break;
        }
        case vexlPinIO::SyncOutput::NoMask:
            vexlLog::Write(LOG_INFO, "Sync output %lu (%s) %s, ignored - no output mask",
                           (unsigned long)io, pin.c_str(), what);
            break;
        case vexlPinIO::SyncOutput::Taken: {
            vexlLog::Write(LOG_INFO, "Sync output %lu (%s) %s", (unsigned long)io, pin.c_str(), what);
            // MSG_STOP_EXECUTION clears the mask on a host thread meanwhile.
            const uint32_t before = m_device->AddSyncOutputsMask(mask);
            // Logs only when the mask adds new bits: for example, before 0x3 and mask 0x4 logs
            // "mask now 0x7".
            if ((before & mask) != mask)
                vexlLog::Write(LOG_DEBUG, "SyncOutputsMask adding 0x%lx, mask now 0x%lx",
                               (unsigned long)mask, (unsigned long)(before | mask));
            (state != 0 ? active : inactive) |= mask;
            break;
        }
        }
    }
    // Stays quiet when no entries came and the queue number is unchanged.
    if (entries > 0 || queue != m_lastSyncQueue)
        vexlLog::Write(LOG_INFO, "Sync output processed %d queue entries, queue %ld", entries,
                       long(queue));
    m_lastSyncQueue = queue;
    if (active == 0 && inactive == 0)
        return true;
    vexlLog::Write(LOG_INFO, "Sync output activemask 0x%0lx, inactivemask 0x%0lx",
                   (unsigned long)active, (unsigned long)inactive);
    // The result of appending the marker is what the caller receives.
    return m_device->AddMoveDataSyncOut(active, inactive);
}
