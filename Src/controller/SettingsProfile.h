// Reads and writes of single settings in the instance's profile section.
// The host fills our buffers; a failed read leaves the default, and a text
// read is cut to the buffer and terminated here, whatever the host did.
#pragma once

#include <cstdint>
#include <string>

#include "HostApi.h"

namespace settingsprofile {

// Texts are read into a buffer of this size, terminator included.
constexpr int32_t kTextBufferSize = 25;

int32_t ReadInt(MINSTANCE inst, const char* key, int32_t defaultValue);
std::string ReadText(MINSTANCE inst, const char* key, const char* defaultText);
// The same into a buffer of bufferSize characters (terminator included).
std::string ReadText(MINSTANCE inst, const char* key, const char* defaultText, int32_t bufferSize);
void WriteInt(MINSTANCE inst, const char* key, int32_t value);
void WriteText(MINSTANCE inst, const char* key, const char* text);

} // namespace settingsprofile
