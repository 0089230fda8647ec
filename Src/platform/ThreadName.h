// Names for the plug-in's threads, so that profilers and /proc show whose
// thread is whose inside the host's process.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// The system keeps at most this many characters of a thread's name.
constexpr size_t kMaxThreadName = 15;

// Names the calling thread; a longer name is cut to kMaxThreadName
// characters. Threads it starts afterwards inherit the name.
void NameThisThread(const std::string& name);
// The calling thread's name (empty when the system cannot tell).
std::string ThisThreadName();

} // namespace platform
