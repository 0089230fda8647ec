// The debugger's channel on Windows. A debugger (or a viewer of debug
// strings) takes each call as one message, so lines never interleave.
#include "DebugOutput.h"

#include <windows.h>

namespace platform {

void DebugOutput(const char* text) { OutputDebugStringA(text); }

} // namespace platform
