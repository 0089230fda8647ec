// The listener on loopback, with plain sockets: the serving loop polls its
// descriptor together with the pty's.
#include "LoopbackListener.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace boardsim {

int LoopbackListener::Listen(uint16_t port) {
    // A second Listen while open changes nothing and returns EALREADY.
    if (fd_ >= 0)
        return EALREADY;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return errno;
    const int on = 1;
    // Lets Reopen bind the same port again while connections from the previous socket linger.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // getsockname reads back the port the system picked when port is 0; any failing step closes
    // the socket and returns its errno.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 4) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        const int rc = errno;
        ::close(fd);
        return rc;
    }
    fd_ = fd;
    // Stored from the bound address, so a system-picked port is what Reopen asks for later.
    port_ = ntohs(addr.sin_port);
    return 0;
}

void LoopbackListener::Unplug() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

int LoopbackListener::Reopen() {
    // Port 0 means it never listened, or was closed with Close.
    if (port_ == 0)
        return EINVAL;
    Unplug();
    return Listen(port_);
}

void LoopbackListener::Close() {
    Unplug();
    port_ = 0;
}

int LoopbackListener::Accept() {
    if (fd_ < 0)
        return -1;
    int fd;
    do {
        // Retries only on interruption; with no connection waiting the non-blocking accept returns
        // -1.
        fd = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
        // Small packets must not wait for each other.
        const int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    return fd;
}

} // namespace boardsim
