// Waiting for one event on a descriptor, shared by the POSIX backends.
#pragma once

namespace platform {

// poll() for one event with an overall limit in ms (negative: none),
// restarting after signals: 1 ready, 0 timeout, -errno on failure. The
// events that came back go to *revents when it is given.
int PollFor(int fd, short events, int timeoutMs, short* revents);

} // namespace platform
