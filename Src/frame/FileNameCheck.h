// The check that the library was loaded from the file name it was installed
// under.
#pragma once

#include <string>

// Empty when the library's file name is the expected one (compared ignoring
// case), else the text that explains the mismatch. `firstTime` adds the note
// that a mismatch halts the instance.
std::string CheckPluginFileName(const std::string& modulePath, bool firstTime);

constexpr const char* kPluginName = "VEXL-Zentrel-USB";
constexpr const char* kPluginFileName = "VEXL-Zentrel-USB.m4pw";
