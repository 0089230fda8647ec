/*
 * Polls one descriptor against a deadline on the monotonic clock, so restarting after a signal
 * never stretches the overall limit.
 */
#include "PollFor_posix.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>

#include "Clock.h"

namespace platform {

int PollFor(int fd, short events, int timeoutMs, short* revents) {
    const int64_t deadlineNs = MonotonicNs() + int64_t(timeoutMs) * 1000000;
    for (;;) {
        int waitMs = timeoutMs;
        if (timeoutMs > 0) {
            int64_t leftNs = deadlineNs - MonotonicNs();
            // Rounded up so the wait never ends early, e.g. 1.2 ms left waits 2 ms; once past the
            // deadline, one last zero-time poll still reports readiness.
            waitMs = leftNs > 0 ? int((leftNs + 999999) / 1000000) : 0;
        }
        pollfd pfd{fd, events, 0};
        int n = ::poll(&pfd, 1, waitMs);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -errno;
        if (revents != nullptr)
            *revents = pfd.revents;
        return n;
    }
}

} // namespace platform
