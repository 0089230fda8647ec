// The table of the plain settings, one row per profile key: its name, field,
// default, valid range, model rule and log lines. Load reads the rows group
// by group, in the table's order; Save writes rows by name in its own order.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "Settings.h"

namespace settingkeys {

// Where in the load sequence a row is read.
enum class Group {
    LogFlags,      // first, before the motors
    Features,      // board features, after the motors
    ThreadLimits,  // only when "UseIniThreadLimits" is set
    SpindleOutput, // after the spindle mode and pin
    Late,          // after the spindle RPM mode
    NotLoaded,     // read elsewhere, saved from here
};

// Reads every row of the group, checks it and logs it.
void LoadGroup(vexlSettings& settings, MINSTANCE inst, Group group, int model, int pcbRevision);
// Sets the group's fields to their defaults.
void SetGroupDefaults(vexlSettings& settings, Group group);
// Writes the named rows, in the order given.
void SaveKeys(const vexlSettings& settings, MINSTANCE inst,
              std::initializer_list<const char*> keys);

// Every row as "Name=value" lines, in the table's order.
std::string DescribeRows(const vexlSettings& settings);

} // namespace settingkeys
