// The plug-in's entry points from the one list: their declarations (the
// plug-in's definitions must match them), a table of pointers to them, and
// the resolution of that table from a loaded module.
#pragma once

#include <type_traits>

#include "HostApi.h"

extern "C" {
#define VEXL_PLUGIN_ENTRY(name, member, type) std::remove_pointer_t<type> name;
#include "PluginEntryPoints.inc"
#undef VEXL_PLUGIN_ENTRY
}

struct PluginEntryPointTable {
#define VEXL_PLUGIN_ENTRY(name, member, type) type member = nullptr;
#include "PluginEntryPoints.inc"
#undef VEXL_PLUGIN_ENTRY
};

// Fills the table through `lookup(name)` (a module's symbol by name). False
// when one is missing; `missing` then names the first.
template <class Lookup>
bool ResolvePluginEntryPoints(PluginEntryPointTable& table, Lookup lookup,
                              const char** missing = nullptr) {
    const char* first = nullptr;
#define VEXL_PLUGIN_ENTRY(name, member, type)                           \
    table.member = reinterpret_cast<type>(lookup(#name));               \
    if (table.member == nullptr && first == nullptr)                    \
        first = #name;
#include "PluginEntryPoints.inc"
#undef VEXL_PLUGIN_ENTRY
    if (missing != nullptr)
        *missing = first;
    return first == nullptr;
}

// How many there are.
constexpr int kPluginEntryPointCount = 0
#define VEXL_PLUGIN_ENTRY(name, member, type) +1
#include "PluginEntryPoints.inc"
#undef VEXL_PLUGIN_ENTRY
    ;
