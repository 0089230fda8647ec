// The binding to the host's core library. The plug-in does not link the core:
// each host function is a forwarder of the same name that binds the library
// on first use and calls through. Forwarders return -17 while the library
// cannot be bound and -13 for a function the library lacks.
#pragma once

#include <string>

namespace HostBinding {

// Binds the core library if that has not happened yet; 0 or -17.
int EnsureBound();
bool IsBound();

// The path of coreinit.log, the record of the binding's progress.
std::string CoreInitLogPath();

}  // namespace HostBinding
