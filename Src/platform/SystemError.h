// Error codes of this layer and their texts. Every operation of the platform
// layer reports failures as one int code: an OS error number (errno values
// here), 0 for success, or a name-resolver failure, which is kept negative so
// it can never be taken for an OS error number.
#pragma once

#include <string>

namespace platform {

// The system's message text for a code of this layer ("Success" for 0); for a
// resolver code, the resolver's own text.
std::string SystemErrorText(int code);

} // namespace platform
