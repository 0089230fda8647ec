#include "LocalTime.h"

namespace platform {

bool LocalTime(std::time_t moment, std::tm* local, int* standardMinutesWest) {
    if (localtime_r(&moment, local) == nullptr)
        return false;
    // The offset in standard time: take the daylight-saving hour out again.
    const long standardEast = local->tm_gmtoff - (local->tm_isdst > 0 ? 3600 : 0);
    *standardMinutesWest = int(-standardEast / 60);
    return true;
}

} // namespace platform
