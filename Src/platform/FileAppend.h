// Appending to a file in one write, so that lines from several threads or
// processes never interleave.
#pragma once

#include <string>

namespace platform {

// Creates the file when missing; false when it cannot be opened or written.
bool AppendToFile(const char* path, const std::string& data);

} // namespace platform
