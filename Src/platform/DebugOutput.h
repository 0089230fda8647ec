// The debugger's output channel: on this platform, standard error.
#pragma once

namespace platform {

// Writes the text in one call, so lines from different threads do not mix.
void DebugOutput(const char* text);

}  // namespace platform
