// The local time of a moment and the time zone's offset from UTC.
#pragma once

#include <ctime>

namespace platform {

// Fills *local; *standardMinutesWest gets the zone's offset west of UTC in
// standard time (daylight saving left out), e.g. -60 for Central Europe.
// False when the system cannot convert the moment.
bool LocalTime(std::time_t moment, std::tm* local, int* standardMinutesWest);

} // namespace platform
