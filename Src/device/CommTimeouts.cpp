/*
 * Checks the board's bump and packet timeouts against their ranges and their order; all three
 * checks always run, so one call logs every broken rule.
 */
#include "CommTimeouts.h"

#include "DebugLog.h"


bool ValidateCommTimeouts(const CommTimeouts& t) {
    bool valid = true;
    if (t.bumpMs < 20 || t.bumpMs > 100) {
        vexlLog::Write(LOG_ERROR, "Config_Timeouts bump timeout %d out of range 20..100", t.bumpMs);
        valid = false;
    }
    if (t.packetMs < 100 || t.packetMs > 2000) {
        vexlLog::Write(LOG_ERROR, "Config_Timeouts packet timeout %d out of range 100..2000",
                       t.packetMs);
        valid = false;
    }
    // Bump 100 with packet 100 passes both range checks but fails here.
    if (t.bumpMs >= t.packetMs) {
        vexlLog::Write(LOG_ERROR, "Config_Timeouts bump timeout %d not below packet timeout %d",
                       t.bumpMs, t.packetMs);
        valid = false;
    }
    return valid;
}
