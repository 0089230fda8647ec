/*
 * Sends the text to standard error by raw write calls, resuming after partial writes and
 * interrupts; any other error drops the rest.
 */
#include "DebugOutput.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace platform {

void DebugOutput(const char* text) {
    size_t len = std::strlen(text);
    while (len > 0) {
        ssize_t n = ::write(STDERR_FILENO, text, len);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        text += n;
        len -= size_t(n);
    }
}

}  // namespace platform
