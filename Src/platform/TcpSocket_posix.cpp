// TCP over BSD sockets. Sockets are blocking apart from the listener, which is
// non-blocking so that a connection aborted between poll() and accept() does
// not stall Accept past its limit.
#include "TcpSocket.h"

#include "Clock.h"
#include "PollFor_posix.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

// A resolver failure as a code of this layer: EAI_SYSTEM means errno says why.
int ResolverCode(int eai) {
    return eai == EAI_SYSTEM ? errno : eai;
}

// Small request/reply packets must not wait for Nagle's algorithm.
void SetNoDelay(int fd) {
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// connect() that survives a signal: the attempt goes on in the kernel, so
// wait for it to finish and take its result.
int ConnectFd(int fd, const sockaddr* addr, socklen_t len) {
    if (::connect(fd, addr, len) == 0)
        return 0;
    if (errno != EINTR)
        return errno;
    int n = PollFor(fd, POLLOUT, -1, nullptr);
    if (n < 0)
        return -n;
    int err = 0;
    socklen_t errLen = sizeof err;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &errLen) != 0)
        return errno;
    return err;
}

} // namespace

// ---- TcpSocket ----

int TcpSocket::Connect(const std::string& host, const std::string& service) {
    if (handle_ >= 0)
        return Fail(EISCONN);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* list = nullptr;
    if (int eai = getaddrinfo(host.c_str(), service.c_str(), &hints, &list); eai != 0)
        return Fail(ResolverCode(eai));

    int rc = EHOSTUNREACH; // stays only if the resolver gave no address
    for (addrinfo* ai = list; ai != nullptr; ai = ai->ai_next) {
        int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
        if (fd < 0) {
            // e.g. an IPv6 address on a host without IPv6: try the next one.
            rc = errno;
            continue;
        }
        rc = ConnectFd(fd, ai->ai_addr, ai->ai_addrlen);
        if (rc == 0) {
            SetNoDelay(fd);
            handle_ = fd;
            break;
        }
        ::close(fd);
    }
    freeaddrinfo(list);
    return Fail(rc);
}

int TcpSocket::Send(const void* buf, size_t len) {
    if (handle_ < 0) {
        Fail(ENOTCONN);
        return -1;
    }
    if (len > size_t(INT_MAX))
        len = size_t(INT_MAX);
    for (;;) {
        ssize_t n = ::send(int(handle_), buf, len, MSG_NOSIGNAL);
        if (n >= 0) {
            Fail(0);
            return int(n);
        }
        if (errno != EINTR) {
            Fail(errno);
            return -1;
        }
    }
}

int TcpSocket::Receive(void* buf, size_t cap) {
    if (handle_ < 0) {
        Fail(ENOTCONN);
        return -1;
    }
    if (cap > size_t(INT_MAX))
        cap = size_t(INT_MAX);
    for (;;) {
        ssize_t n = ::recv(int(handle_), buf, cap, 0);
        if (n >= 0) {
            Fail(0);
            return int(n);
        }
        if (errno != EINTR) {
            Fail(errno);
            return -1;
        }
    }
}

int TcpSocket::WaitReadable(int timeoutMs) {
    if (handle_ < 0) {
        Fail(ENOTCONN);
        return -1;
    }
    short revents = 0;
    int n = PollFor(int(handle_), POLLIN, timeoutMs, &revents);
    if (n < 0) {
        Fail(-n);
        return -1;
    }
    if (n > 0 && (revents & POLLNVAL) != 0) {
        Fail(EBADF);
        return -1;
    }
    Fail(0);
    return n > 0 ? 1 : 0;
}

void TcpSocket::Shutdown() {
    if (handle_ >= 0)
        ::shutdown(int(handle_), SHUT_RDWR);
}

void TcpSocket::Close() {
    if (handle_ >= 0) {
        ::close(int(handle_));
        handle_ = -1;
    }
}

// ---- TcpListener ----

int TcpListener::Listen(const std::string& host, uint16_t port) {
    if (handle_ >= 0)
        return Fail(EALREADY);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* list = nullptr;
    const std::string service = std::to_string(port);
    if (int eai =
            getaddrinfo(host.empty() ? nullptr : host.c_str(), service.c_str(), &hints, &list);
        eai != 0)
        return Fail(ResolverCode(eai));

    int rc = EADDRNOTAVAIL;
    for (addrinfo* ai = list; ai != nullptr; ai = ai->ai_next) {
        int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                          ai->ai_protocol);
        if (fd < 0) {
            rc = errno;
            continue;
        }
        // A restarted stand-in must get its port back while old connections
        // linger in TIME_WAIT.
        int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_storage bound{};
        socklen_t boundLen = sizeof bound;
        if (::bind(fd, ai->ai_addr, ai->ai_addrlen) != 0 || ::listen(fd, 8) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundLen) != 0) {
            rc = errno;
            ::close(fd);
            continue;
        }
        port_ = bound.ss_family == AF_INET6
                    ? ntohs(reinterpret_cast<const sockaddr_in6*>(&bound)->sin6_port)
                    : ntohs(reinterpret_cast<const sockaddr_in*>(&bound)->sin_port);
        handle_ = fd;
        rc = 0;
        break;
    }
    freeaddrinfo(list);
    return Fail(rc);
}

TcpSocket TcpListener::Accept(int timeoutMs) {
    if (handle_ < 0) {
        Fail(EBADF);
        return TcpSocket();
    }
    const int64_t deadlineNs = MonotonicNs() + int64_t(timeoutMs) * 1000000;
    for (;;) {
        int waitMs = timeoutMs;
        if (timeoutMs >= 0) {
            int64_t leftNs = deadlineNs - MonotonicNs();
            waitMs = leftNs > 0 ? int((leftNs + 999999) / 1000000) : 0;
        }
        int n = PollFor(int(handle_), POLLIN, waitMs, nullptr);
        if (n < 0) {
            Fail(-n);
            return TcpSocket();
        }
        if (n == 0) {
            Fail(ETIMEDOUT);
            return TcpSocket();
        }
        int fd = ::accept4(int(handle_), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            SetNoDelay(fd);
            Fail(0);
            return TcpSocket(fd);
        }
        // Gone again before we took it (or a signal): wait for the next one.
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != ECONNABORTED && errno != EINTR) {
            Fail(errno);
            return TcpSocket();
        }
    }
}

void TcpListener::Close() {
    if (handle_ >= 0) {
        ::close(int(handle_));
        handle_ = -1;
        port_ = 0;
    }
}

} // namespace platform
