// The plug-ins of a host tree: every Plugins/*.m4pw, loaded with the platform
// loader in name order, each with its nine entry points and its own id.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "DynamicLibrary.h"
#include "HostApi.h"
#include "PluginEntryPoints.h"

using PluginEntryPoints = PluginEntryPointTable;

struct LoadedPlugin {
    std::string path; // relative to the host tree, e.g. "Plugins/X.m4pw"
    HMCPLUG id = 0;
    platform::DynamicLibrary library;
    PluginEntryPoints entry;
};

class PluginHost {
public:
    // Loads every plug-in under <directory>/Plugins; ids count from 1. False
    // with *error set when there is none or one cannot be loaded or lacks an
    // entry point.
    bool LoadAll(const std::string& directory, std::string* error);
    bool Empty() const { return plugins_.empty(); }
    const std::vector<std::unique_ptr<LoadedPlugin>>& Plugins() const { return plugins_; }

private:
    std::vector<std::unique_ptr<LoadedPlugin>> plugins_;
};
