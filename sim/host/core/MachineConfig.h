// The machine's sections of a profile: axes, motors, signals, spindle ranges,
// MPGs and preferences, read into an instance's state and written back.
#pragma once

#include <string>

#include "HostState.h"
#include "ProfileStore.h"

namespace machineconfig {

void Load(ProfileStore& store, const std::string& profile, InstanceState& state);
void SaveAxis(ProfileStore& store, const std::string& profile, const McAxisInfo& axis);
void SaveMotor(ProfileStore& store, const std::string& profile, const McMotorInfo& motor);
void SaveSignal(ProfileStore& store, const std::string& profile, int32_t number,
                const SignalState& signal);
// The profile's motion device name ("Preferences", "MotionDevice").
std::string MotionDeviceName(ProfileStore& store, const std::string& profile);
// Whether a plug-in is enabled ("Plugins", its name); the Sim plug-in is off
// unless the profile turns it on.
bool PluginEnabled(ProfileStore& store, const std::string& profile, const std::string& name);

} // namespace machineconfig
