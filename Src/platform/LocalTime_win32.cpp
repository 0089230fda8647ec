// The zone's standard offset is the system's bias, which Windows keeps in
// minutes west of UTC already.
#include "LocalTime.h"

#include <windows.h>

namespace platform {

bool LocalTime(std::time_t moment, std::tm* local, int* standardMinutesWest) {
    if (localtime_s(local, &moment) != 0)
        return false;
    TIME_ZONE_INFORMATION zone{};
    const DWORD which = GetTimeZoneInformation(&zone);
    *standardMinutesWest =
        which == TIME_ZONE_ID_INVALID ? 0 : int(zone.Bias + zone.StandardBias);
    return true;
}

} // namespace platform
