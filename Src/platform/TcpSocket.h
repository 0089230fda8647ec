// TCP stream sockets: the client the board's network transport uses, and the
// listener the board stand-in serves with. Calls block like plain socket
// calls; WaitReadable lets a caller wait with a limit. Failures are kept as
// a code (SystemError.h; resolver failures are negative codes) and its text.
// A socket is used by one thread at a time, except Shutdown, which may be
// called from another thread to wake a blocked Receive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "SystemError.h"

namespace platform {

class TcpListener;

class TcpSocket {
public:
    TcpSocket() = default;
    ~TcpSocket();
    TcpSocket(TcpSocket&& other) noexcept;
    TcpSocket& operator=(TcpSocket&& other) noexcept;
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    // Resolves host and service (any address family) and connects to the
    // first address that accepts, in the resolver's order. 0, or the code of
    // the resolver failure or of the last failed attempt. EISCONN when open.
    int Connect(const std::string& host, const std::string& service);
    // One send of the bytes: the count sent, or -1. Never raises SIGPIPE.
    int Send(const void* buf, size_t len);
    // One receive of up to cap bytes, blocking until some arrive: the count,
    // 0 when the peer closed the connection in order, or -1.
    int Receive(void* buf, size_t cap);
    // 1 readable (data or close), 0 after timeoutMs (negative: no limit), -1.
    int WaitReadable(int timeoutMs);
    // Shuts both directions down; a Receive blocked in another thread returns.
    void Shutdown();
    void Close();
    bool IsOpen() const { return handle_ >= 0; }

    int LastError() const { return lastError_; }
    const std::string& LastErrorText() const { return lastErrorText_; }

private:
    friend class TcpListener;
    explicit TcpSocket(intptr_t handle) : handle_(handle) {}
    int Fail(int code);

    intptr_t handle_ = -1;
    int lastError_ = 0;
    std::string lastErrorText_ = SystemErrorText(0);
};

class TcpListener {
public:
    TcpListener() = default;
    ~TcpListener();
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

    // Listens on host ("" for every local address) and port (0: the system
    // picks one; see Port()). 0 or an error code.
    int Listen(const std::string& host, uint16_t port);
    // The port listened on, 0 when not listening.
    uint16_t Port() const { return port_; }
    // The next connection, waiting up to timeoutMs (negative: no limit). On
    // failure the socket returned is closed and LastError() says why
    // (ETIMEDOUT when nobody came).
    TcpSocket Accept(int timeoutMs);
    void Close();
    bool IsOpen() const { return handle_ >= 0; }

    int LastError() const { return lastError_; }
    const std::string& LastErrorText() const { return lastErrorText_; }

private:
    int Fail(int code);

    intptr_t handle_ = -1;
    uint16_t port_ = 0;
    int lastError_ = 0;
    std::string lastErrorText_ = SystemErrorText(0);
};

} // namespace platform
