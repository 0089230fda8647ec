// Windows error numbers as codes of this layer (SystemError.h): the ones the
// callers act on become their errno values, any other is carried whole above
// kWin32CodeBase so that its text still comes from the system.
#pragma once

namespace platform {

// Above every errno value; a Windows error number n is kWin32CodeBase + n.
constexpr int kWin32CodeBase = 0x20000000;

// A GetLastError()/WSAGetLastError() number as a code of this layer (0 stays 0).
int CodeFromWin32(unsigned long error);
// The calling thread's last Windows error as a code of this layer.
int LastWin32Code();

} // namespace platform
