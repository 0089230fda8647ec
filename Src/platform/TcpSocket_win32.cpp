// TCP over Winsock, started once per process (version 2.2) on first use.
// Sockets are blocking apart from the listener, which is non-blocking so that
// a connection aborted between select() and accept() does not stall Accept
// past its limit. Resolver failures are kept negative (SystemError.h).
#include "TcpSocket.h"

#include "Clock.h"
#include "Win32Error_win32.h"

#include <cerrno>
#include <climits>
#include <mutex>
#include <winsock2.h>
#include <ws2tcpip.h>

namespace platform {

namespace {

// 0 once Winsock is up, else the code of its failure, for every caller.
int StartWinsock() {
    // The function-local static is set up once, even when several threads make the first call
    // together, so WSAStartup runs once and its result, failure included, goes to each later
    // caller without a retry.
    static int result = [] {
        WSADATA data{};
        int rc = WSAStartup(MAKEWORD(2, 2), &data);
        // WSAStartup returns its error number itself instead of leaving it for WSAGetLastError, so
        // rc is converted directly.
        return rc == 0 ? 0 : CodeFromWin32(DWORD(rc));
    }();
    return result;
}

// Winsock keeps its last failure per thread, so this has to be read right after the failing call,
// before another Winsock call can replace it.
int LastSocketCode() {
    return CodeFromWin32(DWORD(WSAGetLastError()));
}

// handle_ keeps the SOCKET as an intptr_t with -1 for closed; this turns it back into Winsock's
// type for each call.
SOCKET S(intptr_t handle) {
    return SOCKET(handle);
}

void SetNoDelay(SOCKET s) {
    BOOL on = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
}

// select() for one socket with a limit in ms (negative: none): 1 ready,
// 0 timeout, -code on failure.
int WaitFor(SOCKET s, bool forRead, int timeoutMs) {
    // The socket also goes into the error set, so a failure there ends the wait as ready too, and
    // the recv or accept that follows reports it.
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    fd_set errors;
    FD_ZERO(&errors);
    FD_SET(s, &errors);
    timeval tv{};
    // tv is passed only for a non-negative limit; for example, 2500 ms becomes 2 s and 500000 µs.
    tv.tv_sec = timeoutMs / 1000;
    tv.tv_usec = (timeoutMs % 1000) * 1000;
    // Winsock ignores select's first argument, so 0 is passed.
    int n = select(0, forRead ? &set : nullptr, forRead ? nullptr : &set, &errors,
                   timeoutMs < 0 ? nullptr : &tv);
    if (n == SOCKET_ERROR)
        return -LastSocketCode();
    return n > 0 ? 1 : 0;
}

} // namespace

// ---- TcpSocket ----

int TcpSocket::Connect(const std::string& host, const std::string& service) {
    if (handle_ >= 0)
        return Fail(EISCONN);
    // Each entry point that creates a socket starts Winsock first, and a failed start becomes that
    // call's error.
    if (int rc = StartWinsock(); rc != 0)
        return Fail(rc);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* list = nullptr;
    // Winsock's getaddrinfo returns a positive WSA number, so it is negated to stay apart from
    // errno values; SystemErrorText negates it back to fetch the system's text.
    if (int eai = getaddrinfo(host.c_str(), service.c_str(), &hints, &list); eai != 0)
        return Fail(-eai);

    int rc = EHOSTUNREACH; // stays only if the resolver gave no address
    for (addrinfo* ai = list; ai != nullptr; ai = ai->ai_next) {
        SOCKET s = ::socket(ai->ai_family, ai->ai_socktype, ai->ai_protocol);
        if (s == INVALID_SOCKET) {
            rc = LastSocketCode();
            continue;
        }
        // Each failed attempt overwrites rc, so after the loop rc holds the last address's
        // failure; for example, a refused IPv6 address followed by a timed-out IPv4 one gives
        // ETIMEDOUT through CodeFromWin32.
        if (::connect(s, ai->ai_addr, int(ai->ai_addrlen)) == 0) {
            SetNoDelay(s);
            handle_ = intptr_t(s);
            rc = 0;
            break;
        }
        rc = LastSocketCode();
        closesocket(s);
    }
    freeaddrinfo(list);
    return Fail(rc);
}

int TcpSocket::Send(const void* buf, size_t len) {
    if (handle_ < 0) {
        Fail(ENOTCONN);
        return -1;
    }
    // send takes an int length, so a larger request is cut to INT_MAX and the caller sees a
    // shorter count, as with any partial send.
    if (len > size_t(INT_MAX))
        len = size_t(INT_MAX);
    int n = ::send(S(handle_), static_cast<const char*>(buf), int(len), 0);
    if (n == SOCKET_ERROR) {
        Fail(LastSocketCode());
        return -1;
    }
    // Fail(0) resets the record after a success, and it fetches new text only when the code
    // changes, so steady traffic costs no lookups.
    Fail(0);
    return n;
}

int TcpSocket::Receive(void* buf, size_t cap) {
    if (handle_ < 0) {
        Fail(ENOTCONN);
        return -1;
    }
    if (cap > size_t(INT_MAX))
        cap = size_t(INT_MAX);
    // A return of 0 means the peer closed in order, and it is passed through as a success.
    int n = ::recv(S(handle_), static_cast<char*>(buf), int(cap), 0);
    if (n == SOCKET_ERROR) {
        Fail(LastSocketCode());
        return -1;
    }
    Fail(0);
    return n;
}

int TcpSocket::WaitReadable(int timeoutMs) {
    if (handle_ < 0) {
        Fail(ENOTCONN);
        return -1;
    }
    // WaitFor gives back a negative code, which is negated here so that lastError_ holds a
    // positive code.
    int n = WaitFor(S(handle_), true, timeoutMs);
    if (n < 0) {
        Fail(-n);
        return -1;
    }
    Fail(0);
    return n;
}

// Only the connection is shut down; handle_ stays set, so the socket still has to be closed.
void TcpSocket::Shutdown() {
    if (handle_ >= 0)
        ::shutdown(S(handle_), SD_BOTH);
}

void TcpSocket::Close() {
    if (handle_ >= 0) {
        closesocket(S(handle_));
        // Resetting to -1 makes any later Close, the destructor's included, do nothing.
        handle_ = -1;
    }
}

// ---- TcpListener ----

int TcpListener::Listen(const std::string& host, uint16_t port) {
    if (handle_ >= 0)
        return Fail(EALREADY);
    if (int rc = StartWinsock(); rc != 0)
        return Fail(rc);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* list = nullptr;
    // Port 0 becomes the service "0", which lets the system choose; getsockname below reads the
    // chosen port back.
    const std::string service = std::to_string(port);
    if (int eai =
            getaddrinfo(host.empty() ? nullptr : host.c_str(), service.c_str(), &hints, &list);
        eai != 0)
        return Fail(-eai);

    int rc = EADDRNOTAVAIL;
    for (addrinfo* ai = list; ai != nullptr; ai = ai->ai_next) {
        SOCKET s = ::socket(ai->ai_family, ai->ai_socktype, ai->ai_protocol);
        if (s == INVALID_SOCKET) {
            rc = LastSocketCode();
            continue;
        }
        // Windows lets a second listener take a reused address; exclusive use
        // keeps a stale stand-in from sharing the port.
        BOOL on = TRUE;
        // The option has to be set before bind to take effect.
        setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on),
                   sizeof on);
        u_long nonBlocking = 1;
        sockaddr_storage bound{};
        int boundLen = sizeof bound;
        // The steps run in order and stop at the first failure, whose code goes into rc before the
        // next address is tried.
        if (ioctlsocket(s, FIONBIO, &nonBlocking) != 0 ||
            ::bind(s, ai->ai_addr, int(ai->ai_addrlen)) != 0 || ::listen(s, 8) != 0 ||
            getsockname(s, reinterpret_cast<sockaddr*>(&bound), &boundLen) != 0) {
            rc = LastSocketCode();
            closesocket(s);
            continue;
        }
        // The stored port is in network byte order; ntohs gives the number that Port() reports.
        port_ = bound.ss_family == AF_INET6
                    ? ntohs(reinterpret_cast<const sockaddr_in6*>(&bound)->sin6_port)
                    : ntohs(reinterpret_cast<const sockaddr_in*>(&bound)->sin_port);
        handle_ = intptr_t(s);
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
    // This is unused when timeoutMs is negative, because waitMs then keeps the unlimited value.
    const int64_t deadlineNs = MonotonicNs() + int64_t(timeoutMs) * 1000000;
    for (;;) {
        int waitMs = timeoutMs;
        if (timeoutMs >= 0) {
            int64_t leftNs = deadlineNs - MonotonicNs();
            // The remainder is rounded up to whole ms so that a short one still waits; for
            // example, 1.2 ms left gives (1200000 + 999999) / 1000000 = 2 ms. Once the deadline
            // has passed, the wait is 0, so a pending connection is still taken before ETIMEDOUT.
            waitMs = leftNs > 0 ? int((leftNs + 999999) / 1000000) : 0;
        }
        int n = WaitFor(S(handle_), true, waitMs);
        if (n < 0) {
            Fail(-n);
            return TcpSocket();
        }
        if (n == 0) {
            Fail(ETIMEDOUT);
            return TcpSocket();
        }
        SOCKET s = ::accept(S(handle_), nullptr, nullptr);
        if (s != INVALID_SOCKET) {
            // Accepted sockets inherit the listener's non-blocking mode.
            u_long blocking = 0;
            ioctlsocket(s, FIONBIO, &blocking);
            SetNoDelay(s);
            Fail(0);
            return TcpSocket(intptr_t(s));
        }
        const int err = WSAGetLastError();
        // Gone again before we took it: wait for the next one.
        if (err != WSAEWOULDBLOCK && err != WSAECONNRESET && err != WSAEINTR) {
            // Other errors go through CodeFromWin32, for example WSAENOTSOCK becomes ENOTSOCK, and
            // Accept gives up with a closed socket.
            Fail(CodeFromWin32(DWORD(err)));
            return TcpSocket();
        }
    }
}

void TcpListener::Close() {
    if (handle_ >= 0) {
        closesocket(S(handle_));
        handle_ = -1;
        port_ = 0;
    }
}

} // namespace platform
