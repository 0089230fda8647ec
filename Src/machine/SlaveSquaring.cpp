// Slaves set to their master's count.
#include "SlaveSquaring.h"

#include "DebugLog.h"
#include "DidazIraDevice.h"
#include "StatusNames.h"

std::array<int32_t, 4> SquareSlaves(DidazIraDevice& device, std::array<int32_t, 4> positions,
                                    const MotorMasters& masters, bool setBoard) {
    // A motor is squared only when its master is another motor in 0..3 that has no master itself.
    // Because masters are skipped here, positions[master] is never changed by this loop.
    for (int m = 0; m < 4; ++m) {
        const int master = masters[size_t(m)];
        if (master < 0 || master > 3 || master == m || masters[size_t(master)] >= 0)
            continue;
        const int32_t target = positions[size_t(master)];
        if (positions[size_t(m)] == target)
            continue;
        vexlLog::Write(LOG_WARNING, "Slave motor %d at %d, its master motor %d at %d: set to %d", m,
                       positions[size_t(m)], master, target, target);
        positions[size_t(m)] = target;
        if (!setBoard)
            continue;
        // A failed SPOS is only logged; the returned array still holds the master's count.
        const int sts = device.SetMotorPos(m, target);
        if (sts != 0)
            vexlLog::Write(LOG_ERROR, "Could not set slave motor %d to %d, sts %d (%s)", m, target,
                           sts, DeviceStatusName(sts).c_str());
    }
    return positions;
}
